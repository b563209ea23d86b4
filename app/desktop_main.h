// The desktop program lives in a module of its own, loaded only when the desktop runs:
// the headless modes then never load Qt.
#pragma once

#include "command_line.h"

// The module's entry: runs the desktop program on the Qt backend; returns the exit code.
extern "C" int ZembraRunDesktop(int argc, char** argv, const CommandLine* line);
inline constexpr const char* kRunDesktopName = "ZembraRunDesktop";
using RunDesktopFunction = decltype(&ZembraRunDesktop);
