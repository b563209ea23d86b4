// Letter case of the ASCII letters only, as the C library's comparisons do in the C
// locale: names, schemes and command-line words of the program are ASCII.
#pragma once

#include <string>
#include <string_view>

std::u16string LowerAscii(std::u16string text);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

// The same for narrow protocol text (HTTP field names and codings).
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// Where what first stands in text, letter case aside; npos when it does not.
std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view what);
