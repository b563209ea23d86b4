#include "iplookup/redirect.h"

#include <gtest/gtest.h>

namespace {

TEST(Redirect, OnlyTheFiveRedirectingStatusesAreFollowed) {
    for (int status : {301, 302, 303, 307, 308}) {
        EXPECT_TRUE(IsRedirectStatus(status)) << status;
    }
    for (int status : {200, 300, 304, 305, 306, 309, 404, -1}) {
        EXPECT_FALSE(IsRedirectStatus(status)) << status;
    }
}

TEST(Redirect, LocationBytesBecomeUrlTextByteForByte) {
    EXPECT_EQ(LocationText(" \thttps://x/a?b=1 \t"), u"https://x/a?b=1");
    EXPECT_EQ(LocationText("/\xE6\x9F\xA5 q"), u"/%E6%9F%A5%20q");
    EXPECT_EQ(LocationText("/a\x7F"), u"/a%7F");
}

struct Case {
    const char16_t* base;
    const char16_t* location;
    const char16_t* target;  // null: not followed
};

class ResolveTest : public testing::TestWithParam<Case> {};

TEST_P(ResolveTest, LeadsWhereTheUrlRulesSay) {
    const Case& c = GetParam();
    std::u16string target = u"untouched";
    EXPECT_EQ(ResolveLocation(c.base, c.location, target), c.target != nullptr);
    if (c.target != nullptr) {
        EXPECT_EQ(target, c.target);
    }
}

constexpr const char16_t* kBase = u"http://a.example:8080/b/c/d;p?q";

INSTANTIATE_TEST_SUITE_P(
    Locations, ResolveTest,
    testing::Values(
        // Absolute: to https, to http, the scheme in any case, the port kept, user
        // information and fragment dropped.
        Case{kBase, u"https://secure.example/ip", u"https://secure.example/ip"},
        Case{u"https://a.example/", u"HTTP://b.example:81", u"http://b.example:81/"},
        Case{kBase, u"https://u:pw@secure.example:443/ip#top", u"https://secure.example/ip"},
        Case{kBase, u"  http://b.example/x?y  ", u"http://b.example/x?y"},
        // Network path: the base's scheme.
        Case{u"https://a.example/x", u"//b.example/y", u"https://b.example/y"},
        // Absolute path, query only, relative paths with dot segments.
        Case{kBase, u"/ip", u"http://a.example:8080/ip"},
        Case{kBase, u"?y", u"http://a.example:8080/b/c/d;p?y"},
        Case{kBase, u"g", u"http://a.example:8080/b/c/g"},
        Case{kBase, u"./g?x=1", u"http://a.example:8080/b/c/g?x=1"},
        Case{kBase, u"g/", u"http://a.example:8080/b/c/g/"},
        Case{kBase, u"..", u"http://a.example:8080/b/"},
        Case{kBase, u"../g", u"http://a.example:8080/b/g"},
        Case{kBase, u"../../../../g", u"http://a.example:8080/g"},
        Case{kBase, u"/./g/../h", u"http://a.example:8080/h"},
        Case{kBase, u"g;x=1/../y", u"http://a.example:8080/b/c/y"},
        // An IPv6 address keeps its brackets, with and without a port, either way.
        Case{kBase, u"http://[2001:db8::5]:8080/ip", u"http://[2001:db8::5]:8080/ip"},
        Case{u"https://[::1]/a/b", u"c", u"https://[::1]/a/c"},
        Case{u"http://[::1]:81/", u"//a.example/ip", u"http://a.example/ip"},
        // A base without a scheme or a path: plain HTTP from the root.
        Case{u"ip.example.net", u"ip.php", u"http://ip.example.net/ip.php"},
        Case{u"HTTPS://ip.example.net:443", u"/ip", u"https://ip.example.net/ip"},
        // Nowhere to go: empty, only a fragment, another scheme, a scheme without "//".
        Case{kBase, u"", nullptr}, Case{kBase, u"  ", nullptr}, Case{kBase, u"#top", nullptr},
        Case{kBase, u"ftp://files.example/ip", nullptr},
        Case{kBase, u"javascript:alert(1)", nullptr}, Case{kBase, u"http:ip", nullptr}));

}  // namespace
