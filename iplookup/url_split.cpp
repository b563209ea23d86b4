#include "iplookup/url_split.h"

#include "textcodec/ascii_case.h"

namespace {

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool ParsePort(std::u16string_view text, std::uint16_t& port) {
    if (text.empty()) {
        return true;  // the scheme's own
    }
    // Five digits are enough for 65535 and keep value at 99999 or less, so it cannot overflow;
    // 000080 is refused for its length.
    if (text.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
        value = value * 10 + (c - u'0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Gives "/?a%20b" for "?a b". A "%" is copied as it is, so escapes already in the URL are not
// escaped twice.
std::u16string EncodeObject(std::u16string_view object) {
    std::u16string out;
    if (object.empty() || object.front() != u'/') {
        out = u"/";
    }
    for (char16_t c : object) {
        if (c <= u' ' || c == 0x7F) {
            AppendPercentEscape(out, c);
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool SplitUrl(std::u16string_view url, UrlParts& parts) {
    url = TrimUrl(url);
    if (const auto hash = url.find(u'#'); hash != std::u16string_view::npos) {
        url = url.substr(0, hash);
    }
    // A "://" before the first "/" or "?" ends the scheme.
    const auto objectStart = url.find_first_of(u"/?");
    const auto schemeEnd = url.find(u"://");
    bool tls = false;
    if (schemeEnd != std::u16string_view::npos &&
        (objectStart == std::u16string_view::npos || schemeEnd < objectStart)) {
        tls = EqualsIgnoringAsciiCase(url.substr(0, schemeEnd), u"https");
        url = url.substr(schemeEnd + 3);
    }
    const auto authorityEnd = url.find_first_of(u"/?");
    std::u16string_view authority = url.substr(0, authorityEnd);
    const std::u16string_view object = authorityEnd == std::u16string_view::npos
                                           ? std::u16string_view()
                                           : url.substr(authorityEnd);
    if (const auto at = authority.rfind(u'@'); at != std::u16string_view::npos) {
        authority = authority.substr(at + 1);
    }
    std::u16string_view portText;
    // An IPv6 address stands in brackets, which the host keeps (the Host field carries
    // them); its colons are no port's.
    const auto hostEnd = authority.starts_with(u'[') ? authority.find(u']') : 0;
    if (const auto colon = authority.rfind(u':');
        colon != std::u16string_view::npos &&
        (hostEnd == 0 || (hostEnd != std::u16string_view::npos && colon > hostEnd))) {
        portText = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    parts.strServer = std::u16string(authority);
    parts.strObject = EncodeObject(object);
    parts.bTls = tls;
    parts.nPort = tls ? 443 : 80;
    if (!ParsePort(portText, parts.nPort)) {
        parts.nPort = 0;
        return false;
    }
    return true;
}

// Only the low eight bits are written, high digit first: 0x0A gives "%0A".
void AppendPercentEscape(std::u16string& out, unsigned byte) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    out += u'%';
    out += kHex[(byte >> 4) & 0xF];
    out += kHex[byte & 0xF];
}

bool NamesHttpScheme(std::u16string_view source) {
    const std::u16string lower = LowerAscii(std::u16string(source));
    return lower.find(u"http://") != std::u16string::npos ||
           lower.find(u"https://") != std::u16string::npos;
}

// The result points into the caller's characters, which must outlive it; a text of nothing but
// blanks gives an empty view.
std::u16string_view TrimUrl(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}
