// Writing a whole file without ever losing it.
#pragma once

#include <string>

namespace plat {

// Writes bytes to a new file beside target, syncs it, sets its mode and renames it over
// target; on failure the new file is removed and target is left as it was.
bool ReplaceFile(const std::string& target, const std::string& bytes, unsigned mode);

}  // namespace plat
