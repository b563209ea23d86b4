// The shell's "open": starts a program with one argument, or opens a document with the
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

// Opens file with the verb "open". A program (a path to an executable, or a name found on
// PATH) is started with parameters as its one argument, without a shell, so blanks in it
// stay inside the one argument; an empty parameters string passes no argument. Any other
// existing file is handed to the desktop's opener (xdg-open). Does not wait for the
// program. Returns a value above 32 when it was started, 32 or less otherwise (2: no such
// file, 5: not allowed, 31: nothing to open it with), as the Windows shell does.
// The started program (or opener) gets the variables of extra besides this process's.
int ShellExecuteOpen(const std::u16string& file, const std::u16string& parameters,
                     const Environment& extra = {});

}  // namespace plat
