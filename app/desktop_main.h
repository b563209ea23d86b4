#pragma once

#include "command_line.h"

// Runs the desktop program on the Qt backend; returns the exit code.
int RunDesktop(int argc, char** argv, const CommandLine& line);
