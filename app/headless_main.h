#pragma once

#include "command_line.h"

// Runs the program without a window; returns the exit code.
int RunHeadless(const CommandLine& line);
