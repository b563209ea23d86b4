// Redirects of the IP source: scripted servers for each status and a loop,
// nginx for real redirects with absolute and relative locations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query_harness.h"
#include "support/nginx_server.h"
#include "support/scripted_server.h"

namespace {

std::u16string Num(long long n) {
    return Wide(std::to_string(n));
}
std::u16string Connecting(const std::u16string& url) {
    return u"正在连接到IP源: " + url + u" ...\r\n";
}
// One answer logs either this line or the one from Connected, depending on whether its redirect is
// followed.
std::u16string Hop(int status, const std::u16string& to) {
    return u"连接成功, IP源返回 [HTTP " + Num(status) + u"],重定向到: " + to + u"\r\n";
}
std::u16string Connected(int status) {
    return u"连接成功, IP源返回 [HTTP " + Num(status) + u"],正在接收数据 ...\r\n";
}

// The zero Content-Length marks the reply as complete at the end of its head. The reason phrase is
// the same for every status, so only the number tells them apart.
std::string Redirect(int status, const std::string& location) {
    return "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\n\r\n";
}

// The body is 12 bytes: 4 for "IP:[", 7 for the address and 1 for "]". The byte count in the
// expected log comes from this.
const std::string kPage = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\nIP:[1.2.3.4]";

// The request line each server got, in order.
std::string RequestLine(ScriptedServer& server) {
    // Without a line end in what was received, find gives npos and the whole text is returned,
    // which a failed comparison then prints.
    const std::string request = server.Received();
    return request.substr(0, request.find("\r\n"));
}

TEST(RedirectQuery, EachRedirectingStatusIsFollowedToThePage) {
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        LogCapture::Get().Clear();
        // The page's server comes first because its port is part of the Location the other server
        // sends.
        ScriptedServer page(Reply(kPage));
        const std::string target = "http://127.0.0.1:" + std::to_string(page.port()) + "/ip?x=1";
        ScriptedServer moved(Reply(Redirect(status, target)));
        const std::u16string source = LoopbackUrl(moved.port(), u"/old");
        QueryHarness harness;
        const QueryResult result = harness.Run(source, u"IP:[*]");
        EXPECT_EQ(result.wParam, 0u);
        EXPECT_EQ(result.address, u"1.2.3.4");
        EXPECT_TRUE(result.descriptorsBack);
        // The request stays a GET after each of the five statuses, and the query string of the
        // Location reaches the second server intact.
        EXPECT_EQ(RequestLine(moved), "GET /old HTTP/1.1");
        EXPECT_EQ(RequestLine(page), "GET /ip?x=1 HTTP/1.1");
        // The complete log of one hop, six lines: connecting, the hop, connecting again, the final
        // status, the byte count and the address found.
        EXPECT_EQ(LogCapture::Get().Lines(),
                  (std::vector<std::u16string>{Connecting(source), Hop(status, Wide(target)),
                                               Connecting(Wide(target)), Connected(200),
                                               u"接收到IP源数据 12 字节.\r\n",
                                               u"读取成功: 1.2.3.4. 格式: IP:[*].\r\n"}));
    }
}

// A source that sends the query back to itself with a relative Location: five hops are
// followed, the sixth redirect is the page, searched as designed, and no seventh
// connection is made.
TEST(RedirectQuery, ALoopStopsAfterFiveHops) {
    // The relative Location replaces the last path segment and the old query, so "/loop" and
    // "/loop?again" both lead to "/loop?again" and the address stops changing after the first hop.
    // The 9-byte body has nothing that "IP:[*]" could match, so the search must fail.
    ScriptedServer loop(
        Reply("HTTP/1.1 302 Found\r\nLocation: loop?again\r\nContent-Length: 9\r\n\r\nno IP yet"),
        6);
    const std::u16string first = LoopbackUrl(loop.port(), u"/loop");
    const std::u16string again = LoopbackUrl(loop.port(), u"/loop?again");
    QueryHarness harness;
    const QueryResult result = harness.Run(first, u"IP:[*]");
    EXPECT_EQ(result.wParam, 1u);
    std::vector<std::u16string> expected = {Connecting(first)};
    // One connecting line, five pairs and the three lines after them make 14, the length of the
    // slice compared below. The limit is logged before the status line of the sixth answer.
    for (int i = 0; i < 5; ++i) {
        expected.push_back(Hop(302, again));
        expected.push_back(Connecting(again));
    }
    expected.push_back(u"重定向已达 5 次,不再跟随.\r\n");
    expected.push_back(Connected(302));
    expected.push_back(u"接收到IP源数据 9 字节.\r\n");
    const auto lines = LogCapture::Get().Lines();
    // Fatal on purpose: the slice and the indexes 14 and 15 below need all 16 lines.
    ASSERT_EQ(lines.size(), expected.size() + 2) << "the head dump and the failed search";
    EXPECT_EQ(std::vector<std::u16string>(lines.begin(), lines.begin() + 14), expected);
    EXPECT_TRUE(lines[14].starts_with(u"服务器响应头:\r\nHTTP/1.1 302 Found\r\n"));
    // The format gets the blame here, although the status is 302. A 404 page without an address
    // ends with a different line, about the error page.
    EXPECT_EQ(lines[15], u"读取IP失败,请检查读取格式: IP:[*].\r\n");
    // The first request and five hops; a seventh connection would mean that the limit was passed.
    EXPECT_EQ(loop.Accepted(), 6);
    EXPECT_TRUE(result.descriptorsBack);
}

// Not followed, and the answer is the page: a redirect without a Location, one whose
// Location names nothing the query can fetch, and a status that is no redirect.
TEST(RedirectQuery, ARedirectThatLeadsNowhereIsThePage) {
    struct Case {
        std::string reply;
        // Empty when the redirect is passed over silently, as with a missing Location or status
        // 300. Only the unusable ftp address gets a line of its own.
        std::vector<std::u16string> before;  // between the connecting and the status line
    } cases[] = {
        {"HTTP/1.1 301 Moved\r\nContent-Length: 12\r\n\r\nIP:[5.6.7.8]", {}},
        {"HTTP/1.1 302 Found\r\nLocation: ftp://files.example/ip\r\nContent-Length: 12\r\n\r\n"
         "IP:[5.6.7.8]",
         {u"无法使用的重定向地址: ftp://files.example/ip.\r\n"}},
        {"HTTP/1.1 300 Choices\r\nLocation: /other\r\nContent-Length: 12\r\n\r\nIP:[5.6.7.8]", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        LogCapture::Get().Clear();
        ScriptedServer server(Reply(c.reply));
        const std::u16string source = LoopbackUrl(server.port(), u"/");
        QueryHarness harness;
        const QueryResult result = harness.Run(source, u"IP:[*]");
        // The body is searched like that of any page, so a 3xx status alone doesn't make the query
        // fail.
        EXPECT_EQ(result.wParam, 0u);
        EXPECT_EQ(result.address, u"5.6.7.8");
        auto lines = LogCapture::Get().Lines();
        ASSERT_GE(lines.size(), 2 + c.before.size());
        EXPECT_EQ(lines[0], Connecting(source));
        // With nothing expected in between, both sides are empty vectors and the status line is
        // directly at index 1.
        EXPECT_EQ(std::vector<std::u16string>(
                      lines.begin() + 1, lines.begin() + 1 + static_cast<long>(c.before.size())),
                  c.before);
        // The status is read from the scripted reply itself: "HTTP/1.1 " is 9 characters, so the
        // three digits start at offset 9.
        EXPECT_EQ(lines[1 + c.before.size()], Connected(std::stoi(c.reply.substr(9, 3))));
    }
}

// nginx answers with its own redirects: an absolute Location (as nginx writes them), and
// a relative one passed on as written.
TEST(RedirectQuery, RealRedirectsOfNginx) {
    NginxServer web;
    // For /moved nginx expands the path to a full URL with the request's host and its own port.
    // With absolute_redirect off it sends "../ip2.txt" unchanged, and the query must resolve it:
    // from /a/relative the base is /a/, and one level up gives /ip2.txt.
    web.AddServerConfig(
        "        location = /moved { return 301 /ip.txt; }\n"
        "        location = /a/relative { absolute_redirect off; return 302 ../ip2.txt; }\n");
    // Fatal, since the cases below build their URLs from the port of a running server.
    ASSERT_TRUE(web.Start({{"ip.txt", "IP:[203.0.113.9]"}, {"ip2.txt", "IP:[203.0.113.10]"}}))
        << web.Error();
    struct Case {
        std::u16string path;
        int status;
        std::u16string target;
        std::u16string address;
    } cases[] = {
        {u"/moved", 301, LoopbackUrl(web.port(), u"/ip.txt"), u"203.0.113.9"},
        {u"/a/relative", 302, LoopbackUrl(web.port(), u"/ip2.txt"), u"203.0.113.10"},
    };
    for (const auto& c : cases) {
        LogCapture::Get().Clear();
        QueryHarness harness;
        const std::u16string source = LoopbackUrl(web.port(), c.path);
        const QueryResult result = harness.Run(source, u"IP:[*]");
        EXPECT_EQ(result.wParam, 0u);
        EXPECT_EQ(result.address, c.address);
        const auto lines = LogCapture::Get().Lines();
        // Six lines mean exactly one hop, the same sequence as with the scripted servers. The size
        // is checked first because the lines below are read by index.
        ASSERT_EQ(lines.size(), 6u) << testing::PrintToString(lines);
        // The log names the resolved address even when the Location was relative, and the next
        // connecting line must show the same one.
        EXPECT_EQ(lines[1], Hop(c.status, c.target));
        EXPECT_EQ(lines[2], Connecting(c.target));
        EXPECT_EQ(lines[3], Connected(200));
    }
}

}  // namespace
