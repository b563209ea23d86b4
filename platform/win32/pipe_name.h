// The name of the pipe on which the program that holds a folder's lock file listens.
#pragma once

#include <windows.h>

#include <string>

namespace plat {

// \\.\pipe\zembra- and 16 hex digits, made of the lock file's full path (path as
// written, lock the file opened from it); the same for every way of writing the path.
std::string PipeNameOfLockFile(HANDLE lock, const std::wstring& path);

}  // namespace plat
