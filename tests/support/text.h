// Text as the tests write and compare it: UTF-8 and the system's ANSI code page through
// the platform's converter, and UTF-16 as the bytes of a file.
#pragma once

#include <string>
#include <string_view>

std::string Utf8(std::u16string_view text);
std::u16string Wide(std::string_view utf8);
std::string Ansi(std::u16string_view text);
// The code units, low byte first (Utf16Le) or high byte first (Utf16Be), without a
// byte-order mark.
std::string Utf16Le(std::u16string_view text);
std::string Utf16Be(std::u16string_view text);
