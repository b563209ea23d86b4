// Cuts the address out of a page with the user's pattern: a prefix, a "*" for the
// address, and a suffix; prefix and suffix may be empty.
#pragma once

#include <string_view>

// Compares 16-bit units exactly. The text and the pattern end at their end or at their
// first NUL. Returns true with the address's first and last position (both included)
// when the whole pattern matched around at least one character.
bool ExtractByPattern(std::u16string_view pattern, std::u16string_view text, int* start, int* end);
