// The system's headers for the desktop backend, and the conversions between the
// program's UTF-16 strings and the system's wide strings.
#pragma once

#include "platform/win32/win32_ui.h"
#include "platform/window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After <windows.h>, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <string>
#include <string_view>

namespace plat::win32 {

// char16_t and wchar_t are the same 16-bit units here.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline std::wstring Wide(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}
inline std::u16string FromWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace plat::win32
