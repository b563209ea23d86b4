// The query against a real HTTP server: nginx on a free loopback port serving the pages
// of ordinary IP sources.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pages.h"
#include "query_harness.h"
#include "support/nginx_server.h"

namespace {

// One nginx instance starts before the first test and is shared by the whole suite, while each
// test gets its own harness to run queries through. A test then compares up to three views of the
// same query: the result message, the request as nginx logged it, and the lines the query wrote to
// the program's log. The access log is not cleared between tests, so the checks read its last line
// and must do so before another request is made.
const std::string kUserAgent = "Zembra/1.04 (compatible; MSIE 8.00; Firefox 3.6; U; Windows)";

class NginxQueryTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<NginxServer>();
        // A page that nginx writes itself, as a real IP source does: the visitor's address,
        // sent chunked since its length is not known beforehand.
        server_->AddServerConfig("location = /echo.html { ssi on; }\n");
        // The outcome is stored here and asserted in SetUp, so that every test reports the
        // server's own error text if nginx did not start.
        started_ =
            server_->Start({{"utf8.html", kUtf8Page},
                            {"gbk.html", kCp936Page},
                            {"ip.txt", "203.0.113.77"},
                            {"ip-line.txt", "203.0.113.78\n"},
                            {"echo.html", "<p>addr=<!--# echo var=\"remote_addr\" -->;</p>\n"}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    // A fatal failure here makes gtest skip the test body, so no query runs against a server that
    // is not there.
    void SetUp() override { ASSERT_TRUE(started_) << server_->Error(); }

    std::u16string Url(const std::u16string& path) const {
        return LoopbackUrl(server_->port(), path);
    }

    // The access log line of the last request: request line | Host | User-Agent | Accept |
    // Connection, as nginx read them.
    std::string LastRequest() const {
        std::string log = server_->AccessLog();
        // The final line end has to go first, or rfind would stop at it and the result would be
        // empty. For "a\nb\n" the log becomes "a\nb", the break is at 1 and "b" is returned. With
        // a single line rfind gives npos, and npos + 1 wraps to 0, which keeps the whole line.
        if (!log.empty() && log.back() == '\n') {
            log.pop_back();
        }
        return log.substr(log.rfind('\n') + 1);
    }

    std::string Expected(const std::string& path) const {
        return "GET " + path + " HTTP/1.1|127.0.0.1:" + std::to_string(server_->port()) + "|" +
               kUserAgent + "|*/*|close";
    }

    static std::unique_ptr<NginxServer> server_;
    static bool started_;
    QueryHarness harness_;
};

std::unique_ptr<NginxServer> NginxQueryTest::server_;
bool NginxQueryTest::started_ = false;

TEST_F(NginxQueryTest, DefaultFormatInUtf8Page) {
    const QueryResult result = harness_.Run(Url(u"/utf8.html"), kDefaultFormat);
    EXPECT_EQ(result.messages, 1);
    EXPECT_EQ(result.wParam, 0u);
    EXPECT_EQ(result.address, kPageAddress);
    EXPECT_EQ(LastRequest(), Expected("/utf8.html"));
    EXPECT_EQ(LogCapture::Get().Lines(),
              (std::vector<std::u16string>{
                  u"正在连接到IP源: " + Url(u"/utf8.html") + u" ...\r\n",
                  u"连接成功, IP源返回 [HTTP 200],正在接收数据 ...\r\n",
                  u"接收到IP源数据 " + Wide(std::to_string(kUtf8Page.size())) + u" 字节.\r\n",
                  u"读取成功: 198.51.100.23. 格式: 您的IP地址是：[*].\r\n"}));
    EXPECT_TRUE(result.descriptorsBack);
}

TEST_F(NginxQueryTest, DefaultFormatInCp936Page) {
    const QueryResult result = harness_.Run(Url(u"/gbk.html"), kDefaultFormat);
    EXPECT_EQ(result.wParam, 0u);
    EXPECT_EQ(result.address, kPageAddress);
    EXPECT_EQ(LastRequest(), Expected("/gbk.html"));
    const auto lines = LogCapture::Get().Lines();
    // Fatal, because the lines are indexed below. The byte count there is of the body as served:
    // this page is seven bytes shorter than the UTF-8 one, although both show the same text.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2],
              u"接收到IP源数据 " + Wide(std::to_string(kCp936Page.size())) + u" 字节.\r\n");
    EXPECT_EQ(lines[3], u"读取成功: 198.51.100.23. 格式: 您的IP地址是：[*].\r\n");
}

TEST_F(NginxQueryTest, BareAddressWithTheStarFormat) {
    QueryResult result = harness_.Run(Url(u"/ip.txt"), u"*");
    EXPECT_EQ(result.wParam, 0u);
    EXPECT_EQ(result.address, u"203.0.113.77");
    // The whole page is the address, its line end included: the format decides.
    result = harness_.Run(Url(u"/ip-line.txt"), u"*");
    EXPECT_EQ(result.address, u"203.0.113.78\n");
    // The literal holds a backslash and an n, two characters as a user would type them. They act
    // as a line feed after the star, so the address now ends before it.
    result = harness_.Run(Url(u"/ip-line.txt"), u"*\\n");
    EXPECT_EQ(result.address, u"203.0.113.78");
}

TEST_F(NginxQueryTest, MissingPageIsSearchedAndItsHeadLogged) {
    const QueryResult result = harness_.Run(Url(u"/none.html?x=1"), kDefaultFormat);
    EXPECT_EQ(result.messages, 1);
    EXPECT_EQ(result.wParam, 1u);
    EXPECT_EQ(LastRequest(), Expected("/none.html?x=1"));
    const auto lines = LogCapture::Get().Lines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], u"连接成功, IP源返回 [HTTP 404],正在接收数据 ...\r\n");
    EXPECT_EQ(lines[2], u"IP源返回错误 [HTTP 404], 请检查IP源地址.\r\n");
    EXPECT_TRUE(lines[4].starts_with(u"服务器响应头:\r\nHTTP/1.1 404 Not Found\r\nServer: nginx"));
    EXPECT_TRUE(lines[4].ends_with(u"\r\n\r\n\n"));
    // The source's error, not the format, is why no address was found.
    EXPECT_EQ(lines[5], u"错误页面中没有IP地址.\r\n");
}

// The byte count proves that chunk framing is removed before counting: 8 bytes up to the equals
// sign, 9 for the address, 6 for the rest make 23. Chunk size lines left in the body would raise
// it.
TEST_F(NginxQueryTest, PageWrittenByTheServerComesChunked) {
    const QueryResult result = harness_.Run(Url(u"/echo.html"), u"addr=*;");
    EXPECT_EQ(result.wParam, 0u);
    EXPECT_EQ(result.address, u"127.0.0.1");
    const auto lines = LogCapture::Get().Lines();
    ASSERT_EQ(lines.size(), 4u);
    // The de-chunked page: "<p>addr=127.0.0.1;</p>\n".
    EXPECT_EQ(lines[2], u"接收到IP源数据 23 字节.\r\n");
}

}  // namespace
