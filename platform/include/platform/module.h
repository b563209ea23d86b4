// The program's own file and folder.
#pragma once

#include <string>

namespace plat {

// The separator between the folders of a path on this platform.
#ifdef _WIN32
inline constexpr char16_t kPathSeparator = u'\\';
#else
inline constexpr char16_t kPathSeparator = u'/';
#endif

// The full path of the running executable, or an empty string when it cannot be found.
std::u16string GetModuleFileNameW();

// Loads a shared library of the program's own (all its symbols bound at once) and returns
// the address of its function name; null, with the loader's reason in error, when either
// cannot be had. The library stays loaded for the life of the process.
void* LoadModuleFunction(const std::u16string& path, const char* name, std::string& error);

}  // namespace plat

namespace plat {

// Whether files can be made in folder.
bool IsWritableFolder(const std::u16string& folder);

// The absolute form of path, from the current folder, with "." and ".." taken out; empty
// when it cannot be had. A network share (\\server\share) stays one.
std::u16string FullPath(const std::u16string& path);

// The user's own folder for the program's files ($XDG_CONFIG_HOME/name, by default
// ~/.config/name), made when missing; empty when it cannot be had.
std::u16string UserConfigFolder(const std::u16string& name);

}  // namespace plat
