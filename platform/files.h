// Whole small files (the profile file, the auto-start entry), for the backends: read at
// once, written through a new file renamed over the old one so a failed write never
// leaves half a file.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_replace.h"

namespace plat {

enum class FileRead { Ok, Missing, Failed };

// Reads the regular file at path. Failed for a file that cannot be read, is not a regular
// file or holds more than maxSize bytes; Missing when there is none.
FileRead ReadWholeFile(const std::u16string& path, std::size_t maxSize, std::string& bytes);

// Makes bytes the new content of path (on Linux the target of a symbolic link, so the link
// stays). ownerOnly: nobody but the owner may read it, not even while it is written.
// False, with the old file whole and no new file left behind, on failure. New files that
// an earlier writer, killed on its way, left beside path are removed.
bool ReplaceWholeFile(const std::u16string& path, const std::string& bytes, bool ownerOnly);

}  // namespace plat
