// The shell's "open": starts a program with its arguments, or opens a document with the
// desktop's opener.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace plat {

// What opens a text file when the user named no program: notepad on Windows; on Linux,
// which has no notepad, the desktop's opener for the file's type.
#ifdef _WIN32
inline constexpr const char16_t* kDefaultOpener = u"notepad";
#else
inline constexpr const char16_t* kDefaultOpener = u"xdg-open";
#endif

// Variables set for the started program on top of this process's environment (names
// and values as text; UTF-8 on Linux).
using Environment = std::vector<std::pair<std::u16string, std::u16string>>;

// Opens a command with the verb "open". The command is a program (a path to an executable,
// or a name found on PATH), or, when it begins with a double quote, the program in quotes
// followed by its own arguments ("/opt/rec 1/rec" --flag); parameters follow those
// arguments as one more argument, also with blanks or quotes in it; an empty parameters
// string passes none. The program is started without a shell. Any other existing file is
// handed to the desktop's opener (xdg-open). Does not wait for the program. Returns a value
// above 32 when it was started, 32 or less otherwise (2: no such file, 5: not allowed,
// 31: nothing to open it with), as the Windows shell does.
// The started program (or opener) gets the variables of extra besides this process's.
int ShellExecuteOpen(const std::u16string& command, const std::u16string& parameters,
                     const Environment& extra = {});

}  // namespace plat
