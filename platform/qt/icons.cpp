#include "icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <vector>

#include "png_image.h"

namespace plat::qtui {

namespace {

// The sizes the program's icons come in, smallest first.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The largest size that is kept once decoded: what the window and the tray draw, on
// screens of up to twice the usual density.
constexpr int kKeptSize = 64;

// An icon whose sizes are files, each decoded when a pixmap of that size is first wanted.
// It hands each image, once decoded, to an ordinary icon and lets that one do the drawing
// (scaling, the disabled and selected looks), so what is drawn is what an icon with every
// file added up front would draw: the file chosen for a size is the one that icon would
// choose, the smallest at least as large, else the largest.
class FileSizesEngine final : public QIconEngine {
  public:
    struct File {
        int size;
        QString path;
    };
    explicit FileSizesEngine(std::vector<File> files) : files_(std::move(files)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const File* file = Best(size);
        if (!file)
            return {};
        // A larger size is asked for at its own size only when a window's icon is handed
        // to the window manager, once: it is decoded for that call and not kept (the
        // 256-pixel image alone takes 256 KiB). Unchanged, the kept icon would give the
        // same pixmap.
        if (file->size > kKeptSize && mode == QIcon::Normal &&
            size == QSize(file->size, file->size)) {
            const QImage image = ReadPng(file->path);
            if (!image.isNull())
                return QPixmap::fromImage(image);
        }
        if (!Load(*file))
            return {};
        return loaded_.pixmap(size, 1.0, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const File* file = Best(size);
        if (!file)
            return {};
        QSize actual(file->size, file->size);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode != QIcon::Normal || state != QIcon::Off)
            return sizes;  // only normal pixmaps are files; the others are made from them
        for (const File& file : files_)
            sizes.append(QSize(file.size, file.size));
        return sizes;
    }

    bool isNull() override { return files_.empty(); }
    QString key() const override { return QStringLiteral("zembra.filesizes"); }
    QIconEngine* clone() const override { return new FileSizesEngine(*this); }

  private:
    const File* Best(const QSize& size) const {
        if (files_.empty())
            return nullptr;
        const qint64 wanted = qint64(size.width()) * size.height();
        for (const File& file : files_) {
            if (qint64(file.size) * file.size >= wanted)
                return &file;
        }
        return &files_.back();
    }

    bool Load(const File& file) {
        if (!triedSizes_.contains(file.size)) {
            triedSizes_.append(file.size);
            const QImage image = ReadPng(file.path);
            if (!image.isNull())
                loaded_.addPixmap(QPixmap::fromImage(image));
        }
        return !loaded_.isNull();
    }

    std::vector<File> files_;  // smallest first
    QIcon loaded_;
    QList<int> triedSizes_;
};

}  // namespace

QIcon Icons::Get(int id) {
    const auto found = cache_.find(id);
    if (found != cache_.end())
        return found->second;
    std::vector<FileSizesEngine::File> files;
    const QString base = QStringLiteral(":/icons/%1").arg(id);
    for (const int size : kSizes) {
        QString path = QStringLiteral("%1-%2.png").arg(base).arg(size);
        if (QFile::exists(path))
            files.push_back({size, std::move(path)});
    }
    QIcon icon;
    if (!files.empty())
        icon = QIcon(new FileSizesEngine(std::move(files)));
    cache_.emplace(id, icon);
    return icon;
}

}  // namespace plat::qtui
