#include "iplookup/pattern.h"

namespace {

char16_t At(std::u16string_view s, int i) {
    return static_cast<std::size_t>(i) < s.size() ? s[static_cast<std::size_t>(i)] : u'\0';
}

int TextLength(std::u16string_view s) {
    const auto nul = s.find(u'\0');
    return static_cast<int>(nul == std::u16string_view::npos ? s.size() : nul);
}

}  // namespace

// A state machine over a text position t and a pattern position p: 1 looks for where the
// prefix may begin, 3 matches the prefix, 2 is the wildcard, 4 looks for where the suffix
// may begin, 5 remembers that candidate and 6 matches the suffix. Only the first "*" of
// the pattern is a wildcard; the leftmost prefix and the first suffix after it are used.
bool ExtractByPattern(std::u16string_view pattern, std::u16string_view text, int* start, int* end) {
    int t = 0;
    int p = 0;
    int anchor = 0;
    int savedT = 0;
    int savedP = 0;
    int first = -1;
    int last = -1;
    int state = 1;
    while (At(text, t) != u'\0' && At(pattern, p) != u'\0') {
        const char16_t x = At(text, t);
        const char16_t c = At(pattern, p);
        switch (state) {
            case 1:
                if (c == u'*') {
                    state = 2;
                } else if (x == c) {
                    anchor = t;
                    state = 3;
                } else {
                    ++t;
                }
                break;
            case 3:
                if (x == c) {
                    ++t;
                    ++p;
                } else if (c == u'*') {
                    state = 2;
                } else {
                    t = anchor + 1;
                    p = 0;
                    state = 1;
                }
                break;
            case 2:
                first = t;
                ++p;
                // Without a suffix the address runs to the end of the page; with one it
                // ends before the suffix, so nothing is passed yet.
                last = At(pattern, p) == u'\0' ? TextLength(text) - 1 : t - 1;
                state = 4;
                break;
            case 4:
                if (x == c) {
                    state = 5;
                } else {
                    last = t;
                    ++t;
                }
                break;
            case 5:
                savedT = t;
                savedP = p;
                state = 6;
                break;
            case 6:
                if (x == c) {
                    ++t;
                    ++p;
                } else {
                    t = savedT + 1;
                    p = savedP;
                    state = 4;
                }
                break;
        }
    }
    // A suffix found right after the prefix leaves nothing between them: no address.
    if (At(pattern, p) != u'\0' || first < 0 || last < first) {
        return false;
    }
    *start = first;
    *end = last;
    return true;
}
