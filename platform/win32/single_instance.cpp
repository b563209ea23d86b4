#include "platform/single_instance.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace plat {

namespace {

constexpr wchar_t kLockName[] = L"\\zembra.lock";

// The lock covers one byte far past the record, so a later start can still read the
// record that the holder wrote.
constexpr DWORD kLockOffsetHigh = 1;

}  // namespace

SingleInstance::Claim SingleInstance::Take(const std::u16string& folder, std::string_view mode) {
    const std::wstring path = std::wstring(folder.begin(), folder.end()) + kLockName;
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = "the lock file cannot be opened (error " + std::to_string(::GetLastError()) + ")";
        return Claim::Failed;
    }
    lock_ = reinterpret_cast<std::intptr_t>(h);
    OVERLAPPED at{};
    at.OffsetHigh = kLockOffsetHigh;
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        if (::GetLastError() != ERROR_LOCK_VIOLATION) {
            error_ =
                "the lock file cannot be locked (error " + std::to_string(::GetLastError()) + ")";
            return Claim::Failed;
        }
        char text[64] = {};
        DWORD got = 0;
        if (::ReadFile(h, text, sizeof(text) - 1, &got, nullptr) && got > 0) {
            char word[32] = {};
            if (std::sscanf(text, "%ld %31s", &otherPid_, word) >= 1)
                otherMode_ = word;
        }
        return Claim::Running;
    }
    const std::string record =
        std::to_string(::GetCurrentProcessId()) + " " + std::string(mode) + "\n";
    DWORD written = 0;
    ::SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    ::SetEndOfFile(h);
    ::WriteFile(h, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    return Claim::First;
}

// Reaching a running program (a named pipe) is still to come on Windows: a later start
// then says the program did not answer.
bool SingleInstance::Listen(std::function<void()>) {
    return false;
}

bool SingleInstance::AskToShow() {
    return false;
}

}  // namespace plat
