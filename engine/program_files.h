// Files beside the program: settings.ini, IP.TXT and TESTIP.TXT live in the program's
// folder, the executable's own unless --dir (or ZEMBRA_DIR) names another, or the program
// is an installed one.
#pragma once

#include <string>

// Sets the folder that stands in for the executable's (empty: the executable's own).
void SetProgramFolder(const std::u16string& folder);

// Whether folder (no separator at its end) is one of the system's folders of programs
// (/usr/bin, /usr/local/bin, /bin and the like): a program there is an installed one.
bool IsSystemProgramFolder(const std::u16string& folder);

// The folder without --dir or ZEMBRA_DIR: an installed program keeps its files in the
// user's own folder for it (~/.config/zembra), for root as for anyone; a program in a
// folder of its own (a build tree, a copied folder) beside itself, unless that folder
// cannot be written to.
void UseDefaultProgramFolder();

enum class PathResult { Ok, NoModulePath, NoSeparator };

// The program's own path with its file name replaced by name.
PathResult FileBesideProgram(const char16_t* name, std::u16string& path);

// Writes text as UTF-16LE after the byte-order mark FF FE, without terminator or line end,
// as the file's whole new content (a new file renamed over the name). False when it
// cannot be written.
bool WriteAddressFile(const std::u16string& path, const std::u16string& text);
