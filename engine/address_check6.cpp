#include "address_check6.h"

#include "engine_texts.h"

namespace {

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

}  // namespace

// Groups of one to four hex digits separated by ":"; "::" stands for one or more groups
// of zeros and may appear once. The dotted IPv4 tail form is not taken: no global address
// a source reports is written that way.
bool ParseIPv6(std::u16string_view text, std::array<std::uint8_t, 16>& bytes) {
    std::array<std::uint16_t, 8> groups{};
    int count = 0;
    int gap = -1;  // the group index where "::" stands
    std::size_t i = 0;
    if (text.starts_with(u"::")) {
        gap = 0;
        i = 2;
    }
    while (i < text.size()) {
        unsigned value = 0;
        std::size_t start = i;
        for (int v = 0; i < text.size() && (v = HexValue(text[i])) >= 0 && i - start < 4; ++i) {
            value = value * 16 + static_cast<unsigned>(v);
        }
        if (i == start || count == 8) {
            return false;
        }
        groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(value);
        if (i == text.size()) {
            break;
        }
        if (text[i] != u':') {
            return false;
        }
        ++i;
        if (i < text.size() && text[i] == u':') {
            if (gap >= 0) {
                return false;
            }
            gap = count;
            ++i;
        } else if (i == text.size()) {
            return false;  // a single ":" at the end
        }
    }
    if (gap < 0 ? count != 8 : count > 7) {
        return false;
    }
    std::array<std::uint16_t, 8> full{};
    const int zeros = 8 - count;
    for (int g = 0, out = 0; g < count; ++g, ++out) {
        if (g == gap) {
            out += zeros;
        }
        full[static_cast<std::size_t>(out)] = groups[static_cast<std::size_t>(g)];
    }
    for (std::size_t g = 0; g < 8; ++g) {
        bytes[2 * g] = static_cast<std::uint8_t>(full[g] >> 8);
        bytes[2 * g + 1] = static_cast<std::uint8_t>(full[g] & 0xFF);
    }
    return true;
}

Address6Verdict CheckGlobalIPv6(std::u16string_view text) {
    std::array<std::uint8_t, 16> b{};
    if (!ParseIPv6(text, b)) {
        return Address6Verdict::NotIPv6;
    }
    if ((b[0] & 0xE0) != 0x20) {
        return Address6Verdict::NotGlobal;
    }
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x0D && b[3] == 0xB8) {
        return Address6Verdict::Documentation;
    }
    if (b[0] == 0x20 && b[1] == 0x01 && b[2] == 0x00 && b[3] == 0x00) {
        return Address6Verdict::Teredo;
    }
    return Address6Verdict::Global;
}

const char16_t* Verdict6Reason(Address6Verdict verdict) {
    switch (verdict) {
        case Address6Verdict::Global:
            return u"";
        case Address6Verdict::NotIPv6:
            return kNotIPv6;
        case Address6Verdict::NotGlobal:
            return kNotGlobalIPv6;
        case Address6Verdict::Documentation:
            return kDocumentationIPv6;
        case Address6Verdict::Teredo:
            return kTeredoIPv6;
    }
    return u"";
}
