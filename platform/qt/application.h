// The Qt application object of the desktop.
#pragma once

#include <QApplication>
#include <memory>

namespace plat::qtui {

// Makes the application object while fontconfig reads its configuration and font caches
// on another thread. The main window is laid out in its font's units, so that start of
// fontconfig (a few milliseconds) lies before the first window can be shown; this way it
// runs beside the connection to the display instead of after it.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

}  // namespace plat::qtui
