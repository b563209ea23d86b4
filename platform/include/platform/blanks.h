// Blanks as initialization files, desktop entries and the settings page's number fields
// know them: spaces and tabs, nothing else.
#pragma once

#include <string_view>

namespace plat {

template <class Char>
constexpr bool IsBlank(Char c) {
    return c == Char(' ') || c == Char('\t');
}

namespace detail {
template <class Char>
constexpr std::basic_string_view<Char> TrimBlanks(std::basic_string_view<Char> s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}
}  // namespace detail

// The text without the blanks at either end.
constexpr std::u16string_view TrimBlanks(std::u16string_view s) {
    return detail::TrimBlanks(s);
}
constexpr std::string_view TrimBlanks(std::string_view s) {
    return detail::TrimBlanks(s);
}

}  // namespace plat
