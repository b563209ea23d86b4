/*
 * Gives a test a directory of its own and small file helpers, built on Win32 calls with UTF-16
 * paths. The constructor creates the directory and keeps its path, and the destructor empties and
 * removes it; the free functions work on whatever path they are given.
 */
#include "temp_folder.h"

#include <windows.h>

#include <string>

namespace {

// The pointer belongs to s, so one taken from a temporary lasts only for the call it is passed to.
const wchar_t* W(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}

}  // namespace

TempFolder::TempFolder(const std::u16string& tag) {
    wchar_t base[MAX_PATH];
    DWORD n = ::GetTempPathW(MAX_PATH, base);
    // The process id separates test programs running at once, the serial the folders within one:
    // process 1234 with tag " one" first gets "zembra-test-1234-1 one".
    static LONG serial = 0;
    std::wstring path =
        std::wstring(base, n) + L"zembra-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
        std::to_wstring(::InterlockedIncrement(&serial)) + std::wstring(tag.begin(), tag.end());
    ::CreateDirectoryW(path.c_str(), nullptr);
    path_.assign(path.begin(), path.end());
}

TempFolder::~TempFolder() {
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(W(path_ + u"\\*"), &found);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::u16string name = reinterpret_cast<const char16_t*>(found.cFileName);
            // DeleteFileW removes no directories and RemoveDirectoryW takes only an empty one, so
            // tests must not leave subfolders here.
            if (name != u"." && name != u"..") {
                ::DeleteFileW(W(path_ + u"\\" + name));
            }
        } while (::FindNextFileW(h, &found));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(W(path_));
}

std::string ReadBytes(const std::u16string& path) {
    HANDLE h = ::CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return {};
    }
    std::string bytes;
    char buffer[4096];
    DWORD n = 0;
    // At the end of the file ReadFile succeeds with n at 0.
    while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        bytes.append(buffer, n);
    }
    ::CloseHandle(h);
    return bytes;
}

void WriteBytes(const std::u16string& path, const std::string& bytes) {
    HANDLE h = ::CreateFileW(W(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    ::CloseHandle(h);
}

// True for a folder as well as a file.
bool Exists(const std::u16string& path) {
    return ::GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES;
}

int CountFiles(const std::u16string& folder) {
    int count = 0;
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(W(folder + u"\\*"), &found);
    if (h == INVALID_HANDLE_VALUE) {
        return 0;
    }
    do {
        std::u16string name = reinterpret_cast<const char16_t*>(found.cFileName);
        // Adds 1 or 0; subfolders count too.
        count += name != u"." && name != u"..";
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    return count;
}

std::u16string Quoted(const std::u16string& path) {
    std::u16string quoted(1, u'"');
    quoted += path;
    quoted += u'"';
    return quoted;
}
