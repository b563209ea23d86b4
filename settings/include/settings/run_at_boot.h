// Starting the program at log-on: the autostart entry runs this executable with "hide",
// and with the folder the program keeps its files in when one was named.
#pragma once

#include <string>

// The folder named with --dir (or ZEMBRA_DIR), passed on to the entry; empty: the
// executable's own, and no --dir in the entry.
void SetRunAtBootFolder(std::u16string folder);

// The command line the entry holds: the executable's path in double quotes, then
// " --dir " and the folder in double quotes when a folder was named, then " hide"; empty
// when the path cannot be had or a path holds a double quote, which the command line
// cannot carry.
std::u16string RunAtBootCommand();

// Whether the entry runs exactly this command (letter case aside where the platform's
// paths ignore it).
bool IsRunAtBootRegistered();

// Writes the entry when bRunAtBoot is set, else deletes it; true when that succeeded.
bool ApplyRunAtBoot(bool bRunAtBoot);
