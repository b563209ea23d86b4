// Writing a whole file at a name in one step.
#pragma once

#include <string>

namespace plat {

// Makes bytes the whole content of the file named path: a new file is written beside it
// and renamed over the name, so nobody sees half a file, and whatever stood at the name
// (a symbolic link, say) is replaced, never written through. False, with the old file
// as it was and no new file left behind, on failure. The file gets the mode of any new
// file of the user's (on Linux 0666 less the umask).
bool ReplaceFileAtName(const std::u16string& path, const std::string& bytes);

}  // namespace plat
