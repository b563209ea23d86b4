// The query of an https source against nginx with ssl, its certificates from an authority
// the test makes and trusts through SSL_CERT_FILE.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "iplookup/http_client.h"
#include "iplookup/page_fetch.h"
#include "pages.h"
#include "query_harness.h"
#include "support/free_port.h"
#include "support/nginx_server.h"
#include "support/scripted_server.h"
#include "support/test_ca.h"

namespace {

// Compared as one field of the nginx log line, so it has to match the text the client sends byte
// for byte.
const std::string kUserAgent = "Zembra/1.04 (compatible; MSIE 8.00; Firefox 3.6; U; Windows)";

// The servers and certificates are made once for the suite and shared by its tests. The access log
// of each server carries over from test to test as well, so a check that searches a whole log also
// sees the requests of the tests that ran before it.
class HttpsQueryTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        pki_ = std::make_unique<TestPki>();
        // Returning here leaves the server pointers null; SetUp then fails on error_ before a test
        // body can dereference them.
        if (!pki_->CreateTrusted()) {
            error_ = pki_->error;
            return;
        }
        // Set before good_ is started, because the text goes into that server's config. The port
        // refuses connections, so a client that followed the redirect would get no page from it.
        plainTarget_ = "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/ip";
        good_ = Serve(&pki_->loopback,
                      "        location = /to-plain { return 302 " + plainTarget_ + "; }\n");
        untrusted_ = Serve(&pki_->untrusted);
        otherName_ = Serve(&pki_->otherName);
        plain_ = Serve(nullptr);
    }
    static void TearDownTestSuite() {
        // The servers go before pki_, which supplied the certificate and key files they were
        // started with. After a failed CreateTrusted the server pointers are null and reset does
        // nothing.
        good_.reset();
        untrusted_.reset();
        otherName_.reset();
        plain_.reset();
        pki_.reset();
    }

    // nginx serving the page over TLS with the certificate, or plain HTTP without one.
    static std::unique_ptr<NginxServer> Serve(const ServerCertificate* cert,
                                              const std::string& config = {}) {
        auto server = std::make_unique<NginxServer>();
        server->AddServerConfig(config);
        if (cert != nullptr) {
            server->UseTls(cert->certFile, cert->keyFile);
        }
        // Start runs for each server, but only the first error is kept, so a later failure does
        // not hide it. The server is returned even if it did not start, and SetUp reports the
        // failure.
        if (!server->Start({{"utf8.html", kUtf8Page}}) && error_.empty()) {
            error_ = server->Error();
        }
        return server;
    }

    void SetUp() override { ASSERT_TRUE(error_.empty()) << error_; }

    // The scheme is https for plain_ too: that is how a TLS client is put before a server that
    // talks plain HTTP. An IPv6 host is passed with its brackets.
    static std::u16string Url(const std::string& host, const NginxServer& server) {
        return Wide("https://" + host + ":" + std::to_string(server.port()) + "/utf8.html");
    }

    static std::string LastRequest(const NginxServer& server) {
        std::string log = server.AccessLog();
        // With the closing newline left in place, rfind would stop at it and the result would be
        // empty.
        if (!log.empty() && log.back() == '\n') {
            log.pop_back();
        }
        // In a log of one line rfind finds nothing, and npos + 1 wraps to 0, which keeps the whole
        // line.
        return log.substr(log.rfind('\n') + 1);
    }

    static std::unique_ptr<TestPki> pki_;
    static std::unique_ptr<NginxServer> good_, untrusted_, otherName_, plain_;
    static std::string error_;
    static std::string plainTarget_;
    QueryHarness harness_;
};

std::unique_ptr<TestPki> HttpsQueryTest::pki_;
std::unique_ptr<NginxServer> HttpsQueryTest::good_, HttpsQueryTest::untrusted_,
    HttpsQueryTest::otherName_, HttpsQueryTest::plain_;
std::string HttpsQueryTest::error_;
std::string HttpsQueryTest::plainTarget_;

// By name and by address: the same request, the same log as over plain HTTP.
TEST_F(HttpsQueryTest, FindsTheAddressWithTheDesignedRequestAndLog) {
    for (const std::string host : {"localhost", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        // The lines are compared as a whole below, so none of the previous host's may remain.
        LogCapture::Get().Clear();
        const std::u16string url = Url(host, *good_);
        const QueryResult result = harness_.Run(url, kDefaultFormat);
        EXPECT_EQ(result.messages, 1);
        EXPECT_EQ(result.wParam, 0u);
        EXPECT_EQ(result.address, kPageAddress);
        EXPECT_TRUE(result.descriptorsBack);
        // The logged fields, parted by bars: request line, Host, User-Agent, Accept and
        // Connection. Host carries the port because it is not the default one of https.
        EXPECT_EQ(LastRequest(*good_), "GET /utf8.html HTTP/1.1|" + host + ":" +
                                           std::to_string(good_->port()) + "|" + kUserAgent +
                                           "|*/*|close");
        // Four stages in order: connecting, the status, the number of body bytes, and the address
        // with the format that found it.
        EXPECT_EQ(LogCapture::Get().Lines(),
                  (std::vector<std::u16string>{
                      u"正在连接到IP源: " + url + u" ...\r\n",
                      u"连接成功, IP源返回 [HTTP 200],正在接收数据 ...\r\n",
                      u"接收到IP源数据 " + Wide(std::to_string(kUtf8Page.size())) + u" 字节.\r\n",
                      u"读取成功: 198.51.100.23. 格式: 您的IP地址是：[*].\r\n"}));
    }
}

// Each failure ends the query after the connection line with its reason; no request is
// sent.
TEST_F(HttpsQueryTest, EachFailedHandshakeIsLoggedWithItsReason) {
    // The server pointers are borrowed from the fixture, which keeps the servers until the suite
    // is torn down.
    struct Case {
        const char* what;
        NginxServer* server;
        std::string host;
        std::u16string reason;
    } cases[] = {
        {"an authority nobody trusts", untrusted_.get(), "localhost", u"证书不受信任.\r\n"},
        {"a certificate for another name", otherName_.get(), "localhost", u"证书与主机名不符.\r\n"},
        {"a certificate for another address", otherName_.get(), "127.0.0.1",
         u"证书与主机名不符.\r\n"},
        {"plain HTTP behind the https URL", plain_.get(), "127.0.0.1", u"TLS握手失败.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture::Get().Clear();
        const std::u16string url = Url(c.host, *c.server);
        const QueryResult result = harness_.Run(url, kDefaultFormat);
        EXPECT_EQ(result.messages, 1);
        EXPECT_EQ(result.wParam, 1u);
        EXPECT_FALSE(result.hasAddress);
        EXPECT_TRUE(result.descriptorsBack);
        EXPECT_EQ(LogCapture::Get().Lines(),
                  (std::vector<std::u16string>{u"正在连接到IP源: " + url + u" ...\r\n",
                                               u"与 [" + Wide(c.host) + u":" +
                                                   Wide(std::to_string(c.server->port())) +
                                                   u"] 建立加密连接失败: " + c.reason}));
        // The log is searched for a GET instead of being expected empty, because nginx may log the
        // TLS bytes that reach its plain port as a bad request. The search covers the whole suite,
        // so no test may send a successful request to these three servers.
        EXPECT_EQ(c.server->AccessLog().find("GET "), std::string::npos) << "nothing was asked";
    }
}

// The IPv4 query uses IPv4 addresses only: a source of none fails with the connection
// line and one that says so, though nginx listens on ::1 as well.
TEST_F(HttpsQueryTest, AnIPv6SourceIsNoSourceForTheIPv4Query) {
    const std::u16string url = Url("[::1]", *good_);
    const QueryResult result = harness_.Run(url, kDefaultFormat);
    EXPECT_EQ(result.wParam, 1u);
    EXPECT_FALSE(result.hasAddress);
    EXPECT_EQ(LogCapture::Get().Lines(),
              (std::vector<std::u16string>{
                  u"正在连接到IP源: " + url + u" ...\r\n",
                  u"无法连接到 [[::1]:" + Wide(std::to_string(good_->port())) + u"].\r\n",
                  u"[::1] 没有IPv4地址.\r\n"}));
    // The next test does leave [::1] in this shared log, so this check relies on running before
    // it, in the order of declaration.
    EXPECT_EQ(good_->AccessLog().find("[::1]"), std::string::npos);
}

// Over IPv6 to an address in brackets: the certificate's IP entry for ::1 is what is
// checked, and the Host field carries the brackets.
TEST_F(HttpsQueryTest, AnIPv6AddressIsCheckedAgainstTheCertificatesAddresses) {
    // The error is also the expected outcome: kNone means that the handshake succeeds and the page
    // is then fetched.
    struct Case {
        NginxServer* server;
        plat::TlsError error;
    };
    for (const Case& c : {Case{good_.get(), plat::TlsError::kNone},
                          Case{otherName_.get(), plat::TlsError::kNameMismatch}}) {
        // The client is driven step by step because the query itself takes IPv4 only. Family and
        // deadline are set before connect, and the handshake comes before the request is built and
        // sent.
        HttpClient client;
        client.family = plat::Family::kIPv6;
        client.deadline = plat::DeadlineIn(10000);
        ASSERT_TRUE(client.connect("[::1]", c.server->port()));
        // Starts as kNone, so the comparison also holds if a successful handshake leaves it
        // untouched.
        plat::TlsError error = plat::TlsError::kNone;
        EXPECT_EQ(client.startTls("[::1]", &error), c.error == plat::TlsError::kNone);
        EXPECT_EQ(error, c.error);
        if (c.error != plat::TlsError::kNone) {
            continue;
        }
        // Both ports are set before buildRequest: the server's port differs from 443, so the Host
        // field is expected to name it.
        client.port = c.server->port();
        client.defaultPort = 443;
        client.buildRequest("/utf8.html", "[::1]", nullptr);
        ASSERT_TRUE(client.sendRequest());
        ASSERT_TRUE(client.receiveHead());
        EXPECT_EQ(client.statusCode(), 200);
        std::string body;
        EXPECT_EQ(ReceivePageBody(client, body), BodyResult::Complete);
        client.reset();
        // nginx logs the request once it has been answered.
        for (int i = 0; i < 100 && c.server->AccessLog().find("[::1]") == std::string::npos; ++i) {
            // At most 100 waits of 20 ms, about 2 seconds; if the line never comes, the comparison
            // below fails and the test does not hang.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(LastRequest(*c.server),
                  "GET /utf8.html HTTP/1.1|[::1]:" + std::to_string(c.server->port()) + "|" +
                      kUserAgent + "|*/*|close");
    }
}

// A plain source that moved to https is followed there; an https source is never sent
// back to plain HTTP: that redirect is the page, searched as designed.
TEST_F(HttpsQueryTest, RedirectsGoFromHttpToHttpsButNotBack) {
    const std::u16string secure = Url("localhost", *good_);
    // Copying the URL character by character into a narrow string works because it is pure ASCII.
    // The zero length marks the body's end.
    ScriptedServer moved(Reply(
        "HTTP/1.1 301 Moved Permanently\r\nLocation: " + std::string(secure.begin(), secure.end()) +
        "\r\nContent-Length: 0\r\n\r\n"));
    const std::u16string plain = LoopbackUrl(moved.port(), u"/ip");
    QueryResult result = harness_.Run(plain, kDefaultFormat);
    EXPECT_EQ(result.wParam, 0u);
    EXPECT_EQ(result.address, kPageAddress);
    auto lines = LogCapture::Get().Lines();
    // Two lines for the redirect (connecting, 301) and four for the page (connecting, 200, bytes,
    // address). The count is asserted first because the lines are then indexed.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], u"连接成功, IP源返回 [HTTP 301],重定向到: " + secure + u"\r\n");
    EXPECT_EQ(lines[2], u"正在连接到IP源: " + secure + u" ...\r\n");

    LogCapture::Get().Clear();
    const std::u16string back =
        Wide("https://localhost:" + std::to_string(good_->port()) + "/to-plain");
    result = harness_.Run(back, kDefaultFormat);
    EXPECT_EQ(result.wParam, 1u);
    lines = LogCapture::Get().Lines();
    // The body of the 302 is nginx's own text, so its byte count is not checked, just the first
    // lines and the last. That text holds no address, hence the failed result.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], u"拒绝从HTTPS重定向到HTTP: " + Wide(plainTarget_) + u".\r\n");
    EXPECT_EQ(lines[2], u"连接成功, IP源返回 [HTTP 302],正在接收数据 ...\r\n");
    EXPECT_EQ(lines.back(), u"读取IP失败,请检查读取格式: 您的IP地址是：[*].\r\n");
}

}  // namespace
