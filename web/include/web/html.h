// Building the page's HTML: every text from the program or from a request goes through
// Escape, and every page through the same frame (head, menu, script).
#pragma once

#include <string>
#include <string_view>

namespace web {

// Text safe inside an element and inside a quoted attribute.
std::string Escape(std::string_view text);
// Text safe inside a JSON string.
std::string JsonEscape(std::string_view text);

struct Frame {
    std::string title;        // shown after the program's name
    std::string active;       // the path of the menu entry shown as current
    std::string token;        // the session's token, for the logout form; empty: no menu
    bool showLogout = false;  // a password is set
};

// The whole document around body.
std::string RenderPage(const Frame& frame, const std::string& body);

// A form that posts only the token to action, shown as one button.
std::string ActionButton(std::string_view action, std::string_view label, std::string_view token,
                         std::string_view extraClass = "");

// The hidden token field of a changing form.
std::string TokenField(std::string_view token);

}  // namespace web
