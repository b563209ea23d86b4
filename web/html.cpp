/*
 * Builds the page's HTML by joining strings, escaping text at the point where it enters the
 * markup. RenderPage sets the shared head, menu and script around a body that is already HTML, and
 * ActionButton makes one-button forms, including the menu's logout, with TokenField supplying
 * their hidden token.
 */
#include "web/html.h"

#include "web/web_texts.h"

namespace web {

// Works in one pass over the input, so the "&" of an entity it has just written is not escaped
// again. Text that is already escaped would be: "&lt;" becomes "&amp;lt;".
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string JsonEscape(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out.push_back(kDigits[u >> 4]);
            out.push_back(kDigits[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string TokenField(std::string_view token) {
    return "<input type=\"hidden\" name=\"token\" value=\"" + Escape(token) + "\">";
}

std::string ActionButton(std::string_view action, std::string_view label, std::string_view token,
                         std::string_view extraClass) {
    std::string html = "<form method=\"post\" action=\"" + Escape(action) + "\" class=\"inline\">";
    html += TokenField(token);
    html += "<button type=\"submit\"";
    if (!extraClass.empty()) {
        html += " class=\"" + Escape(extraClass) + "\"";
    }
    html += ">" + Escape(label) + "</button></form>";
    return html;
}

// The title must come in as plain text, because it is escaped here; the body is inserted as it
// stands, so whoever builds it has to escape the texts inside.
std::string RenderPage(const Frame& frame, const std::string& body) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>";
    html += Escape(std::string(kTitle) + " - " + frame.title);
    html += "</title><link rel=\"stylesheet\" href=\"/style.css\"></head><body><header><strong>";
    html += kTitle;
    html += "</strong>";
    if (!frame.token.empty()) {
        html += "<nav>";
        // Paths and labels are written without Escape, so a new entry must already be valid HTML.
        const std::pair<const char*, const char*> entries[] = {{"/", kNavState},
                                                               {"/log", kNavLog},
                                                               {"/settings", kNavSettings},
                                                               {"/tests", kNavTests}};
        for (const auto& [path, label] : entries) {
            html += "<a href=\"";
            html += path;
            html += "\"";
            // Compares the whole path, so "/" is marked only on its own page and not on "/log".
            if (frame.active == path) {
                html += " class=\"current\"";
            }
            html += ">";
            html += label;
            html += "</a>";
        }
        if (frame.showLogout) {
            html += ActionButton("/logout", kLogout, frame.token, "link");
        }
        html += "</nav>";
    }
    html += "</header><main><h1>" + Escape(frame.title) + "</h1>";
    html += body;
    // The script comes after the body because it looks up its element as soon as it runs.
    html += "</main><script src=\"/live.js\"></script></body></html>\n";
    return html;
}

}  // namespace web
