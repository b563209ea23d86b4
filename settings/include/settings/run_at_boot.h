// Starting the program at log-on: the autostart entry runs this executable with "hide".
#pragma once

#include <string>

// The command line the entry holds: the executable's path in double quotes, then " hide";
// empty when the path cannot be had.
std::u16string RunAtBootCommand();

// Whether the entry runs exactly this executable with "hide", letter case aside.
bool IsRunAtBootRegistered();

// Writes the entry when bRunAtBoot is set, else deletes it; true when that succeeded.
bool ApplyRunAtBoot(bool bRunAtBoot);
