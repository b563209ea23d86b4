// Control characters in text that came from outside (a web page): a terminal or a window
// would act on them instead of showing them.
#pragma once

#include <string>
#include <string_view>

// C0 controls, DEL and the C1 controls U+0080 to U+009F.
constexpr bool IsControlChar(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The text with every control character left out.
std::u16string WithoutControls(std::u16string_view text);

// The text with every control character other than tab and line feed written as \xHH.
std::u16string EscapeControls(std::u16string_view text);
