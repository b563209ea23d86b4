// A program for the shell tests: writes the arguments it was started with, one per line in
// UTF-8, to the file named by its own path with ".args" appended, then ends.
#include <windows.h>

#include <shellapi.h>

#include <string>

int main() {
    int count = 0;
    wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    wchar_t own[MAX_PATH];
    if (!args || ::GetModuleFileNameW(nullptr, own, MAX_PATH) == 0) {
        return 1;
    }
    std::string text;
    for (int i = 1; i < count; ++i) {
        char line[4096];
        int n = ::WideCharToMultiByte(CP_UTF8, 0, args[i], -1, line, sizeof line, nullptr, nullptr);
        text.append(line, n > 0 ? static_cast<size_t>(n - 1) : 0);
        text.push_back('\n');
    }
    // Written under another name and renamed, so a reader never sees half the file.
    std::wstring done = std::wstring(own) + L".args";
    std::wstring temp = done + L".tmp";
    HANDLE h = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    bool ok = h != INVALID_HANDLE_VALUE &&
              ::WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        ::CloseHandle(h);
    }
    return ok && ::MoveFileExW(temp.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
