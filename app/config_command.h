// zembra config: the settings of settings.ini read and written from the command line,
// with the settings page's checks; a program running on the folder takes them at once.
#pragma once

#include "command_line.h"

// Runs the command of line.configArgs; returns the exit code.
int RunConfig(const CommandLine& line);
