// One program per settings folder: a start takes the folder's lock, or finds the program
// that holds it, hands over to it and ends. Two programs on one folder would overwrite
// each other's LastIP.
#pragma once

#include "command_line.h"

namespace plat {
class SingleInstance;
}

// The code a start ends with when another program runs on its folder.
inline constexpr int kAlreadyRunningExit = 3;

// 0 when this start goes on, holding the folder's lock (or, when none can be made there,
// without it, which is said on standard error); otherwise kAlreadyRunningExit, the
// reason printed. A test of the settings page stores nothing but TESTIP.TXT and takes no
// lock.
int ClaimProgramFolder(const CommandLine& line);

// This process's lock of its folder, with which the desktop answers later starts.
plat::SingleInstance& ProgramLock();
