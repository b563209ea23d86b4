// Letter case of the ASCII letters only, as the C library's comparisons do in the C
// locale: names, schemes and command-line words of the program are ASCII.
#pragma once

#include <string>
#include <string_view>

std::u16string LowerAscii(std::u16string text);
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);
