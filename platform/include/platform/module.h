// The program's own file and folder.
#pragma once

#include <string>

namespace plat {

// The separator between the folders of a path on this platform.
inline constexpr char16_t kPathSeparator = u'/';

// The full path of the running executable, or an empty string when it cannot be found.
std::u16string GetModuleFileName();

}  // namespace plat
