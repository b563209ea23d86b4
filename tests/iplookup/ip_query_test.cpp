/*
 * Runs whole IP queries against local servers that send scripted bytes, and checks the request,
 * the log lines and the result handed back. Small builders give the expected log lines, and the
 * table in Cases combines them with a script and a format for one parameterized test. The tests
 * after it cover what a script cannot: sources that refuse, stay silent or cannot be resolved, a
 * process without descriptors, and queries that overlap. LogCapture is shared by them all, so each
 * comparison concerns the latest run.
 */
#include "iplookup/ip_query.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "pages.h"
#include "query_harness.h"
#include "support/net_namespace.h"
#include "support/scripted_server.h"

namespace {

std::u16string Num(long long n) {
    return Wide(std::to_string(n));
}

// This and the builders below return a whole log line with its line end, so a case lists the
// stages of a query in the order they are logged.
std::u16string Connecting(const std::u16string& url) {
    return u"正在连接到IP源: " + url + u" ...\r\n";
}
// Logged once the head has been read, whatever the status: a 404 gets this line too, followed by
// SourceError.
std::u16string Connected(int status) {
    return u"连接成功, IP源返回 [HTTP " + Num(status) + u"],正在接收数据 ...\r\n";
}
// Counts the body after chunk framing is removed but before the text is decoded: a chunk of hex 16
// counts as 22, and a UTF-8 mark adds 3.
std::u16string Received(long long bytes) {
    return u"接收到IP源数据 " + Num(bytes) + u" 字节.\r\n";
}
// The format appears as it was typed, with escapes such as \\r\\n still written out.
std::u16string Found(const std::u16string& address, const std::u16string& format) {
    return u"读取成功: " + address + u". 格式: " + format + u".\r\n";
}
// The server is the host as written in the URL, empty if the URL has none.
std::u16string NotConnected(const std::u16string& server, long long port) {
    return u"无法连接到 [" + server + u":" + Num(port) + u"].\r\n";
}
// Stands alone when the peer closed too early or the data broke the protocol; TimedOut follows it
// when the deadline was the cause.
const std::u16string kReceiveFailed = u"接收IP源数据失败.\r\n";
// After a failed receive or connect that the deadline ended.
std::u16string TimedOut(const std::u16string& seconds) {
    // The seconds are passed as text because a limit under a second is logged as a fraction: 500
    // ms gives 0.5.
    return u"原因: 超时, 已等待 " + seconds + u" 秒.\r\n";
}
std::u16string SourceError(int status) {
    return u"IP源返回错误 [HTTP " + Num(status) + u"], 请检查IP源地址.\r\n";
}
// Takes the place of NotFound when the status was an error, so that the user is not told to check
// a format that may be right.
const std::u16string kNotOnErrorPage = u"错误页面中没有IP地址.\r\n";
// One of these three, or TimedOut, follows NotConnected and says why.
const std::u16string kWhyNameNotFound = u"原因: 找不到该主机名 (域名解析失败).\r\n";
const std::u16string kWhyRefused = u"原因: 连接被拒绝 (该端口无服务).\r\n";
const std::u16string kWhyUnreachable = u"原因: 网络或主机不可达.\r\n";
// 200 KB is 204800 bytes: a page of exactly that size is read, one byte more ends the query with
// this line.
const std::u16string kOverflow = u"IP源返回长度溢出,最大长度为 200KB.\r\n";
// No body bytes at all, while kEmptyText means that bytes came but no text was left after
// decoding, as with a body of nothing but a UTF-16 mark.
const std::u16string kEmptyPage = u"IP源数据长度为0,无法读取.\r\n";
const std::u16string kEmptyText = u"IP源数据进行字符编码转换后长度为0,无法读取.\r\n";
std::u16string NotFound(const std::u16string& format) {
    return u"读取IP失败,请检查读取格式: " + format + u".\r\n";
}
std::u16string TooLong(const std::u16string& format) {
    return u"按照格式 [" + format + u"] 读取成功,但是读取到的内容超过512个字符,请修改读取格式.\r\n";
}
// The head is repeated in the log for an error status, after the byte count. It is passed with its
// closing blank line, and one more line feed follows.
std::u16string HeadDump(const std::string& head) {
    return u"服务器响应头:\r\n" + Wide(head) + u"\n";
}

// The request is compared whole, so the order of the fields matters as well as their values.
std::string ExpectedRequest(const std::string& path, std::uint16_t port) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nAccept: */*\r\n"
           "User-Agent: Zembra/1.04 (compatible; MSIE 8.00; Firefox 3.6; U; Windows)\r\n"
           "Connection: close\r\n\r\n";
}

// Gives neither a length nor a coding, so the close of the connection is what ends the body.
const std::string kOk = "HTTP/1.1 200 OK\r\n\r\n";
const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// The star stands for the address; the text before and after it has to be found in the page.
const std::u16string kIpFormat = u"ip=*;";

// A page of exactly size bytes that ends with the address.
std::string PaddedPage(std::size_t size) {
    // The tail is 12 bytes long, so size must be at least 12 or the unsigned subtraction wraps.
    // With the address at the very end, a page that was cut short would not yield it.
    const std::string tail = "ip=10.1.2.3;";
    return std::string(size - tail.size(), '.') + tail;
}

// The start is 24 bytes and the two closing line ends are 4, so size must be at least 28. For 1024
// the filler is 996 bytes: 24 + 996 + 4.
std::string HeadOfSize(std::size_t size) {
    const std::string start = "HTTP/1.1 200 OK\r\nX-Pad: ";
    return start + std::string(size - start.size() - 4, 'p') + "\r\n\r\n";
}

// Each byte a piece of its own.
std::vector<std::string> Bytes(const std::string& text) {
    std::vector<std::string> pieces;
    for (char c : text) {
        pieces.emplace_back(1, c);
    }
    return pieces;
}

// The pieces come by value, so the head is put before a copy. It stays one piece, and only the
// body trickles.
std::vector<std::string> WithHead(const std::string& head, std::vector<std::string> pieces) {
    pieces.insert(pieces.begin(), head);
    return pieces;
}

// Filled by position in the table, so the order of the fields matters, and a case that sets the
// path must also give the timeout before it.
struct WorkerCase {
    std::string name;
    Script script;
    std::u16string format;
    std::optional<std::u16string> address;  // nullopt: the query fails
    // The lines after the connecting line.
    std::vector<std::u16string> log;
    // Bounds the query as a whole, not the wait for one piece: bytes that come every 40 ms still
    // run out of a limit of 500. The default of a minute keeps the deadline out of cases that are
    // not about it.
    int recvTimeoutMs = 60000;
    std::string path = "/ip";
};

// The log of a case ends at the stage that fails. A head of 1025 bytes is over the limit, so not
// even the Connected line is expected, while a broken chunk leaves that line and then
// kReceiveFailed. Chunk sizes are hexadecimal: 32001 is 204801 bytes, one over the largest page.
std::vector<WorkerCase> Cases() {
    // Without a length, the page ends at the close. The same text serves as the head that is sent
    // and as the one expected in HeadDump.
    const std::string page404 = "HTTP/1.0 404 Not Found\r\nServer: scripted\r\n\r\n";
    // FF FE marks UTF-16 with the low byte first. The case with a NUL after the mark counts 2 + 2
    // + 22 = 26 bytes and ends in NotFound, whereas a page without a mark that starts with a zero
    // byte ends in kEmptyText.
    const std::string utf16Body = "\xFF\xFE" + Utf16Le(u"<b>您的IP地址是：[192.0.2.1]</b>");
    // The two fields disagree on purpose. A client that went by the length would take the framing
    // as part of the page and log 21 bytes; the case expects 11.
    const std::string bothHeads =
        "HTTP/1.1 200 OK\r\nContent-Length: 21\r\nTransfer-Encoding: chunked\r\n\r\n";
    // 21 bytes framing and all, 11 of them the page.
    const std::string bothBody = "b\r\nip=9.9.9.9;\r\n0\r\n\r\n";
    // 512 characters is the longest address accepted. With "ip=" and ";" the page is 516 bytes,
    // which is the count logged; the next one has a digit more and is refused as too long.
    const std::string long512 = "ip=" + std::string(512, '7') + ";";
    const std::string long513 = "ip=" + std::string(513, '7') + ";";
    // Reply closes the connection after its bytes, Held leaves it open. The same cut chunk thus
    // fails at once in ChunkedCutByTheClose and at the deadline in ChunkedCutByTheDeadline. A Held
    // case that succeeds shows that the client stops at the length or the last chunk and does not
    // wait for the close.
    return {
        {"PlainPageEndedByTheClose",
         Reply(kOk + kUtf8Page),
         kDefaultFormat,
         kPageAddress,
         {Connected(200), Received(static_cast<long long>(kUtf8Page.size())),
          Found(kPageAddress, kDefaultFormat)}},
        {"ChunkedWithExtensionInSegments",
         Held(Split({kChunked, "16;ext", "=1\r\n<p>ip=10.2", "0.30.40;</p>\r", "\n0\r\n", "\r\n"})),
         kIpFormat,
         u"10.20.30.40",
         {Connected(200), Received(22), Found(u"10.20.30.40", kIpFormat)}},
        // Broken coding ends the body before its last chunk: the page is not whole.
        {"ChunkSizeLineOver100Bytes",
         Reply(kChunked + "16;" + std::string(120, 'x') +
               "\r\n<p>ip=10.20.30.40;</p>\r\n0\r\n\r\n"),
         kIpFormat,
         std::nullopt,
         {Connected(200), kReceiveFailed}},
        {"NegativeChunkSize",
         Reply(kChunked + "-16\r\n<p>ip=10.20.30.40;</p>\r\n0\r\n\r\n"),
         kIpFormat,
         std::nullopt,
         {Connected(200), kReceiveFailed}},
        {"ChunkDataNotFollowedByCrLf",
         Held(Reply(kChunked + "5\r\nip=1;XX\r\n3\r\nabc\r\n0\r\n\r\n")),
         kIpFormat,
         std::nullopt,
         {Connected(200), kReceiveFailed}},
        {"ChunkedCutByTheClose",
         Reply(kChunked + "6\r\nip=1.2\r\n"),
         u"ip=*",
         std::nullopt,
         {Connected(200), kReceiveFailed}},
        {"ChunkedCutByTheDeadline",
         Held(Reply(kChunked + "6\r\nip=1.2\r\n")),
         u"ip=*",
         std::nullopt,
         {Connected(200), kReceiveFailed, TimedOut(u"0.5")},
         500},
        {"TrailerAfterTheLastChunk",
         Reply(kChunked + "b\r\nip=1.2.3.4;\r\n0\r\nX-Checked: 1\r\n\r\n"),
         kIpFormat,
         u"1.2.3.4",
         {Connected(200), Received(11), Found(u"1.2.3.4", kIpFormat)}},
        // Field names and the coding's name in any letter case.
        {"LowerCaseChunked",
         Reply("HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n"
               "6\r\nip=1.2\r\n5\r\n.3.4;\r\n0\r\n\r\n"),
         kIpFormat,
         u"1.2.3.4",
         {Connected(200), Received(11), Found(u"1.2.3.4", kIpFormat)}},
        {"BodyShorterThanItsLength",
         Reply("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nip=203.0.11;"),
         kIpFormat,
         std::nullopt,
         {Connected(200), kReceiveFailed}},
        {"LowerCaseLengthCutShort",
         Reply("HTTP/1.1 200 OK\r\ncontent-length: 100\r\n\r\nip=203.0.11;"),
         kIpFormat,
         std::nullopt,
         {Connected(200), kReceiveFailed}},
        {"ContentLengthWithoutItsSpace",
         Reply("HTTP/1.1 200 OK\r\nContent-Length:5\r\n\r\nip=1.2.3.4;"),
         kIpFormat,
         u"1.2.3.4",
         {Connected(200), Received(11), Found(u"1.2.3.4", kIpFormat)}},
        {"LowerCaseContentLength",
         Held(Reply("HTTP/1.1 200 OK\r\ncontent-length: 11\r\n\r\nip=1.2.3.4;")),
         kIpFormat,
         u"1.2.3.4",
         {Connected(200), Received(11), Found(u"1.2.3.4", kIpFormat)}},
        {"ChunkedBeatsContentLength",
         Held(Reply(bothHeads + bothBody)),
         kIpFormat,
         u"9.9.9.9",
         {Connected(200), Received(11), Found(u"9.9.9.9", kIpFormat)}},
        {"NotFoundPageStillHoldsTheAddress",
         Reply(page404 + "ip=5.6.7.8;"),
         kIpFormat,
         u"5.6.7.8",
         {Connected(404), SourceError(404), Received(11), HeadDump(page404),
          Found(u"5.6.7.8", kIpFormat)}},
        {"ErrorPageWithoutTheAddressDoesNotBlameTheFormat",
         Reply("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy"),
         kIpFormat,
         std::nullopt,
         {Connected(503), SourceError(503), Received(4),
          HeadDump("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\n"),
          kNotOnErrorPage}},
        {"NotFoundPageWithoutBody",
         Reply(page404),
         kIpFormat,
         std::nullopt,
         {Connected(404), SourceError(404), Received(0), HeadDump(page404), kEmptyPage}},
        {"HeadOf1024Bytes",
         Reply(HeadOfSize(1024) + "ip=4.4.4.4;"),
         kIpFormat,
         u"4.4.4.4",
         {Connected(200), Received(11), Found(u"4.4.4.4", kIpFormat)}},
        {"HeadOf1025Bytes",
         Reply(HeadOfSize(1025) + "ip=4.4.4.4;"),
         kIpFormat,
         std::nullopt,
         {kReceiveFailed}},
        {"PageOf204800Bytes",
         Reply(kOk + PaddedPage(204800)),
         kIpFormat,
         u"10.1.2.3",
         {Connected(200), Received(204800), Found(u"10.1.2.3", kIpFormat)}},
        {"PageOf204801Bytes",
         Reply(kOk + PaddedPage(204801)),
         kIpFormat,
         std::nullopt,
         {Connected(200), kOverflow}},
        {"ChunkedPageOver204800Bytes",
         Reply(kChunked + "32001\r\n" + PaddedPage(0x32001) + "\r\n0\r\n\r\n"),
         kIpFormat,
         std::nullopt,
         {Connected(200), kOverflow}},
        {"Utf16WithItsMark",
         Reply(kOk + utf16Body),
         kDefaultFormat,
         u"192.0.2.1",
         {Connected(200), Received(static_cast<long long>(utf16Body.size())),
          Found(u"192.0.2.1", kDefaultFormat)}},
        {"BodyOfOnlyTheUtf16Mark",
         Reply(kOk + "\xFF\xFE"),
         kDefaultFormat,
         std::nullopt,
         {Connected(200), Received(2), kEmptyText}},
        {"Utf16StartingWithANul",
         Reply(kOk + "\xFF\xFE" + std::string(2, '\0') + Utf16Le(u"ip=7.7.7.7;")),
         kIpFormat,
         std::nullopt,
         {Connected(200), Received(26), NotFound(kIpFormat)}},
        {"Utf8WithItsMark",
         Reply(kOk + "\xEF\xBB\xBF" + kUtf8Page),
         kDefaultFormat,
         kPageAddress,
         {Connected(200), Received(static_cast<long long>(kUtf8Page.size() + 3)),
          Found(kPageAddress, kDefaultFormat)}},
        {"AnsiCodePagePage",
         Reply(kOk + kCp936Page),
         kDefaultFormat,
         kPageAddress,
         {Connected(200), Received(static_cast<long long>(kCp936Page.size())),
          Found(kPageAddress, kDefaultFormat)}},
        {"PageStartingWithAZeroByte",
         Reply(kOk + std::string(1, '\0') + "ip=1;"),
         kIpFormat,
         std::nullopt,
         {Connected(200), Received(6), kEmptyText}},
        {"BareAddressForTheStarFormat",
         Reply(kOk + "203.0.113.5"),
         u"*",
         u"203.0.113.5",
         {Connected(200), Received(11), Found(u"203.0.113.5", u"*")}},
        {"TypedEscapesMatchLineEnds",
         Reply(kOk + "IP:\r\n1.2.3.4\r\nend"),
         u"IP:\\r\\n*\\r\\n",
         u"1.2.3.4",
         {Connected(200), Received(17), Found(u"1.2.3.4", u"IP:\\r\\n*\\r\\n")}},
        {"TabEscape",
         Reply(kOk + "ip\t8.8.8.8\tx"),
         u"ip\\t*\\t",
         u"8.8.8.8",
         {Connected(200), Received(12), Found(u"8.8.8.8", u"ip\\t*\\t")}},
        {"FormatNotInThePage",
         Reply(kOk + kUtf8Page),
         u"addr=*;",
         std::nullopt,
         {Connected(200), Received(static_cast<long long>(kUtf8Page.size())),
          NotFound(u"addr=*;")}},
        {"AddressOf512Characters",
         Reply(kOk + long512),
         kIpFormat,
         Wide(std::string(512, '7')),
         {Connected(200), Received(516), Found(Wide(std::string(512, '7')), kIpFormat)}},
        {"AddressOf513Characters",
         Reply(kOk + long513),
         kIpFormat,
         std::nullopt,
         {Connected(200), Received(517), TooLong(kIpFormat)}},
        {"EmptyBody",
         Reply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
         kIpFormat,
         std::nullopt,
         {Connected(200), Received(0), kEmptyPage}},
        {"StallBeforeTheHead",
         Held(Reply("")),
         kIpFormat,
         std::nullopt,
         {kReceiveFailed, TimedOut(u"0.3")},
         300},
        {"StallInsideTheHead",
         Held(Reply("HTTP/1.1 200 OK\r\n")),
         kIpFormat,
         std::nullopt,
         {kReceiveFailed, TimedOut(u"0.3")},
         300},
        // Without a length only the close ends the page: at the deadline it is not whole.
        {"StallAfterTheAddress",
         Held(Split({kOk, "ip=7.7.7.7;", "more"})),
         kIpFormat,
         std::nullopt,
         {Connected(200), kReceiveFailed, TimedOut(u"0.5")},
         500},
        // One byte every 40 ms would take seconds: the deadline ends the query first.
        {"TricklingHead",
         Split(Bytes("HTTP/1.1 200 OK\r\nServer: slow\r\n\r\nip=1;"), 40),
         kIpFormat,
         std::nullopt,
         {kReceiveFailed, TimedOut(u"0.5")},
         500},
        {"TricklingBody",
         Split(WithHead(kOk, Bytes("ip=1.2.3.4;" + std::string(10, ' '))), 40),
         kIpFormat,
         std::nullopt,
         {Connected(200), kReceiveFailed, TimedOut(u"0.5")},
         500},
        {"ClosedBeforeTheHead", Reply(""), kIpFormat, std::nullopt, {kReceiveFailed}},
        {"ObjectWithQuery",
         Reply(kOk + "ip=1;"),
         kIpFormat,
         u"1",
         {Connected(200), Received(5), Found(u"1", kIpFormat)},
         60000,
         "/cgi/ip?fmt=txt&x=1"},
    };
}

// gtest finds this by the argument's type, so it has to stay in the namespace of WorkerCase.
// Without it a failure would print the raw bytes of the case.
void PrintTo(const WorkerCase& c, std::ostream* os) {
    *os << c.name;
}

class IpQueryWorkerTest : public testing::TestWithParam<WorkerCase> {};

TEST_P(IpQueryWorkerTest, LogsEachStageAndReportsOnce) {
    const WorkerCase& c = GetParam();
    // The server comes first because its port is part of the URL.
    ScriptedServer server(c.script);
    QueryHarness harness;
    const std::u16string url = LoopbackUrl(server.port(), Wide(c.path));
    const QueryResult result = harness.Run(url, c.format, c.recvTimeoutMs);

    EXPECT_EQ(server.Received(), ExpectedRequest(c.path, server.port()));
    // The connecting line is added here, not in the table, since its URL holds a port known only
    // at run time.
    std::vector<std::u16string> expected = {Connecting(url)};
    expected.insert(expected.end(), c.log.begin(), c.log.end());
    EXPECT_EQ(LogCapture::Get().Lines(), expected);
    EXPECT_TRUE(LogCapture::Get().StampsWellFormed());

    // Success or failure, a query reports exactly once. The tag is the one the harness uses when
    // the test passes none.
    EXPECT_EQ(result.messages, 1);
    EXPECT_EQ(result.msg, kScheduledCheck);
    if (c.address) {
        EXPECT_EQ(result.wParam, 0u);
        EXPECT_TRUE(result.hasAddress);
        EXPECT_EQ(result.address, *c.address);
    } else {
        EXPECT_EQ(result.wParam, 1u);
        EXPECT_FALSE(result.hasAddress);
        // Here any reason will do; TheResultCarriesTheReasonAndItsDetail checks which one.
        EXPECT_NE(result.reason, QueryReason::None);
    }
    EXPECT_TRUE(result.descriptorsBack) << "a socket was left open";
}

// The case's name becomes part of the test's name, so it must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, IpQueryWorkerTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<WorkerCase>& param) {
                             return param.param.name;
                         });

TEST(IpQueryFailureTest, UnreachableSourcesFailWithTheConnectMessage) {
    const std::uint16_t refused = RefusingPort();
    // A label of more than 63 characters cannot be resolved and is never asked of DNS.
    const std::u16string unknown = Wide(std::string(64, 'x')) + u".invalid";
    struct Case {
        std::u16string url;
        std::u16string line;
        std::u16string why;  // the line after it
    };
    // A URL without a path or a host still reaches the connect stage, with port 80 when none is
    // given. 99999 is above 65535, the highest port, and is logged as 0, not cut to its low 16
    // bits, which would be 34463.
    const Case cases[] = {
        {LoopbackUrl(refused, u"/ip"), NotConnected(u"127.0.0.1", refused), kWhyRefused},
        {u"http://" + unknown + u"/ip", NotConnected(unknown, 80), kWhyNameNotFound},
        {u"http://" + unknown, NotConnected(unknown, 80), kWhyNameNotFound},
        {u"http://127.0.0.1:99999/ip", NotConnected(u"127.0.0.1", 0), kWhyRefused},
        {u"http:///ip", NotConnected(u"", 80), kWhyNameNotFound},
    };
    // One harness serves all the rows, so a failed query must leave nothing behind that changes
    // the next one's log or result.
    QueryHarness harness;
    for (const Case& c : cases) {
        const QueryResult result = harness.Run(c.url, kIpFormat);
        EXPECT_EQ(LogCapture::Get().Lines(),
                  (std::vector<std::u16string>{Connecting(c.url), c.line, c.why}));
        EXPECT_EQ(result.messages, 1);
        EXPECT_EQ(result.wParam, 1u);
        EXPECT_FALSE(result.hasAddress);
        EXPECT_TRUE(result.descriptorsBack);
    }
}

// A server that never answers the connect holds the query no longer than its deadline.
TEST(IpQueryFailureTest, UnansweredConnectEndsAtTheDeadline) {
    UnansweredPort silent;
    // With port 0 the connect would fail for another reason and the deadline would not be tested.
    ASSERT_NE(silent.port(), 0);
    QueryHarness harness;
    const std::u16string url = LoopbackUrl(silent.port(), u"/ip");
    const QueryResult result = harness.Run(url, kIpFormat, 300);
    EXPECT_EQ(LogCapture::Get().Lines(),
              (std::vector<std::u16string>{
                  Connecting(url), NotConnected(u"127.0.0.1", silent.port()), TimedOut(u"0.3")}));
    EXPECT_EQ(result.messages, 1);
    EXPECT_EQ(result.wParam, 1u);
    EXPECT_TRUE(result.descriptorsBack);
}

// In a network of the test's own (loopback only, a name server that never answers): an
// address without a route is unreachable, and a lookup never answered ends at the deadline.
TEST(IpQueryFailureTest, UnreachableNetworkAndUnansweredLookupSayWhich) {
    // The lambda answers by its return value and not by gtest checks: 0 if both logs match, 1 at
    // the first that does not. A negative status means that the network could not be made, and the
    // test is skipped.
    const int status = RunInOwnNetwork(OwnNetwork{"127.0.0.1 localhost\n"}, [] {
        struct Case {
            std::u16string url;
            std::u16string server;
            std::u16string why;
        };
        const Case cases[] = {
            {u"http://192.0.2.1/ip", u"192.0.2.1", kWhyUnreachable},
            {u"http://unanswered.test/ip", u"unanswered.test", TimedOut(u"0.7")},
        };
        QueryHarness harness;
        for (const Case& c : cases) {
            // The first row fails at once for lack of a route. The second uses up the 700 ms,
            // which its last line gives as 0.7.
            harness.Run(c.url, kIpFormat, 700);
            const std::vector<std::u16string> expected = {Connecting(c.url),
                                                          NotConnected(c.server, 80), c.why};
            if (LogCapture::Get().Lines() != expected) {
                for (const auto& line : LogCapture::Get().Lines()) {
                    // The lines that were really logged go to stderr, because the status alone
                    // would not show what differed.
                    std::fprintf(stderr, "%s", Utf8(line).c_str());
                }
                return 1;
            }
        }
        return 0;
    });
    if (status < 0) {
        GTEST_SKIP() << "no network namespace of our own could be made";
    }
    EXPECT_EQ(status, 0);
}

// With no descriptor left for the process, the socket cannot be created.
TEST(IpQueryFailureTest, NoSocketFailsBeforeConnecting) {
#ifdef __SANITIZE_ADDRESS__
    // UBSan's type checks of the logger's calls need a descriptor of their own.
    GTEST_SKIP() << "runs in the debug and thread sanitizer builds";
#endif
    // Created before the limit drops, so that what it opens for itself can still be opened.
    QueryHarness harness;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // dup returns the lowest free descriptor, so each number below it is in use. The copy is
    // closed at once, as only its number is wanted.
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit none = saved;
    // The limit is one more than the highest number allowed: with 5 as the lowest free one, 0 to 4
    // are in use and 5 is refused. Only the soft limit changes, so it can be raised again without
    // privileges.
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const QueryResult result = harness.Run(u"http://127.0.0.1:1/ip", kIpFormat);
    // Restored before the checks, since reporting a failure or running the next test may need a
    // descriptor.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    // There is no connecting line, because the socket is created before that line is logged.
    EXPECT_EQ(LogCapture::Get().Lines(),
              (std::vector<std::u16string>{u"创建套接字失败,无法获取IP地址.\r\n"}));
    EXPECT_EQ(result.messages, 1);
    EXPECT_EQ(result.wParam, 1u);
    EXPECT_FALSE(result.hasAddress);
}

// The result hands back its job's tag, and why no address was found, as a value.
TEST(IpQueryResultTest, TheResultCarriesTheReasonAndItsDetail) {
    struct Case {
        std::string page;
        std::u16string format;
        QueryReason reason;
        std::u16string detail;
        std::u16string address;
    };
    // The detail is the format when the page was read but the format did not fit or matched too
    // much. For success and for an empty page it is empty.
    const Case cases[] = {
        {kOk + "ip=3.3.3.3;", kIpFormat, QueryReason::None, u"", u"3.3.3.3"},
        {kOk, kIpFormat, QueryReason::EmptyPage, u"", u""},
        {kOk + "no address here", kIpFormat, QueryReason::NotFound, kIpFormat, u""},
        {kOk + "ip=" + std::string(600, '1') + ";", kIpFormat, QueryReason::TooLong, kIpFormat,
         u""},
    };
    for (const Case& c : cases) {
        ScriptedServer server(Reply(c.page));
        QueryHarness harness;
        // Passes a tag other than the default, so the check on msg shows that the job's own tag
        // comes back.
        const QueryResult result =
            harness.Run(LoopbackUrl(server.port(), u"/"), c.format, 60000, kSourceTest);
        EXPECT_EQ(result.messages, 1);
        EXPECT_EQ(result.msg, kSourceTest);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.detail, c.detail);
        EXPECT_EQ(result.address, c.address);
    }
    QueryHarness harness;
    const QueryResult refused = harness.Run(LoopbackUrl(RefusingPort(), u"/"), kIpFormat);
    // A source that could not be reached has a reason too, though the log line is what tells
    // refused from unresolved or timed out.
    EXPECT_EQ(refused.reason, QueryReason::NoPage);
}

// Queries run side by side on their own threads, each with its own job and result.
TEST(IpQueryMessageTest, OverlappingQueriesEachReportTheirOwnResult) {
    // The 300 ms between head and body make this query finish last although it is listed first.
    ScriptedServer slow(Split({kOk, "ip=1.1.1.1;"}, 300));
    ScriptedServer quick(Reply(kOk + "ip=2.2.2.2;"));
    QueryHarness harness;
    const auto results = harness.RunTogether({{LoopbackUrl(slow.port(), u"/"), kIpFormat},
                                              {LoopbackUrl(quick.port(), u"/"), kIpFormat}});
    ASSERT_EQ(results.size(), 2u);
    // The results stand in the order they arrived, not the order of the jobs, so the quick one
    // comes first.
    EXPECT_EQ(results[0], u"2.2.2.2");
    EXPECT_EQ(results[1], u"1.1.1.1");
    const auto lines = LogCapture::Get().Lines();
    // Four lines for each query: connecting, connected, received, found. The two may interleave in
    // any way, so just their number is checked.
    EXPECT_EQ(lines.size(), 8u);
}

}  // namespace
