// What a program gets from the system at its start: its arguments and its standard output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The arguments after the program's name, in UTF-8. On Linux they are argv as given; on
// Windows they are taken from the wide command line, so no name outside the ANSI code page
// is lost.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The value of an environment variable in UTF-8; empty when it is not set.
std::string EnvironmentValue(const char* name);

// Keeps the allocations of every thread in one heap. The program's workers are few and
// short-lived; glibc would give each one that allocates while another does a heap of its
// own, whose pages stay resident for the program's life. Called before any thread starts;
// nothing to do on Windows.
void UseOneHeap();

// Makes standard output and standard error reach the console the program was started
// from. A Windows program built for the desktop has none of its own: it writes to its
// parent's console, unless its output was redirected to a file or a pipe, which is kept;
// attached to that console, it gets the console's Ctrl+C either way.
// Nothing to do on Linux, where standard output is always the one inherited.
void UseParentConsole();

// Writes text to standard output, flushed: to a console as its characters, whatever the
// console's code page; to a file or a pipe as UTF-8.
void WriteStandardOutput(std::u16string_view text);

}  // namespace plat
