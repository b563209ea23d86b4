/*
 * Turns a URL-encoded body into decoded name and value pairs and looks values up by name.
 * ParseForm cuts at the separators first and decodes each piece afterwards, so an encoded "&" or
 * "=" stays part of its name or value.
 */
#include "web/form.h"

namespace web {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            // Only a literal plus becomes a blank; "%2B" is decoded below and stays a plus.
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
                   HexDigit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. A cut-off "%4" at the end fails the
            // length test and is copied unchanged.
            out.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

Fields ParseForm(std::string_view body) {
    Fields fields;
    while (!body.empty()) {
        size_t end = body.find('&');
        std::string_view pair = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        if (pair.empty()) {
            continue;
        }
        // Only the first "=" separates: "a=b=c" is the name "a" with the value "b=c".
        size_t eq = pair.find('=');
        if (eq == std::string_view::npos) {
            fields.emplace_back(Decode(pair), std::string());
        } else {
            fields.emplace_back(Decode(pair.substr(0, eq)), Decode(pair.substr(eq + 1)));
        }
    }
    return fields;
}

std::string FieldValue(const Fields& fields, std::string_view name, bool* found) {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            if (found != nullptr) {
                *found = true;
            }
            return value;
        }
    }
    if (found != nullptr) {
        *found = false;
    }
    return {};
}

}  // namespace web
