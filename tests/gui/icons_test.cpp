// The program's icons: decoded by its own PNG reader, and drawn by the icon that decodes
// each size when first wanted exactly as by an icon with every file added up front.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryFile>

#include "icons.h"
#include "png_image.h"

namespace plat::qtui {
namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "icons_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class IconsTest : public ::testing::Test {
  protected:
    void SetUp() override { App(); }
};

// The same size and the same pixels. Qt's reader also records the files' colour space
// (their gamma and primaries, those of sRGB), which nothing of the program's drawing uses.
bool SamePixels(QImage a, QImage b) {
    a = a.convertToFormat(QImage::Format_ARGB32);
    b = b.convertToFormat(QImage::Format_ARGB32);
    a.setColorSpace(QColorSpace());
    b.setColorSpace(QColorSpace());
    return a == b;
}

QStringList IconFiles() {
    QStringList files;
    for (const QString& name : QDir(QStringLiteral(":/icons")).entryList(QDir::Files))
        files.append(QStringLiteral(":/icons/") + name);
    return files;
}

TEST_F(IconsTest, ReadPngGivesWhatQtsReaderGives) {
    const QStringList files = IconFiles();
    ASSERT_GE(files.size(), 10);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QImage ours = ReadPng(file);
        const QImage qts(file);
        ASSERT_FALSE(ours.isNull());
        EXPECT_EQ(ours.format(), QImage::Format_ARGB32);
        EXPECT_EQ(ours.size(), qts.size());
        EXPECT_TRUE(SamePixels(ours, qts));
    }
}

TEST_F(IconsTest, ReadPngRefusesWhatIsNoPng) {
    EXPECT_TRUE(ReadPng(QStringLiteral(":/icons/no-such-file.png")).isNull());
    QTemporaryFile truncated;
    ASSERT_TRUE(truncated.open());
    QFile whole(IconFiles().front());
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    truncated.write(bytes.left(bytes.size() / 2));  // a head and half the pixels
    truncated.close();
    EXPECT_TRUE(ReadPng(truncated.fileName()).isNull());
    QTemporaryFile text;
    ASSERT_TRUE(text.open());
    text.write("IP:[203.0.113.7]\n");
    text.close();
    EXPECT_TRUE(ReadPng(text.fileName()).isNull());
}

// The icon with every size of one id added as Qt would add them.
QIcon EveryFileUpFront(int id) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/%1-%2.png").arg(id).arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

TEST_F(IconsTest, DrawsAsAnIconWithEveryFile) {
    Icons icons;
    for (const int id : {128, 131, 132, 133}) {
        const QIcon lazy = icons.Get(id);
        const QIcon full = EveryFileUpFront(id);
        ASSERT_FALSE(lazy.isNull());
        EXPECT_EQ(lazy.availableSizes(), full.availableSizes());
        // Asked out of order, so that some sizes are already decoded and others not.
        for (const int size : {40, 16, 300, 32, 20, 64, 100, 256, 1}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
                SCOPED_TRACE(testing::Message()
                             << "id " << id << " size " << size << " mode " << mode);
                const QSize wanted(size, size);
                EXPECT_EQ(lazy.actualSize(wanted, mode), full.actualSize(wanted, mode));
                const QImage a = lazy.pixmap(wanted, mode).toImage();
                const QImage b = full.pixmap(wanted, mode).toImage();
                EXPECT_EQ(a.size(), b.size());
                EXPECT_TRUE(SamePixels(a, b));
            }
        }
        // Not square: the file chosen by area, scaled down into the rectangle.
        const QSize wide(48, 20);
        EXPECT_EQ(lazy.actualSize(wide), full.actualSize(wide));
        EXPECT_TRUE(SamePixels(lazy.pixmap(wide).toImage(), full.pixmap(wide).toImage()));
    }
}

TEST_F(IconsTest, AnUnknownIdIsAnEmptyIcon) {
    Icons icons;
    EXPECT_TRUE(icons.Get(9999).isNull());
    EXPECT_TRUE(icons.Get(9999).pixmap(32, 32).isNull());
}

}  // namespace
}  // namespace plat::qtui
