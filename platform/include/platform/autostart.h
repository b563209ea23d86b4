// Starting the program at the user's log-on. On Linux the counterpart of the Run key is
// the XDG autostart entry $XDG_CONFIG_HOME/autostart/zembra.desktop (~/.config by
// default). Callers speak in command lines as the Run key holds them: a program path in
// double quotes followed by its arguments; the entry's own quoting rules stay in here.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Whether two command lines that differ in letter case only name the same command: on
// Windows, whose paths ignore case; elsewhere a path in other letters is another file.
#ifdef _WIN32
inline constexpr bool kAutostartIgnoresCase = true;
#else
inline constexpr bool kAutostartIgnoresCase = false;
#endif

// Whether the program splits the command line by Windows' rules, where backslashes just
// before a double quote escape it (two of them stand for one and leave the quote as it
// is). Elsewhere the entry's own quoting carries a backslash as any other character.
#ifdef _WIN32
inline constexpr bool kAutostartBackslashesEscapeQuotes = true;
#else
inline constexpr bool kAutostartBackslashesEscapeQuotes = false;
#endif

// The file of the entry; empty when no configuration folder can be found.
std::u16string AutostartEntryPath();

// The command line of the entry; false when there is none (no file, no Exec key, an
// entry marked Hidden, which the desktop counts as deleted, or one the desktop has
// switched off with X-GNOME-Autostart-enabled=false).
bool ReadAutostartCommand(std::u16string& commandLine);

// Creates or replaces the entry so that it runs commandLine; false when it cannot be
// written (the old entry then stays as it was).
bool WriteAutostartCommand(std::u16string_view commandLine);

// Deletes the entry; false when there was none or it cannot be deleted.
bool RemoveAutostartEntry();

}  // namespace plat
