#include "iplookup/redirect.h"

#include <string>

#include "iplookup/url_split.h"
#include "platform/blanks.h"
#include "textcodec/ascii_case.h"

namespace {

struct Url {
    std::u16string scheme;  // lower case: "http" or "https"
    std::u16string authority;
    std::u16string path;   // from its "/" up to the query
    std::u16string query;  // with its "?", or empty
};

// The scheme's name when text starts with "name:"; empty otherwise.
std::u16string_view SchemeOf(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (c == u':') {
            return text.substr(0, i);
        }
        if (!letter && (i == 0 || !other)) {
            return {};
        }
    }
    return {};
}

void SplitObject(std::u16string_view object, Url& url) {
    const auto queryStart = object.find(u'?');
    url.path = object.substr(0, queryStart);
    url.query =
        queryStart == std::u16string_view::npos ? std::u16string_view() : object.substr(queryStart);
}

// The URL as the query reads it: its scheme (http when it names none or another one), the
// host and the port when it is not the scheme's own, the object.
Url Parse(std::u16string_view text) {
    UrlParts parts;
    SplitUrl(text, parts);
    Url url;
    url.scheme = parts.bTls ? u"https" : u"http";
    url.authority = parts.strServer;
    if (parts.nPort != (parts.bTls ? 443 : 80)) {
        url.authority += u':';
        for (const char c : std::to_string(parts.nPort)) {
            url.authority += static_cast<char16_t>(c);
        }
    }
    SplitObject(parts.strObject, url);
    return url;
}

// The path with its "." and ".." segments worked out, as the URL rules do it.
std::u16string RemoveDotSegments(std::u16string_view in) {
    std::u16string out;
    while (!in.empty()) {
        if (in.starts_with(u"../")) {
            in.remove_prefix(3);
        } else if (in.starts_with(u"./")) {
            in.remove_prefix(2);
        } else if (in.starts_with(u"/./")) {
            in.remove_prefix(2);
        } else if (in == u"/.") {
            in = u"/";
        } else if (in.starts_with(u"/../") || in == u"/..") {
            in = in.size() == 3 ? std::u16string_view(u"/") : in.substr(3);
            const auto slash = out.rfind(u'/');
            out.erase(slash == std::u16string::npos ? 0 : slash);
        } else if (in == u"." || in == u"..") {
            in = {};
        } else {
            const auto next = in.find(u'/', 1);
            out += in.substr(0, next);
            in = next == std::u16string_view::npos ? std::u16string_view() : in.substr(next);
        }
    }
    return out;
}

std::u16string Join(const Url& url, std::u16string_view path, std::u16string_view query) {
    return url.scheme + u"://" + url.authority + RemoveDotSegments(path) + std::u16string(query);
}

}  // namespace

bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::u16string LocationText(std::string_view bytes) {
    std::u16string text;
    for (const char c : plat::TrimBlanks(bytes)) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b >= 0x7F) {
            AppendPercentEscape(text, b);
        } else {
            text += static_cast<char16_t>(b);
        }
    }
    return text;
}

bool ResolveLocation(std::u16string_view base, std::u16string_view location,
                     std::u16string& target) {
    location = TrimUrl(location.substr(0, location.find(u'#')));
    if (location.empty()) {
        return false;
    }
    if (const std::u16string_view scheme = SchemeOf(location); !scheme.empty()) {
        if ((!EqualsIgnoringAsciiCase(scheme, u"http") &&
             !EqualsIgnoringAsciiCase(scheme, u"https")) ||
            !location.substr(scheme.size()).starts_with(u"://")) {
            return false;
        }
        const Url to = Parse(location);
        target = Join(to, to.path, to.query);
        return true;
    }
    const Url from = Parse(base);
    if (location.starts_with(u"//")) {
        const Url to = Parse(from.scheme + u":" + std::u16string(location));
        target = Join(to, to.path, to.query);
        return true;
    }
    // A reference without scheme and authority: a path, a query, or both.
    Url to;
    SplitObject(location, to);
    if (to.path.empty()) {
        target = Join(from, from.path, to.query.empty() ? from.query : to.query);
    } else if (to.path.front() == u'/') {
        target = Join(from, to.path, to.query);
    } else {
        // Merged with the base's folder: its path up to and with its last "/".
        target = Join(from, from.path.substr(0, from.path.rfind(u'/') + 1) + to.path, to.query);
    }
    return true;
}
