// One program per settings folder: a start takes the folder's lock, or finds the program
// that holds it, hands over to it and ends. Two programs on one folder would overwrite
// each other's LastIP.
#pragma once

#include <functional>
#include <string>

#include "command_line.h"
#include "platform/window.h"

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

// The folder whose lock a start takes: the folder of settings.ini; empty when unknown.
std::u16string ProgramLockFolder();
// Who holds a lock another program took: "process 123, headless".
std::string LockHolder(const plat::SingleInstance& lock);

// For the program that holds the lock: answers later starts, calling onShow (when given)
// for one that asks for the window, and having the main window read its settings anew on
// the UI thread for one that wrote them (zembra config).
bool AnswerLaterStarts(plat::HWND hwnd, std::function<void()> onShow);
