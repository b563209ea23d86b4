// Cuts the address out of a page with the user's pattern: a prefix, a "*" for the
// address, and a suffix; prefix and suffix may be empty.
#pragma once

#include <string>
#include <string_view>

// The longest address a query accepts, in 16-bit units.
inline constexpr int kMaxAddress = 512;

// Compares 16-bit units exactly. The text and the pattern end at their end or at their
// first NUL. Returns true with the address's first and last position (both included)
// when the whole pattern matched around at least one character.
bool ExtractByPattern(std::u16string_view pattern, std::u16string_view text, int* start, int* end);

// The pattern as the search uses it: the escapes typed as two characters (\r, then \t,
// then \n) become the characters they name.
std::u16string WorkingPattern(std::u16string format);

enum class Extraction {
    Found,
    NotFound,
    TooLong,  // found, but longer than kMaxAddress
};

// The address in text for the format as the user typed it; address is set when Found.
Extraction ExtractAddress(std::u16string_view format, std::u16string_view text,
                          std::u16string& address);
