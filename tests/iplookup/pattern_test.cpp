/*
 * Runs ExtractByPattern over a table of pattern and text pairs and compares the piece of text
 * between the two returned offsets with the expected address. Each table row becomes a test of its
 * own, named after the row. A separate test puts the address behind a very long page to check the
 * offsets themselves.
 */
#include "iplookup/pattern.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

struct Case {
    const char* name;
    std::u16string pattern;
    std::u16string text;
    std::optional<std::u16string> address;  // nullopt: nothing found
};

// What stands before the first star is the prefix, what follows it the suffix, and an address
// needs at least one character. An empty one ends the search: with "[*]" the text "[]x]" gives
// nothing, although a later bracket could close it. With the suffix "]]" the text "[]x]]" gives
// "]x", as the single bracket at 1 is no full suffix.
const Case kCases[] = {
    {"default format", u"您的IP地址是：[*]", u"<p>您的IP地址是：[1.2.3.4] 来自: 某地</p>",
     u"1.2.3.4"},
    {"star alone takes the whole text", u"*", u"203.0.113.9\n", u"203.0.113.9\n"},
    {"trailing star runs to the end", u"ip=*", u"x ip=10.0.0.1", u"10.0.0.1"},
    {"trailing star with nothing after the prefix", u"ip=*", u"x ip=", std::nullopt},
    {"prefix search restarts one character on", u"ab*", u"aab1", u"1"},
    {"longer prefix restart", u"abc*", u"ababc9", u"9"},
    {"leading star ends before the suffix", u"*]", u"1.2]", u"1.2"},
    {"first suffix after the prefix", u"[*]", u"[1][2]", u"1"},
    {"leftmost prefix", u"[*]", u"a[1]b[2]", u"1"},
    {"suffix characters at the address end are left out", u"a*bc", u"ax1bbc", u"x1"},
    {"suffix restart keeps its first character inside", u"[*]]", u"[]x]]", u"]x"},
    {"control characters", u"IP:\r\n*\r\n", u"IP:\r\n1.2.3.4\r\nend", u"1.2.3.4"},
    {"letter case counts", u"ip=*;", u"IP=1;", std::nullopt},
    {"white space counts", u"ip = *;", u"ip =1;", std::nullopt},
    {"no suffix in the text", u"[*]", u"[1.2.3.4", std::nullopt},
    {"no prefix in the text", u"[*]", u"1.2.3.4]", std::nullopt},
    {"a pattern without star finds nothing", u"abc", u"abc", std::nullopt},
    {"only the first star is a wildcard", u"[*]*", u"[1]*", u"1"},
    {"a later star is an ordinary character", u"[*]*", u"[1]x", std::nullopt},
    {"a star in the text matches the pattern's star as a character", u"a*b", u"a*b", std::nullopt},
    {"a star in the text after a full prefix", u"x*", u"x*yz", std::nullopt},
    {"the text ends at its first NUL", u"[*]", u"ab\0[1]"s, std::nullopt},
    {"the pattern ends at its first NUL", u"[*\0]"s, u"[1]", u"1]"},
    {"a NUL inside the address ends the text", u"[*]", u"[12\0]"s, std::nullopt},
    {"a trailing star runs to the text's first NUL", u"[*", u"x[12\0yz"s, u"12"},
    {"the prefix search stops at a NUL", u"ab*", u"xx\0ab1"s, std::nullopt},
    {"suffix right after the prefix", u"[*]", u"[]", std::nullopt},
    {"suffix right after the prefix, more text after", u"[*]", u"[]x]", std::nullopt},
    {"empty text", u"[*]", u"", std::nullopt},
    {"empty text, star alone", u"*", u"", std::nullopt},
    {"empty pattern", u"", u"1.2.3.4", std::nullopt},
    {"both empty", u"", u"", std::nullopt},
};

// gtest finds this by argument lookup and prints the row's name in failures instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ExtractByPatternTest : public testing::TestWithParam<Case> {};

TEST_P(ExtractByPatternTest, FindsTheDesignedAddress) {
    const Case& c = GetParam();
    // No valid offset is negative, so -7 shows whether the function wrote to its outputs; 0 could
    // be a real result.
    int start = -7;
    int end = -7;
    const bool found = ExtractByPattern(c.pattern, c.text, &start, &end);
    ASSERT_EQ(found, c.address.has_value());
    if (!found) {
        EXPECT_EQ(start, -7) << "outputs are left alone when nothing is found";
        return;
    }
    // The bounds are checked before the casts below, since a negative offset would turn into a
    // huge size. The end offset is inclusive: an address at 1 to 7 has 7 - 1 + 1 = 7 characters,
    // and the end must stay below the text's size.
    ASSERT_GE(start, 0);
    ASSERT_GE(end, start);
    ASSERT_LT(end, static_cast<int>(c.text.size()));
    EXPECT_EQ(
        c.text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start + 1)),
        *c.address);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractByPatternTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p; ++p) {
                                 // Test names may hold only letters, digits and underscores, and
                                 // must be unique, so two rows must differ in more than
                                 // punctuation. The cast matters because isalnum is undefined for
                                 // negative char values.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST(ExtractByPatternLongText, FindsAnAddressAtTheEndOfALargePage) {
    std::u16string text(204000, u'x');
    text += u"[8.8.4.4]";
    int start = 0;
    int end = 0;
    ASSERT_TRUE(ExtractByPattern(u"[*]", text, &start, &end));
    // The bracket sits at 204000, so the seven characters of the address take 204001 to 204007,
    // well past what 16 bits can hold.
    EXPECT_EQ(start, 204001);
    EXPECT_EQ(end, 204007);
}

}  // namespace
