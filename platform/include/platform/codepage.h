// Code-page conversion with the meanings of the Windows converter called with flags 0.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The system's ANSI code page. On Linux it is CP936 (GB2312 is its subset); the choice
// is made once, in the converter.
inline constexpr unsigned kCpAcp = 0;
inline constexpr unsigned kCpUtf8 = 65001;
// Simplified Chinese (GBK), on every system whatever its own code page; on Linux the same
// converter as kCpAcp.
inline constexpr unsigned kCpGbk = 936;

// Converts srcLen UTF-16 units (-1: up to and including the terminating NUL) into the
// code page. With dstCap 0 only the needed size is returned. Returns the number of bytes
// written or needed, 0 on failure (unknown code page, too small a buffer, empty input).
// Characters the code page lacks become '?'; an unpaired surrogate becomes '?' in the ANSI
// code page and U+FFFD in UTF-8.
int WideCharToMultiByte(unsigned codePage, const char16_t* src, int srcLen, char* dst, int dstCap);

// Converts srcLen bytes (-1: up to and including the terminating NUL) into UTF-16.
// With dstCap 0 only the needed size is returned. Returns the number of units written
// or needed, 0 on failure. Each invalid UTF-8 sequence (its maximal part) becomes one
// U+FFFD; a byte sequence the ANSI code page cannot map becomes '?'.
int MultiByteToWideChar(unsigned codePage, const char* src, int srcLen, char16_t* dst, int dstCap);

// Whole texts without a terminator: empty for empty input or a failed conversion.
std::string ToCodePage(unsigned codePage, std::u16string_view text);
std::u16string FromCodePage(unsigned codePage, std::string_view bytes);

}  // namespace plat
