#include "win32/pipe_name.h"

#include <cstdint>
#include <cstdio>

namespace plat {

namespace {

// The folder as the system resolved it when the lock file was opened (every way of writing
// its path, short names and links included, ends the same), else as written out in full.
std::wstring LockFilePath(HANDLE lock, const std::wstring& written) {
    std::wstring path(MAX_PATH, L'\0');
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD n =
            ::GetFinalPathNameByHandleW(lock, path.data(), static_cast<DWORD>(path.size()), 0);
        if (n == 0)
            break;
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(n);
    }
    const DWORD n = ::GetFullPathNameW(written.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return written;
    path.assign(n, L'\0');
    path.resize(::GetFullPathNameW(written.c_str(), n, path.data(), nullptr));
    return path;
}

// Windows compares paths without regard to letter case: the name is made of the path in
// upper case, hashed (FNV-1a, 64 bits) to keep it short and free of separators.
std::string PipeName(const std::wstring& path) {
    std::wstring upper = path;
    if (!upper.empty()) {
        const int n = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, path.c_str(),
                                      static_cast<int>(path.size()), upper.data(),
                                      static_cast<int>(upper.size()), nullptr, nullptr, 0);
        if (n != static_cast<int>(path.size()))
            upper = path;
    }
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : upper) {
        const auto unit = static_cast<std::uint16_t>(c);
        for (std::uint16_t b :
             {static_cast<std::uint16_t>(unit & 0xff), static_cast<std::uint16_t>(unit >> 8)}) {
            hash ^= b;
            hash *= 1099511628211ull;
        }
    }
    char hex[17] = {};
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    return std::string("\\\\.\\pipe\\zembra-") + hex;
}

}  // namespace

std::string PipeNameOfLockFile(HANDLE lock, const std::wstring& path) {
    return PipeName(LockFilePath(lock, path));
}

}  // namespace plat
