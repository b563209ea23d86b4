// Basic types and message numbers shared by every backend of the platform layer.
// They keep the meanings of the system the program was designed on, so the code above
// this layer reads the same on every platform.
//
// Every platform header compiles beside <windows.h>, before or after it: the constants
// keep the values of their Windows namesakes but are spelled kWmClose for kWmClose (the
// Windows names are macros there), and functions take the wide names (SendMessageW,
// GetDlgItemTextW) that <windows.h> does not redefine.
#pragma once

#include <cstdint>

namespace plat {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr unsigned kWmClose = 0x0010;
inline constexpr unsigned kWmNotify = 0x004E;
inline constexpr unsigned kWmInitDialog = 0x0110;
inline constexpr unsigned kWmCommand = 0x0111;
inline constexpr unsigned kWmSysCommand = 0x0112;
inline constexpr unsigned kWmTimer = 0x0113;
inline constexpr unsigned kWmLButtonUp = 0x0202;
inline constexpr unsigned kWmRButtonUp = 0x0205;
inline constexpr unsigned kWmUser = 0x0400;

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr unsigned kBnClicked = 0;

inline constexpr WPARAM MakeWParam(unsigned low, unsigned high) {
    return static_cast<WPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
inline constexpr unsigned LoWord(WPARAM w) {
    return static_cast<unsigned>(w & 0xFFFFu);
}
inline constexpr unsigned HiWord(WPARAM w) {
    return static_cast<unsigned>((w >> 16) & 0xFFFFu);
}

}  // namespace plat
