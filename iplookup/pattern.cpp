#include "iplookup/pattern.h"

#include <algorithm>

namespace {

int TextLength(std::u16string_view s) {
    const auto nul = s.find(u'\0');
    return static_cast<int>(nul == std::u16string_view::npos ? s.size() : nul);
}

// The states of the search.
enum class Search {
    FindPrefix,      // where the prefix may begin
    MatchPrefix,     // the prefix, from its anchor on
    Wildcard,        // the "*": the address starts here
    FindSuffix,      // where the suffix may begin; the address grows meanwhile
    RememberSuffix,  // the candidate, to come back to if the suffix fails there
    MatchSuffix,     // the suffix, from the candidate on
};

void ReplaceAll(std::u16string& text, std::u16string_view from, char16_t to) {
    for (auto at = text.find(from); at != std::u16string::npos; at = text.find(from, at + 1)) {
        text.replace(at, from.size(), 1, to);
    }
}

}  // namespace

// A state machine over a text position t and a pattern position p. Only the first "*" of
// the pattern is a wildcard; the leftmost prefix and the first suffix after it are used.
bool ExtractByPattern(std::u16string_view pattern, std::u16string_view text, int* start, int* end) {
    // Both end at their first NUL.
    const int n = TextLength(text);
    const int m = TextLength(pattern);
    const char16_t* s = text.data();
    // The first position from t on whose character is c, or n: the steps that only move t
    // past other characters, taken at once.
    const auto skipTo = [s, n](int t, char16_t c) {
        return static_cast<int>(std::find(s + t, s + n, c) - s);
    };
    int t = 0;
    int p = 0;
    int anchor = 0;
    int savedT = 0;
    int savedP = 0;
    int first = -1;
    int last = -1;
    Search state = Search::FindPrefix;
    while (t < n && p < m) {
        const char16_t x = s[t];
        const char16_t c = pattern[static_cast<std::size_t>(p)];
        switch (state) {
            case Search::FindPrefix:
                if (c == u'*') {
                    state = Search::Wildcard;
                } else if (x == c) {
                    anchor = t;
                    state = Search::MatchPrefix;
                } else {
                    t = skipTo(t + 1, c);
                }
                break;
            case Search::MatchPrefix:
                if (x == c) {
                    ++t;
                    ++p;
                } else if (c == u'*') {
                    state = Search::Wildcard;
                } else {
                    t = anchor + 1;
                    p = 0;
                    state = Search::FindPrefix;
                }
                break;
            case Search::Wildcard:
                first = t;
                ++p;
                // Without a suffix the address runs to the end of the page; with one it
                // ends before the suffix, so nothing is passed yet.
                last = p == m ? n - 1 : t - 1;
                state = Search::FindSuffix;
                break;
            case Search::FindSuffix:
                if (x == c) {
                    state = Search::RememberSuffix;
                } else {
                    t = skipTo(t + 1, c);
                    last = t - 1;
                }
                break;
            case Search::RememberSuffix:
                savedT = t;
                savedP = p;
                state = Search::MatchSuffix;
                break;
            case Search::MatchSuffix:
                if (x == c) {
                    ++t;
                    ++p;
                } else {
                    t = savedT + 1;
                    p = savedP;
                    state = Search::FindSuffix;
                }
                break;
        }
    }
    // A suffix found right after the prefix leaves nothing between them: no address.
    if (p < m || first < 0 || last < first) {
        return false;
    }
    *start = first;
    *end = last;
    return true;
}

std::u16string WorkingPattern(std::u16string format) {
    ReplaceAll(format, u"\\r", u'\r');
    ReplaceAll(format, u"\\t", u'\t');
    ReplaceAll(format, u"\\n", u'\n');
    return format;
}

Extraction ExtractAddress(std::u16string_view format, std::u16string_view text,
                          std::u16string& address) {
    int start = 0;
    int end = 0;
    if (!ExtractByPattern(WorkingPattern(std::u16string(format)), text, &start, &end)) {
        return Extraction::NotFound;
    }
    const int count = end - start + 1;
    if (count > kMaxAddress) {
        return Extraction::TooLong;
    }
    address.assign(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
    return Extraction::Found;
}
