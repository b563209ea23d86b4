/*
 * Drops control characters or spells them out, in one pass over the text, with IsControlChar
 * deciding for both.
 */
#include "textcodec/controls.h"

std::u16string WithoutControls(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (!IsControlChar(c)) {
            out.push_back(c);
        }
    }
    return out;
}

std::u16string EscapeControls(std::u16string_view text) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (IsControlChar(c) && c != u'\t' && c != u'\n') {
            // Two digits suffice, as IsControlChar accepts nothing above 0x9F: U+001B becomes
            // \x1B.
            out += u"\\x";
            out.push_back(kHex[(c >> 4) & 0xF]);
            out.push_back(kHex[c & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}
