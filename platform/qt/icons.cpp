#include "icons.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/thread.h"
#include "png_image.h"

namespace plat::qtui {

namespace {

// The sizes the program's icons come in, smallest first.
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The largest size that is kept once decoded: what the window and the tray draw, on
// screens of up to twice the usual density.
constexpr int kKeptSize = 64;

struct File {
    int size;
    QString path;
};

// The window manager's sizes of a window icon (those above kKeptSize), decoded on a
// worker thread between the icon being set and the window being shown, when the window
// manager takes them all at once. Each image is handed out once.
class AheadImages {
  public:
    // Starts the decoding of those sizes among `files` unless it was started before.
    static void Start(const std::shared_ptr<AheadImages>& self, const std::vector<File>& files) {
        auto* job = new Job{self, {}};
        for (const File& file : files) {
            if (file.size > kKeptSize)
                job->files.push_back(file);
        }
        {
            const std::lock_guard lock(self->mutex_);
            if (self->started_ || job->files.empty()) {
                delete job;
                return;
            }
            self->started_ = self->running_ = true;
        }
        if (!BeginThread(&Decode, job)) {
            delete job;
            self->Finish({});
        }
    }

    // The image of that size decoded ahead (waiting for the worker while it decodes), or a
    // null image when it was not.
    QImage Take(int size) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return !running_; });
        for (auto it = images_.begin(); it != images_.end(); ++it) {
            if (it->first == size) {
                QImage image = std::move(it->second);
                images_.erase(it);
                return image;
            }
        }
        return {};
    }

  private:
    struct Job {
        std::shared_ptr<AheadImages> images;
        std::vector<File> files;
    };

    static void Decode(void* param) {
        const std::unique_ptr<Job> job(static_cast<Job*>(param));
        std::vector<std::pair<int, QImage>> images;
        for (const File& file : job->files)
            images.emplace_back(file.size, ReadPng(file.path));
        job->images->Finish(std::move(images));
    }

    void Finish(std::vector<std::pair<int, QImage>> images) {
        {
            const std::lock_guard lock(mutex_);
            images_ = std::move(images);
            running_ = false;
        }
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    bool started_ = false;
    bool running_ = false;
    std::vector<std::pair<int, QImage>> images_;
};

// An icon whose sizes are files, each decoded when a pixmap of that size is first wanted.
// It hands each image, once decoded, to an ordinary icon and lets that one do the drawing
// (scaling, the disabled and selected looks), so what is drawn is what an icon with every
// file added up front would draw: the file chosen for a size is the one that icon would
// choose, the smallest at least as large, else the largest.
class FileSizesEngine final : public QIconEngine {
  public:
    FileSizesEngine(std::vector<File> files, std::shared_ptr<AheadImages> ahead)
        : files_(std::move(files)), ahead_(std::move(ahead)) {}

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
            QImage image = ahead_->Take(file->size);
            if (image.isNull())
                image = ReadPng(file->path);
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
    std::shared_ptr<AheadImages> ahead_;
    QIcon loaded_;
    QList<int> triedSizes_;
};

}  // namespace

struct Icons::Entry {
    QIcon icon;
    std::vector<File> files;
    std::shared_ptr<AheadImages> ahead;
};

Icons::Icons() = default;
Icons::~Icons() = default;

Icons::Entry& Icons::Find(int id) {
    auto& entry = cache_[id];
    if (entry)
        return *entry;
    entry = std::make_unique<Entry>(Entry{{}, {}, std::make_shared<AheadImages>()});
    const QString base = QStringLiteral(":/icons/%1").arg(id);
    for (const int size : kSizes) {
        QString path = QStringLiteral("%1-%2.png").arg(base).arg(size);
        if (QFile::exists(path))
            entry->files.push_back({size, std::move(path)});
    }
    if (!entry->files.empty())
        entry->icon = QIcon(new FileSizesEngine(entry->files, entry->ahead));
    return *entry;
}

QIcon Icons::Get(int id) {
    return Find(id).icon;
}

QIcon Icons::ForWindow(int id) {
    Entry& entry = Find(id);
    // On X11 the window manager's copy of the icon is made when the window is first shown.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        AheadImages::Start(entry.ahead, entry.files);
    return entry.icon;
}

}  // namespace plat::qtui
