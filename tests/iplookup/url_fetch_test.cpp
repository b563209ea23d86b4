#include "iplookup/url_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/free_port.h"
#include "support/scripted_server.h"

namespace {

const std::string kAgent =
    "User-Agent: Zembra/1.04 (compatible; MSIE 8.00; Firefox 3.6; U; Windows)\r\n";

std::u16string Url(std::uint16_t port, const std::string& object = "/hook?k=1") {
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + object;
    return {url.begin(), url.end()};
}

std::string Host(std::uint16_t port) {
    return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
}

// The receiver takes the request up to the last byte of its body, then answers.
Script Receive(const std::string& body, const std::string& answer) {
    return {Hear("\r\n\r\n" + body), Say(answer), Hangup()};
}

plat::Deadline Soon(int ms = 5000) {
    return plat::DeadlineIn(ms);
}

// Each method with header lines and a body: the request as it goes out, byte for byte,
// and the answer as it came.
TEST(UrlFetchTest, SendsTheMethodHeadersAndBodyAsked) {
    struct Case {
        HttpRequest request;
        std::string fields;  // after Host, up to Connection
    };
    const Case cases[] = {
        {{HttpMethod::Get, {}, ""}, "Accept: */*\r\n" + kAgent},
        {{HttpMethod::Post, {"Content-Type: application/json"}, "{\"ip\":\"1.2.3.4\"}"},
         "Accept: */*\r\n" + kAgent + "Content-Type: application/json\r\nContent-Length: 16\r\n"},
        {{HttpMethod::Put, {"X-Token:abc", "X-Empty:"}, "ip=1.2.3.4"},
         "Accept: */*\r\n" + kAgent + "X-Token:abc\r\nX-Empty:\r\nContent-Length: 10\r\n"},
        {{HttpMethod::Patch, {"user-agent: hook/2", "ACCEPT: text/plain"}, "x"},
         "user-agent: hook/2\r\nACCEPT: text/plain\r\nContent-Length: 1\r\n"},
        {{HttpMethod::Post, {"Authorization: Basic dTpw"}, ""},
         "Accept: */*\r\n" + kAgent + "Authorization: Basic dTpw\r\nContent-Length: 0\r\n"},
    };
    const std::string answer = "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok";
    for (const Case& c : cases) {
        ScriptedServer server(Receive(c.request.body, answer));
        UrlAnswer got;
        EXPECT_EQ(FetchUrl(Url(server.port()), c.request, 200, Soon(), got), FetchFailure::None);
        EXPECT_EQ(server.Received(), std::string(MethodName(c.request.method)) +
                                         " /hook?k=1 HTTP/1.1\r\n" + Host(server.port()) +
                                         c.fields + "Connection: close\r\n\r\n" + c.request.body);
        EXPECT_EQ(got.status, 201);
        EXPECT_EQ(got.head, "HTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n");
        EXPECT_EQ(got.body, "ok");
        EXPECT_FALSE(got.truncated);
    }
}

// A line that would end the field early, add a line of its own or reframe the message is
// never sent: no connection is made for it.
TEST(UrlFetchTest, HeaderLinesThatCannotBeSentAreRefusedBeforeConnecting) {
    const std::string bad[] = {
        "X-A: 1\r\nX-B: 2",
        "X-A: 1\n",
        std::string("X-A: 1\0x", 8),
        "X-A: \x7f",
        "X-A 1",
        ": 1",
        " X-A: 1",
        "X A: 1",
        "Host: other.example",
        "content-length: 5",
        "Transfer-Encoding: chunked",
        "Connection: keep-alive",
    };
    ScriptedServer server(Receive("", "HTTP/1.1 200 OK\r\n\r\n"));
    for (const std::string& line : bad) {
        UrlAnswer got;
        EXPECT_EQ(FetchUrl(Url(server.port()), {HttpMethod::Post, {"X-Ok: 1", line}, "b"}, 200,
                           Soon(), got),
                  FetchFailure::BadRequest)
            << line;
    }
    // The one good request ends the server.
    UrlAnswer got;
    EXPECT_EQ(
        FetchUrl(Url(server.port()), {HttpMethod::Get, {"X-Tab:\ta b"}, ""}, 200, Soon(), got),
        FetchFailure::None);
    EXPECT_EQ(server.Accepted(), 1);
}

TEST(UrlFetchTest, TheAnswerIsKeptUpToTheBytesAskedWhateverItsStatus) {
    const std::string big(50000, 'e');
    struct Case {
        std::string answer;
        std::size_t max;
        int status;
        std::string body;
        bool truncated;
    };
    const Case cases[] = {
        {"HTTP/1.1 500 Oops\r\n\r\n" + big, 200, 500, big.substr(0, 200), true},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 200\r\n\r\n" + big.substr(0, 200), 200, 500,
         big.substr(0, 200), false},
        {"HTTP/1.1 404 No\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 2, 404, "ab",
         true},
        {"HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n", 200, 204, "", false},
        {"HTTP/1.1 200 OK\r\n\r\n" + big, 0, 200, "", true},
    };
    for (const Case& c : cases) {
        ScriptedServer server(Receive("", c.answer));
        UrlAnswer got;
        EXPECT_EQ(FetchUrl(Url(server.port()), {}, c.max, Soon(), got), FetchFailure::None);
        EXPECT_EQ(got.status, c.status);
        EXPECT_TRUE(got.body == c.body) << got.body.size();
        EXPECT_EQ(got.truncated, c.truncated) << c.status;
    }
}

TEST(UrlFetchTest, EachFailureSaysWhich) {
    struct Case {
        const char* name;
        Script script;
        FetchFailure failure;
    };
    std::vector<Case> cases;
    cases.push_back({"no head", Reply("HTTP/1.1 200 OK\r\n"), FetchFailure::ReceiveFailed});
    cases.push_back({"body cut short", Reply("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc"),
                     FetchFailure::ReceiveFailed});
    cases.push_back({"bad chunk size",
                     Reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
                     FetchFailure::ReceiveFailed});
    cases.push_back({"two lengths",
                     Reply("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"),
                     FetchFailure::ReceiveFailed});
    cases.push_back({"stall past the deadline", Held(Reply("HTTP/1.1 200 OK\r\n")),
                     FetchFailure::ReceiveFailed});
    cases.push_back({"redirect to nothing usable",
                     Reply("HTTP/1.1 302 Found\r\nLocation: ftp://x/\r\n\r\n"),
                     FetchFailure::RedirectUnusable});
    for (Case& c : cases) {
        ScriptedServer server(std::move(c.script));
        UrlAnswer got;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(FetchUrl(Url(server.port()), {}, 200, Soon(500), got), c.failure) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
    }
    UrlAnswer got;
    EXPECT_EQ(FetchUrl(Url(RefusingPort()), {}, 200, Soon(), got), FetchFailure::NoConnection);
    for (const char16_t* url : {u"ftp://127.0.0.1/", u"127.0.0.1/hook", u"http://127.0.0.1:0/",
                                u"http://127.0.0.1:99999/"}) {
        EXPECT_EQ(FetchUrl(url, {}, 200, Soon(), got), FetchFailure::BadUrl);
    }
}

// 303 (and 301 or 302 to a POST) make the next hop a GET without the body; 307 and 308
// repeat the request; credentials go only where they were sent, never to another origin.
TEST(UrlFetchTest, RedirectsChangeTheRequestAsBrowsersDo) {
    const HttpRequest post{HttpMethod::Post,
                           {"Authorization: Bearer t0k", "Content-Type: text/plain", "X-A: 1"},
                           "hello"};
    const std::string postFields = "Accept: */*\r\n" + kAgent +
                                   "Authorization: Bearer t0k\r\nContent-Type: text/plain\r\n"
                                   "X-A: 1\r\nContent-Length: 5\r\n";
    const std::string done = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone";
    // On the same server (the same origin): two connections, the second answered.
    struct Case {
        int status;
        const char* method;  // of the second request
        bool body;           // the second request carries the body
    };
    for (const Case c : {Case{301, "GET", false}, Case{302, "GET", false}, Case{303, "GET", false},
                         Case{307, "POST", true}, Case{308, "POST", true}}) {
        const std::string moved =
            "HTTP/1.1 " + std::to_string(c.status) + " Moved\r\nLocation: /next\r\n\r\n";
        ScriptedServer server(
            std::vector<Script>{Receive("hello", moved), Receive(c.body ? "hello" : "", done)});
        UrlAnswer got;
        EXPECT_EQ(FetchUrl(Url(server.port()), post, 200, Soon(), got), FetchFailure::None);
        EXPECT_EQ(got.body, "done");
        const std::string second =
            std::string(c.method) + " /next HTTP/1.1\r\n" + Host(server.port()) +
            (c.body ? postFields + "Connection: close\r\n\r\nhello"
                    : "Accept: */*\r\n" + kAgent +
                          "Authorization: Bearer t0k\r\nX-A: 1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(server.Received(), "POST /hook?k=1 HTTP/1.1\r\n" + Host(server.port()) +
                                         postFields + "Connection: close\r\n\r\nhello" + second)
            << c.status;
    }
    // A PUT stays a PUT on a 301 or 302.
    {
        const HttpRequest put{HttpMethod::Put, {}, "v"};
        ScriptedServer server(std::vector<Script>{
            Receive("v", "HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n"), Receive("v", done)});
        UrlAnswer got;
        EXPECT_EQ(FetchUrl(Url(server.port()), put, 200, Soon(), got), FetchFailure::None);
        EXPECT_NE(server.Received().find("PUT /next HTTP/1.1\r\n"), std::string::npos);
    }
    // Another origin, 307: the same POST with its body, without the credentials.
    {
        ScriptedServer target(Receive("hello", done));
        const std::string moved = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:" +
                                  std::to_string(target.port()) + "/there\r\n\r\n";
        ScriptedServer server(Receive("hello", moved));
        UrlAnswer got;
        EXPECT_EQ(FetchUrl(Url(server.port()), post, 200, Soon(), got), FetchFailure::None);
        EXPECT_EQ(got.body, "done");
        EXPECT_EQ(got.url, Url(target.port(), "/there"));
        EXPECT_EQ(target.Received(), "POST /there HTTP/1.1\r\n" + Host(target.port()) +
                                         "Accept: */*\r\n" + kAgent +
                                         "Content-Type: text/plain\r\nX-A: 1\r\n"
                                         "Content-Length: 5\r\nConnection: close\r\n\r\nhello");
    }
}

}  // namespace
