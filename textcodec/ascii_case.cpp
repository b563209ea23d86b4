/*
 * Lowers, compares and searches text by folding only A to Z. Both comparisons and the search go
 * through SameLetter, which lowers each side first.
 */
#include "textcodec/ascii_case.h"

#include <algorithm>

namespace {
template <typename Char>
Char Lower(Char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c + 32) : c;
}
template <typename Char>
bool SameLetter(Char a, Char b) {
    return Lower(a) == Lower(b);
}
}  // namespace

std::u16string LowerAscii(std::u16string text) {
    for (char16_t& c : text) {
        c = Lower(c);
    }
    return text;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    // The form with both end iterators returns false for unequal lengths.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetter<char16_t>);
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetter<char>);
}

std::size_t FindIgnoringAsciiCase(std::string_view text, std::string_view what) {
    const auto found =
        std::search(text.begin(), text.end(), what.begin(), what.end(), SameLetter<char>);
    // An empty what is found at 0, even in empty text, where found == end would otherwise mean a
    // miss.
    return found == text.end() && !what.empty() ? std::string_view::npos
                                                : static_cast<std::size_t>(found - text.begin());
}
