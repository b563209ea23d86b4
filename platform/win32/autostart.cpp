// The value "zembra" under the current user's Run key.
#include "platform/autostart.h"

#include <windows.h>

namespace plat {

namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValueName = L"zembra";

}  // namespace

// Spelled out separately from kRunKey and kValueName, so a change to either must be repeated here.
std::u16string AutostartEntryPath() {
    return u"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\zembra";
}

// Asks for the size first, then for the data; a value of another type than REG_SZ is refused. On
// failure commandLine keeps its old content.
bool ReadAutostartCommand(std::u16string& commandLine) {
    DWORD size = 0;
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, nullptr,
                       &size) != ERROR_SUCCESS ||
        size < sizeof(wchar_t)) {
        return false;
    }
    std::u16string value(size / sizeof(wchar_t), u'\0');
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_REG_SZ, nullptr, value.data(),
                       &size) != ERROR_SUCCESS) {
        return false;
    }
    // The size is in bytes and includes the terminator: 22 bytes give 11 units, and the loop below
    // cuts them to the 10 of the text.
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == u'\0') {
        value.pop_back();
    }
    commandLine = std::move(value);
    return true;
}

bool WriteAutostartCommand(std::u16string_view commandLine) {
    // With its terminator the longest accepted text takes 16384 units, or 32768 bytes.
    if (commandLine.empty() || commandLine.size() > 16383) {
        return false;
    }
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // A view need not end in NUL, but REG_SZ data should, so the copy supplies the terminator and
    // the byte count includes it.
    std::u16string value(commandLine);
    LONG rc =
        ::RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

// An entry that does not exist also gives false, like a failed deletion.
bool RemoveAutostartEntry() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
        return false;
    }
    LONG rc = ::RegDeleteValueW(key, kValueName);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

}  // namespace plat
