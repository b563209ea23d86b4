#pragma once

#include "command_line.h"

// Loads the desktop module from beside the program and runs the desktop program; returns
// the exit code, or 2 with a message when the module cannot be loaded.
int RunDesktop(int argc, char** argv, const CommandLine& line);
