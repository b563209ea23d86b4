// The query's stages after the fetch, each on its own: the page's bytes as text, and the
// address cut out of the text with the format as typed.
#include <gtest/gtest.h>

#include <string>

#include "iplookup/page_text.h"
#include "iplookup/pattern.h"
#include "pages.h"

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
