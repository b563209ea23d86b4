/*
 * Encodes UTF-16 text as GB18030 bytes and picks the charset name to announce with them.
 * EncodeMailText takes each character through a fixed order of cases: ASCII, surrogate pair, lone
 * surrogate, four-byte range, two-byte code. Four-byte codes are computed from a linear index;
 * two-byte codes come from an exception table first and otherwise from code page 936. The name
 * starts as GB2312, and a single code outside that set changes it for the whole text.
 */
#include "textcodec/mail_charset.h"

#include <algorithm>
#include <cstdint>

#include "platform/codepage.h"

namespace {

struct GbRange {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t index;  // the linear four-byte index of first
};

struct GbExtra {
    std::uint32_t codePoint;
    std::uint32_t code;
};

#include "gb_tables.inc"

// Each lead byte spans 10 * 126 * 10 = 12600 codes and 0x90 is 15 leads above 0x81, hence 15 *
// 12600 = 189000.
constexpr std::uint32_t kSupplementaryIndex = 189000;  // linear index of 0x90308130

void AppendFourBytes(std::string& out, std::uint32_t index) {
    char bytes[4];
    bytes[3] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    bytes[2] = static_cast<char>(0x81 + index % 126);
    index /= 126;
    bytes[1] = static_cast<char>(0x30 + index % 10);
    index /= 10;
    bytes[0] = static_cast<char>(0x81 + index);
    out.append(bytes, 4);
}

bool InGb2312(std::uint32_t code) {
    const std::uint32_t lead = code >> 8;
    const std::uint32_t trail = code & 0xFF;
    if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE) {
        return false;
    }
    // The check above keeps the bit inside the 94 by 94 grid. 0xB0A1 gives 15 * 94 + 0 = 1410:
    // byte 176, bit 2 from the low end.
    const std::uint32_t bit = (lead - 0xA1) * 94 + (trail - 0xA1);
    return (kGb2312Codes[bit / 8] >> (bit % 8) & 1) != 0;
}

// The two-byte code of a BMP character that has no four-byte code, or 0.
std::uint32_t TwoByteCode(char16_t c) {
    // The search needs the table sorted by codePoint; it stops at the first entry not below c, so
    // equality is still to be tested.
    const GbExtra* extra =
        std::lower_bound(std::begin(kTwoByteExtras), std::end(kTwoByteExtras), c,
                         [](const GbExtra& e, char16_t value) { return e.codePoint < value; });
    if (extra != std::end(kTwoByteExtras) && extra->codePoint == c) {
        return extra->code;
    }
    // Everything else is the code page 936 code, which every system converts.
    char bytes[4] = {};
    if (plat::WideCharToMultiByte(plat::kCpGbk, &c, 1, bytes, sizeof bytes) != 2) {
        return 0;
    }
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) << 8 |
           static_cast<unsigned char>(bytes[1]);
}

// The last range starting at or below c is the only one that can hold it, which needs the ranges
// sorted and disjoint. Null when c falls before or between them.
const GbRange* FourByteRange(std::uint32_t c) {
    const GbRange* range =
        std::upper_bound(std::begin(kFourByteRanges), std::end(kFourByteRanges), c,
                         [](std::uint32_t value, const GbRange& r) { return value < r.first; });
    if (range == std::begin(kFourByteRanges)) {
        return nullptr;
    }
    --range;
    return c <= range->last ? range : nullptr;
}

}  // namespace

MailText EncodeMailText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    bool gb2312 = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const std::uint32_t point = 0x10000 + ((c - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
            // U+1F600 (D83D DE00) gets index 189000 + 0xF600 = 251976, written as 94 39 FC 36.
            AppendFourBytes(out, kSupplementaryIndex + point - 0x10000);
            gb2312 = false;
            ++i;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            out += '?';
            continue;
        }
        if (const GbRange* range = FourByteRange(c)) {
            AppendFourBytes(out, range->index + c - range->first);
            gb2312 = false;
            continue;
        }
        const std::uint32_t code = TwoByteCode(c);
        if (code == 0) {
            // Only private-use characters the system's table lacks end here.
            out += '?';
            gb2312 = false;
            continue;
        }
        out += static_cast<char>(code >> 8);
        out += static_cast<char>(code & 0xFF);
        gb2312 = gb2312 && InGb2312(code);
    }
    return {std::move(out), gb2312 ? u"GB2312" : u"GB18030"};
}
