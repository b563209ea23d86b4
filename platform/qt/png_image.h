// PNG files decoded with libpng itself. Qt's image reader would first load every image
// format plugin installed (and the libraries they need) to ask each whether it reads the
// file; the program's own icons are PNG and need none of them.
#pragma once

#include <QImage>
#include <QString>

namespace plat::qtui {

// The image in the file (a resource path works too), as 32-bit ARGB with straight alpha,
// the format Qt's own reader gives such a file; a null image when the file cannot be read
// or is not a PNG.
QImage ReadPng(const QString& path);

}  // namespace plat::qtui
