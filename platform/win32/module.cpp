#include "platform/module.h"

#include <windows.h>

#include <shlobj.h>

#include <string>

namespace plat {

namespace {

const wchar_t* Wide(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}

}  // namespace

std::u16string GetModuleFileNameW() {
    // Paths may be longer than MAX_PATH; the buffer grows until the name fits.
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(path.data()),
                                       static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768) {
            return {};
        }
        path.resize(path.size() * 2);
    }
}

bool IsWritableFolder(const std::u16string& folder) {
    if (folder.empty()) {
        return false;
    }
    // Access rights on Windows are too many to judge from outside: make a file and see.
    std::u16string probe = folder;
    if (probe.back() != u'\\' && probe.back() != u'/') {
        probe += u'\\';
    }
    // A name of this process's own: two programs starting at once do not meet.
    std::string pid = std::to_string(::GetCurrentProcessId());
    probe += u"zembra-write-probe-" + std::u16string(pid.begin(), pid.end()) + u".tmp";
    HANDLE h = ::CreateFileW(Wide(probe), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A probe left behind by a killed run still shows the folder is writable.
        return ::GetLastError() == ERROR_FILE_EXISTS && ::DeleteFileW(Wide(probe));
    }
    ::CloseHandle(h);
    return true;
}

std::u16string FullPath(const std::u16string& path) {
    // The system's own rules: the C++ library takes a share's name for a folder of the
    // current drive.
    DWORD size = path.empty() ? 0 : ::GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::u16string full(size, u'\0');
    DWORD n =
        ::GetFullPathNameW(Wide(path), size, reinterpret_cast<wchar_t*>(full.data()), nullptr);
    if (n == 0 || n >= size) {
        return {};
    }
    full.resize(n);
    return full;
}

std::u16string UserConfigFolder(const std::u16string& name) {
    wchar_t base[MAX_PATH];
    if (::SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                           base) != S_OK) {
        return {};
    }
    std::u16string folder = reinterpret_cast<const char16_t*>(base);
    folder += u'\\';
    folder += name;
    if (!::CreateDirectoryW(Wide(folder), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return {};
    }
    return folder;
}

}  // namespace plat
