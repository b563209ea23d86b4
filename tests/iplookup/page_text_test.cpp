// The query's stages after the fetch, each on its own: the page's bytes as text, and the
// address cut out of the text with the format as typed.
#include <gtest/gtest.h>

#include <string>

#include "iplookup/page_text.h"
#include "iplookup/pattern.h"
#include "pages.h"
#include "textcodec/textcodec.h"

namespace {

using namespace std::string_literals;

TEST(DecodePage, EachEncodingByItsMarkOrItsBytes) {
    struct Case {
        const char* name;
        std::string body;
        std::u16string text;
        int length;
    };
    const std::u16string page =
        u"<html><head><meta charset=\"utf-8\"></head><body>您的IP地址是：[" + kPageAddress +
        u"] 本机</body></html>\n";
    std::u16string gbkPage = page;
    gbkPage.replace(gbkPage.find(u"utf-8"), 5, u"gb2312");
    const Case cases[] = {
        {"UTF-16 with its mark",
         "\xFF\xFE"
         "a\0b\0\x60\x4F"s,
         u"ab你", 3},
        {"UTF-16, odd last byte dropped",
         "\xFF\xFE"
         "a\0b"s,
         u"a", 1},
        // The length still counts every unit, although the text stops at its NUL.
        {"UTF-16 with a NUL",
         "\xFF\xFE"
         "a\0\0\0b\0"s,
         u"a", 3},
        {"only the UTF-16 mark", "\xFF\xFE", u"", 0},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + kUtf8Page, page, static_cast<int>(page.size())},
        {"UTF-8", kUtf8Page, page, static_cast<int>(page.size())},
        {"the ANSI code page", kCp936Page, gbkPage, static_cast<int>(gbkPage.size())},
        // "联通" in GBK reads as two UTF-8 sequences, but overlong ones: the ANSI code page.
        {"GBK that passes for UTF-8 at a glance", "\xC1\xAA\xCD\xA8 IP:[1.2.3.4]",
         u"联通 IP:[1.2.3.4]", 15},
        {"a zero byte ends the text", "ip=1;\0ip=2;"s, u"ip=1;", 5},
        {"a zero byte first", "\0ip=1;"s, u"", 0},
    };
    for (const Case& c : cases) {
        const PageText text = DecodePage(c.body);
        EXPECT_EQ(text.text, c.text) << c.name;
        EXPECT_EQ(text.length, c.length) << c.name;
    }
}

// UTF-16 pages long enough to be read in several blocks, with the first zero unit, or an
// odd last byte, on each side of where one block ends, give what reading them one unit at
// a time gives.
TEST(DecodePage, Utf16AcrossBlocksAsUnitByUnit) {
    const auto unitByUnit = [](const std::string& body) {
        std::u16string text;
        for (std::size_t i = 2; i + 1 < body.size(); i += 2) {
            const auto c = static_cast<char16_t>(static_cast<unsigned char>(body[i]) |
                                                 static_cast<unsigned char>(body[i + 1]) << 8);
            if (c == 0) {
                break;
            }
            text += c;
        }
        return text;
    };
    // Units that are not one byte widened: 你 (4F60), a surrogate pair, a high byte alone.
    const char16_t pattern[] = {u'a', 0x4F60, 0xD83D, 0xDE00, 0x0100, 0xFF01, u'z'};
    for (const std::size_t units : {2047u, 2048u, 2049u, 4096u, 5000u}) {
        std::string full = "\xFF\xFE";
        for (std::size_t i = 0; i < units; ++i) {
            const char16_t c = pattern[i % std::size(pattern)];
            full += static_cast<char>(c & 0xFF);
            full += static_cast<char>(c >> 8);
        }
        for (const std::size_t zeroAt : {std::size_t{0}, std::size_t{1}, units - 2, units - 1}) {
            std::string withZero = full;
            withZero[2 + 2 * zeroAt] = '\0';
            withZero[3 + 2 * zeroAt] = '\0';
            for (const std::string& body : {full, full + "x", withZero}) {
                const PageText text = DecodePage(body);
                EXPECT_EQ(text.text, unitByUnit(body)) << units << " units, zero at " << zeroAt;
                EXPECT_EQ(text.length, static_cast<int>((body.size() - 2) / 2));
            }
        }
    }
}

// The narrow routes as two passes: a check of the whole page, then the decoder it chose.
std::u16string CheckThenDecode(const std::string& body) {
    if (body.rfind("\xEF\xBB\xBF", 0) == 0) {
        return Utf8ToWide(body.c_str() + 3);
    }
    return CheckUtf8(body.c_str()) == 0 ? Utf8ToWide(body.c_str()) : AnsiToWide(body.c_str());
}

// The page is checked and decoded in one pass, which gives up at the first ill-formed
// byte: wherever that byte is, the whole page still takes the route the check chooses.
TEST(DecodePage, OnePassGivesWhatCheckThenDecodeGives) {
    const std::string pieces[] = {
        kUtf8Page,
        kCp936Page,
        "\xEF\xBB\xBF" + kUtf8Page,
        "\xEF\xBB\xBF"
        "a\xFF"
        "b\xE4\xB8",  // after the mark, replacement characters
        "\xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF \xC3\xA9 \xED\x9F\xBF",
        "\xC1\xAA\xCD\xA8",  // GBK in the shape of overlong UTF-8
        "\xED\xA0\x80",      // an encoded surrogate
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xE0\x9F\xBF",      // overlong
        "\xE4\xB8",          // cut off at the end
        "\xE4\xB8"
        "A",
        "\x80",
    };
    for (const std::string& piece : pieces) {
        // Before and after ASCII of every length around the decoder's sixteen-byte steps.
        for (std::size_t k = 0; k < 18; ++k) {
            for (const std::string& body :
                 {std::string(k, 'a') + piece, piece + std::string(k, 'b'),
                  std::string(k, 'c') + kUtf8Page + piece}) {
                const PageText text = DecodePage(body);
                EXPECT_EQ(text.text, CheckThenDecode(body)) << testing::PrintToString(body);
                EXPECT_EQ(text.length, static_cast<int>(text.text.size()));
            }
        }
    }
}

TEST(ExtractAddress, FoundNotFoundAndTooLong) {
    std::u16string address = u"unchanged";
    EXPECT_EQ(ExtractAddress(u"ip=*;", u"x ip=1.2.3.4; y", address), Extraction::Found);
    EXPECT_EQ(address, u"1.2.3.4");
    // The typed escapes stand for the characters they name.
    EXPECT_EQ(ExtractAddress(u"IP:\\r\\n*\\t", u"IP:\r\n5.6.7.8\tend", address), Extraction::Found);
    EXPECT_EQ(address, u"5.6.7.8");

    address = u"unchanged";
    EXPECT_EQ(ExtractAddress(u"ip=*;", u"IP=1.2.3.4;", address), Extraction::NotFound);
    EXPECT_EQ(ExtractAddress(u"ip=*;", u"ip=" + std::u16string(513, u'7') + u";", address),
              Extraction::TooLong);
    EXPECT_EQ(address, u"unchanged");
    EXPECT_EQ(ExtractAddress(u"ip=*;", u"ip=" + std::u16string(512, u'7') + u";", address),
              Extraction::Found);
    EXPECT_EQ(address.size(), 512u);
}

}  // namespace
