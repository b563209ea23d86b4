// Conversions between the UTF-16 text used inside the program and the narrow text of
// the network, the mail format and the password cipher.
#pragma once

#include <string>
#include <string_view>

// Null or empty input, or a failed conversion, gives an empty string.
std::string WideToAnsi(const char16_t* text);
std::u16string NarrowToWide(const char* text, unsigned codePage);
std::u16string AnsiToWide(const char* text);
std::u16string Utf8ToWide(const char* text);

// 0 for well-formed UTF-8 (also for empty text and text that starts with the byte-order
// mark); -1 for a byte that cannot start a character; -2 for a missing continuation byte;
// when the text ends inside a sequence, the number of missing bytes plus one.
int CheckUtf8(const char* text);

// Decodes bytes into text when they are well-formed UTF-8 by the rules of CheckUtf8 (a
// zero byte is a character here; the byte-order mark is one too) and returns true; returns
// false at the first ill-formed byte, text then holding no meaning. One pass where
// CheckUtf8 and Utf8ToWide would take two.
bool WellFormedUtf8ToWide(std::string_view bytes, std::u16string& text);

// Copies source into dest of capacity characters (the NUL included); a source that does
// not fit is cut to capacity - 4 characters followed by "...". Returns dest.
char16_t* FitText(char16_t* dest, const char16_t* source, int capacity);
