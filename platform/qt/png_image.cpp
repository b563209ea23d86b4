/*
 * Decodes a PNG in two libpng steps: the header gives the size, then the pixels go straight into
 * the buffer of a QImage made to that size.
 */
#include "png_image.h"

#include <png.h>

#include <QByteArray>
#include <QFile>

namespace plat::qtui {

QImage ReadPng(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The second step reads from this buffer again, so it has to live until then.
    const QByteArray bytes = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(),
                                          static_cast<size_t>(bytes.size()))) {
        return {};
    }
    // Blue, green, red, alpha in memory: the ARGB32 word of a little-endian machine.
    png.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(static_cast<int>(png.width), static_cast<int>(png.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        // libpng holds on to its reading state after the first step, and the second, which would
        // release it, is not reached.
        png_image_free(&png);
        return {};
    }
    if (!png_image_finish_read(&png, nullptr, image.bits(),
                               static_cast<png_int_32>(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image;
}

}  // namespace plat::qtui
