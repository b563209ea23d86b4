#include <gtest/gtest.h>

#include <string>

#include "../win32/wine.h"
#include "platform/codepage.h"
#include "textcodec/textcodec.h"

namespace {

std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int c : b)
        s.push_back(static_cast<char>(c));
    return s;
}

TEST(TextConversion, NullAndEmptyGiveEmpty) {
    EXPECT_EQ(WideToAnsi(nullptr), "");
    EXPECT_EQ(WideToAnsi(u""), "");
    EXPECT_EQ(AnsiToWide(nullptr), u"");
    EXPECT_EQ(AnsiToWide(""), u"");
    EXPECT_EQ(Utf8ToWide(nullptr), u"");
    EXPECT_EQ(Utf8ToWide(""), u"");
    EXPECT_EQ(NarrowToWide(nullptr, plat::kCpUtf8), u"");
    EXPECT_EQ(NarrowToWide("abc", 12345), u"") << "an unknown code page converts nothing";
}

struct AnsiCase {
    const char16_t* wide;
    std::string ansi;
};

TEST(TextConversion, ChineseTextsThroughTheAnsiCodePageAndBack) {
    const AnsiCase cases[] = {
        {u"abc 123", "abc 123"},
        {u"\u4e2d", Bytes({0xD6, 0xD0})},  // 中
        {u"运行", Bytes({0xD4, 0xCB, 0xD0, 0xD0})},
        {u"配置保存成功.\r\n", Bytes({0xC5, 0xE4, 0xD6, 0xC3, 0xB1, 0xA3, 0xB4, 0xE6, 0xB3, 0xC9,
                                      0xB9, 0xA6, '.', '\r', '\n'})},
        {u"IP变化: *", Bytes({'I', 'P', 0xB1, 0xE4, 0xBB, 0xAF, ':', ' ', '*'})},
    };
    for (const AnsiCase& c : cases) {
        EXPECT_EQ(WideToAnsi(c.wide), c.ansi);
        EXPECT_EQ(AnsiToWide(c.ansi.c_str()), c.wide);
    }
    const char16_t* longer = u"注: *代表IP地址,可以用\\r\\n代表回车换行,用\\t代表TAB键.";
    EXPECT_EQ(AnsiToWide(WideToAnsi(longer).c_str()), longer);
}

TEST(TextConversion, CharactersTheCodePageLacksBecomeQuestionMarks) {
    EXPECT_EQ(WideToAnsi(u"a\u0e01b"), "a?b");  // Thai
    // One character, two units. Wine's converter gives a "?" for each unit.
    if (!RunningUnderWine()) {
        EXPECT_EQ(WideToAnsi(u"\U0001F600x"), "?x");
    }
    EXPECT_EQ(WideToAnsi(u"x\xD800y"), "x?y");  // a lone surrogate
#ifdef _WIN32
    // The system's own table for code page 936 maps the byte to a private-use character.
    EXPECT_EQ(AnsiToWide(Bytes({'a', 0xFF, 'b'}).c_str()), u"a\uF8F5b");
#else
    EXPECT_EQ(AnsiToWide(Bytes({'a', 0xFF, 'b'}).c_str()), u"a?b");
#endif
    EXPECT_EQ(AnsiToWide(Bytes({'a', 0x81}).c_str()), u"a?") << "a lead byte cut off at the end";
}

// A long text in the ANSI code page, with a byte it does not map or a lead byte cut off
// at each of many places, reads as its pieces read on their own.
TEST(TextConversion, LongAnsiTextAsItsPieces) {
    const std::string line = WideToAnsi(u"线路状态: 正常, 节点 华东-03, latency 12 ms\n");
    std::string text;
    while (text.size() < 20000) {
        text += line;
    }
    const std::u16string wide = AnsiToWide(text.c_str());
    ASSERT_FALSE(wide.empty());
    for (const std::string& odd : {Bytes({0xFF}), Bytes({0x81, ' '})}) {
        for (const std::size_t at : {0u, 1u, 2047u, 2048u, 4095u, 4096u, 8191u, 19999u}) {
            // Cut before a character, as the pieces must be whole to read alone.
            std::size_t cut = 0;
            while (cut < at) {
                cut += static_cast<unsigned char>(text[cut]) >= 0x81 ? 2 : 1;
            }
            const std::string head = text.substr(0, cut);
            const std::string tail = text.substr(cut);
            const std::u16string expected =
                AnsiToWide(head.c_str()) + AnsiToWide(odd.c_str()) + AnsiToWide(tail.c_str());
            EXPECT_EQ(AnsiToWide((head + odd + tail).c_str()), expected) << "at " << cut;
        }
    }
}

TEST(TextConversion, Utf8BothWaysWithReplacementCharacters) {
    EXPECT_EQ(Utf8ToWide("\xE4\xB8\xAD\xE6\x96\x87"), u"中文");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
    struct Case {
        const char* utf8;
        const char16_t* wide;
        bool wineDiffers = false;  // Wine's converter takes one replacement fewer
    } const invalid[] = {
        {"a\x80"
         "b",
         u"a\uFFFDb"},
        {"\xC3"
         "A",
         u"\uFFFDA"},
        {"\xE4\xB8", u"\uFFFD"},  // a cut sequence counts once
        {"\xE4\xB8"
         "x",
         u"\uFFFDx"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                  // overlong: neither byte can start it
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", true},  // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", true},  // above U+10FFFF
        {"\xFE\xFF", u"\uFFFD\uFFFD"},
    };
    for (const Case& c : invalid) {
        if (c.wineDiffers && RunningUnderWine()) {
            continue;
        }
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
    }
    char out[16] = {};
    const char16_t lone[] = {u'a', 0xDC00, 0};
    int n = plat::WideCharToMultiByte(plat::kCpUtf8, lone, -1, out, sizeof out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), std::string("a\xEF\xBF\xBD", 4) + '\0');
}

TEST(TextConversion, SizeQueryAndShortBuffers) {
    EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpAcp, u"中a", -1, nullptr, 0), 4);
    char small[2];
    EXPECT_EQ(plat::WideCharToMultiByte(plat::kCpAcp, u"中a", -1, small, 2), 0);
    EXPECT_EQ(plat::MultiByteToWideChar(plat::kCpUtf8, "\xE4\xB8\xAD", -1, nullptr, 0), 2);
}

// ASCII takes a path of its own; a single character beyond it sends the whole text
// through the code page.
TEST(TextConversion, AsciiAndTextThatOnlyEndsBeyondIt) {
    for (unsigned codePage : {plat::kCpAcp, plat::kCpUtf8}) {
        EXPECT_EQ(plat::ToCodePage(codePage, u"example.com"), "example.com");
        EXPECT_EQ(plat::WideCharToMultiByte(codePage, u"ab", -1, nullptr, 0), 3) << "with the NUL";
        char out[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(plat::WideCharToMultiByte(codePage, u"ab", 2, out, 4), 2);
        EXPECT_EQ(std::string(out, 4), "abxx");
        EXPECT_EQ(plat::WideCharToMultiByte(codePage, u"ab", 2, out, 1), 0) << "too small";
    }
    EXPECT_EQ(WideToAnsi(u"ip \u4E2D"), "ip \xD6\xD0");
    EXPECT_EQ(plat::ToCodePage(plat::kCpUtf8, u"ip \u4E2D"), "ip \xE4\xB8\xAD");
    EXPECT_EQ(plat::WideCharToMultiByte(12345, u"ab", -1, nullptr, 0), 0) << "an unknown code page";
}

TEST(CheckUtf8, ReturnCodes) {
    struct Case {
        std::string bytes;
        int code;
    } const cases[] = {
        {"", 0},
        {"abc", 0},
        {"\xE4\xB8\xAD\xE6\x96\x87", 0},
        {"\xEF\xBB\xBF\xFF\xFF", 0},  // the mark alone decides
        {"\xF0\x9F\x98\x80", 0},      // U+1F600
        {"\xF4\x8F\xBF\xBF", 0},      // U+10FFFF, the last code point
        {"\xED\x9F\xBF", 0},          // U+D7FF, just below the surrogates
        {"\x80", -1},
        {"a\xFE", -1},
        {"\xFF", -1},
        {"\xC3"
         "A",
         -2},
        {"\xE4\xB8"
         "A",
         -2},
        {"\xE4", 3},
        {"\xE4\xB8", 2},
        {"\xC3", 2},
        {"\xF0\x9F", 3},
        // What the decoder would replace is not UTF-8: lead bytes that start nothing...
        {"\xC0\xAF", -1},
        {"\xC1\xAA\xCD\xA8", -1},  // "联通" in GBK
        {"\xF5\x80\x80\x80", -1},
        {"\xF8\x88\x80\x80\x80", -1},  // five- and six-byte forms
        {"\xFC\x84\x80\x80\x80\x80", -1},
        // ...overlong forms, surrogates and code points beyond U+10FFFF.
        {"\xE0\x80\xAF", -2},
        {"\xE0\x9F\xBF", -2},
        {"\xF0\x8F\xBF\xBF", -2},
        {"\xED\xA0\x80", -2},
        {"\xED\xBF\xBF", -2},
        {"\xF4\x90\x80\x80", -2},
        {"\xE0", 3},
        {"\xF4\x8F", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckUtf8(c.bytes.c_str()), c.code) << testing::PrintToString(c.bytes);
    }
    EXPECT_EQ(CheckUtf8(nullptr), 0);
}

// Whatever CheckUtf8 accepts the decoder takes without a replacement character, and
// whatever it refuses the decoder would replace: every lead byte with every second byte,
// filled up with continuation bytes to the length the lead byte asks for.
TEST(CheckUtf8, AgreesWithTheDecoder) {
    int accepted = 0;
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        for (int second = 0x80; second <= 0xBF; ++second) {
            std::string bytes = Bytes({lead, second});
            bytes.append(static_cast<size_t>(length - 2), '\x80');
            bytes += "a";
            const bool replaced = Utf8ToWide(bytes.c_str()).find(u'\uFFFD') != std::u16string::npos;
            const int code = CheckUtf8(bytes.c_str());
            EXPECT_EQ(code != 0, replaced) << testing::PrintToString(bytes) << " gives " << code;
            accepted += code == 0;
        }
    }
    // C2-DF, E0-EF and F0-F4 less the second bytes that make overlong forms, surrogates
    // or code points beyond U+10FFFF.
    EXPECT_EQ(accepted, 30 * 64 + 16 * 64 - 32 - 32 + 5 * 64 - 16 - 48);
}

// The one-pass decoder takes exactly what CheckUtf8 takes, and decodes it as Utf8ToWide
// does: every lead byte with every second byte, as in the test above, and the bytes
// behind the ASCII of every length around its sixteen-byte steps.
TEST(WellFormedUtf8ToWide, TakesWhatCheckUtf8TakesAndDecodesAlike) {
    for (std::size_t k = 0; k < 18; ++k) {
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            for (int second = 0x80; second <= 0xBF; ++second) {
                std::string bytes = std::string(k, 'a') + Bytes({lead, second});
                bytes.append(static_cast<size_t>(length - 2), '\x80');
                for (const std::string& text : {bytes, bytes + "z"}) {
                    std::u16string wide = u"unchanged";
                    const bool taken = WellFormedUtf8ToWide(text, wide);
                    ASSERT_EQ(taken, CheckUtf8(text.c_str()) == 0) << testing::PrintToString(text);
                    if (taken) {
                        EXPECT_EQ(wide, Utf8ToWide(text.c_str()));
                    }
                }
            }
        }
    }
    std::u16string wide = u"unchanged";
    EXPECT_TRUE(WellFormedUtf8ToWide("", wide));
    EXPECT_EQ(wide, u"");
    // Unlike the NUL-terminated conversions it decodes a zero byte like any other.
    EXPECT_TRUE(WellFormedUtf8ToWide(std::string_view("a\0\xE4\xB8\xAD", 5), wide));
    EXPECT_EQ(wide, std::u16string(u"a\0中", 3));
    EXPECT_FALSE(WellFormedUtf8ToWide("\xE4\xB8", wide));
}

TEST(FitText, CutsWithDotsAtTheCapacity) {
    char16_t buffer[256];
    std::u16string fits(255, u'x');
    EXPECT_EQ(std::u16string(FitText(buffer, fits.c_str(), 256)), fits);
    std::u16string over(256, u'y');
    std::u16string cut = FitText(buffer, over.c_str(), 256);
    EXPECT_EQ(cut.size(), 255u);
    EXPECT_EQ(cut, std::u16string(252, u'y') + u"...");
    char16_t tip[8];
    EXPECT_EQ(std::u16string(FitText(tip, u"1.2.3.4", 8)), u"1.2.3.4");
    EXPECT_EQ(std::u16string(FitText(tip, u"10.20.30.40", 8)), u"10.2...");
    EXPECT_EQ(std::u16string(FitText(tip, u"", 8)), u"");
}

}  // namespace
