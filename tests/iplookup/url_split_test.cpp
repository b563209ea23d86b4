#include "iplookup/url_split.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::u16string url;
    bool ok;
    std::u16string server;
    std::u16string object;
    int port;
    bool tls = false;
};

void PrintTo(const Case& c, std::ostream* os) {
    for (char16_t ch : c.url) {
        *os << (ch < 0x80 ? static_cast<char>(ch) : '?');
    }
}

class SplitUrlTest : public testing::TestWithParam<Case> {};

TEST_P(SplitUrlTest, GivesServerObjectAndPort) {
    const Case& c = GetParam();
    UrlParts parts;
    EXPECT_EQ(SplitUrl(c.url, parts), c.ok);
    EXPECT_EQ(parts.strServer, c.server);
    EXPECT_EQ(parts.strObject, c.object);
    EXPECT_EQ(parts.nPort, c.port);
    EXPECT_EQ(parts.bTls, c.tls);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, SplitUrlTest,
    testing::Values(
        Case{u"http://ip.example.net/ip.php", true, u"ip.example.net", u"/ip.php", 80},
        Case{u"http://ip.example.net", true, u"ip.example.net", u"/", 80},
        Case{u"http://ip.example.net:8080/a/b?x=1&y=2", true, u"ip.example.net", u"/a/b?x=1&y=2",
             8080},
        Case{u"http://ip.example.net?x=1", true, u"ip.example.net", u"/?x=1", 80},
        Case{u"HTTP://127.0.0.1:65535/", true, u"127.0.0.1", u"/", 65535},
        // https in any letter case is TLS on 443; another scheme is plain HTTP on 80, unless
        // the URL names a port.
        Case{u"https://secure.example.net/ip", true, u"secure.example.net", u"/ip", 443, true},
        Case{u"HTTPS://secure.example.net", true, u"secure.example.net", u"/", 443, true},
        Case{u"hTTpS://127.0.0.1:8443/ip?x", true, u"127.0.0.1", u"/ip?x", 8443, true},
        Case{u"https://secure.example.net:80/", true, u"secure.example.net", u"/", 80, true},
        Case{u"httpss://secure.example.net/", true, u"secure.example.net", u"/", 80},
        Case{u"secure.example.net/https://x", true, u"secure.example.net", u"/https://x", 80},
        Case{u"ftp://files.example.net:2121/ip", true, u"files.example.net", u"/ip", 2121},
        Case{u"ftp://files.example.net/ip", true, u"files.example.net", u"/ip", 80},
        Case{u"ip.example.net/ip.php", true, u"ip.example.net", u"/ip.php", 80},
        Case{u"ip.example.net:81", true, u"ip.example.net", u"/", 81},
        // User information is dropped, never sent.
        Case{u"http://user:secret@ip.example.net:81/ip", true, u"ip.example.net", u"/ip", 81},
        Case{u"http://a@b@ip.example.net/", true, u"ip.example.net", u"/", 80},
        Case{u"http://ip.example.net/ip#top", true, u"ip.example.net", u"/ip", 80},
        Case{u"  http://ip.example.net/ip \r\n", true, u"ip.example.net", u"/ip", 80},
        Case{u"http://ip.example.net/my ip\t.php", true, u"ip.example.net", u"/my%20ip%09.php", 80},
        Case{u"http://ip.example.net/查询", true, u"ip.example.net", u"/查询", 80},
        Case{u"http://host/a://b", true, u"host", u"/a://b", 80},
        Case{u"http://ip.example.net:/ip", true, u"ip.example.net", u"/ip", 80},
        Case{u"http://ip.example.net:0/", false, u"ip.example.net", u"/", 0},
        Case{u"http://ip.example.net:65536/", false, u"ip.example.net", u"/", 0},
        Case{u"http://ip.example.net:8o/", false, u"ip.example.net", u"/", 0},
        Case{u"http://ip.example.net:-80/", false, u"ip.example.net", u"/", 0},
        Case{u"http://ip.example.net:000080/", false, u"ip.example.net", u"/", 0},
        // An IPv6 address in brackets, which the server keeps: its colons are no port's.
        Case{u"http://[2001:db8::5]/ip", true, u"[2001:db8::5]", u"/ip", 80},
        Case{u"http://[2001:db8::5]:8080", true, u"[2001:db8::5]", u"/", 8080},
        Case{u"https://u@[::1]:8443/?x", true, u"[::1]", u"/?x", 8443, true},
        Case{u"http://[::1]:/ip", true, u"[::1]", u"/ip", 80},
        Case{u"http://[::1]:x/", false, u"[::1]", u"/", 0},
        Case{u"http:///ip", true, u"", u"/ip", 80}, Case{u"", true, u"", u"/", 80},
        Case{u"https://ip.example.net:99999/", false, u"ip.example.net", u"/", 0, true}));

TEST(NamesHttpScheme, HttpOrHttpsAnywhereInAnyCase) {
    for (const char16_t* yes : {u"http://x/", u"HTTPS://x/", u"see Http://x", u"a https://b"}) {
        EXPECT_TRUE(NamesHttpScheme(yes));
    }
    for (const char16_t* no : {u"", u"ftp://x/", u"http:/x", u"httpx://y", u"https:x", u"x"}) {
        EXPECT_FALSE(NamesHttpScheme(no));
    }
}

}  // namespace
