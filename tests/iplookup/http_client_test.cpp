#include "iplookup/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/socket.h"
#include "support/scripted_server.h"

namespace {

// 26 bytes, so the chunk-size lines written as 1a (0x1a = 26) fit this text exactly.
const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyz";
// Ends with the head's empty line, so whatever a test appends starts with a chunk-size line.
const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// The deadline bounds every test: a decoder that misses the end fails instead of hanging.
bool Open(HttpClient& client, std::uint16_t port, int deadlineMs = 5000) {
    client.deadline = plat::DeadlineIn(deadlineMs);
    if (!client.connect("127.0.0.1", port)) {
        return false;
    }
    client.buildRequest("/ip", "127.0.0.1", nullptr);
    return client.sendRequest();
}

// The outcome of reading one body to its end. The single results are kept beside the joined bytes
// so that a test can check how the body was handed out, for example {3, 2, 0} for five bytes in
// two blocks.
struct Body {
    std::string bytes;
    std::vector<int> results;  // every receiveBody result, the last one 0 or less
    // Taken from the client after the last call. It separates a body that reached its proper end
    // from one that broke off, which a result of 0 alone does not tell.
    bool complete = false;
};

// Collects the body by calling receiveBody until it returns 0 or less. The head must have been
// received first.
Body ReadBody(HttpClient& client) {
    Body body;
    // receiveBody is given no buffer size, so the block must hold kBodyBlock bytes.
    std::vector<char> block(HttpClient::kBodyBlock);
    // The bound ends the loop even if the client kept returning positive counts; the last result
    // is then above 0, which the tests that check it report.
    for (int i = 0; i < 1000; ++i) {
        const int n = client.receiveBody(block.data());
        // Stored before the test for the end, so the final 0 or error is in the list too and
        // results.back() is valid for the callers.
        body.results.push_back(n);
        if (n <= 0) {
            break;
        }
        body.bytes.append(block.data(), static_cast<std::size_t>(n));
    }
    body.complete = client.bodyComplete;
    return body;
}

// Serves head + the body pieces (each its own segment) and holds the connection open,
// so the body only ends where the client itself sees its end.
Body FetchHeld(const std::string& head, const std::vector<std::string>& pieces,
               bool* clientClosedFirst = nullptr) {
    std::vector<std::string> all = {head};
    all.insert(all.end(), pieces.begin(), pieces.end());
    // The 30 ms between pieces give the client time to take one piece before the next is sent, so
    // the decoder meets the cut where the test put it.
    ScriptedServer server(Held(Split(all, 30)));
    HttpClient client;
    EXPECT_TRUE(Open(client, server.port()));
    EXPECT_TRUE(client.receiveHead());
    Body body = ReadBody(client);
    // Checked before reset(), so it shows that reaching the end of the body dropped the connection
    // by itself.
    EXPECT_FALSE(client.connected);
    client.reset();
    // Asked for by the tests that must prove the client hung up while the server was still holding
    // the line.
    if (clientClosedFirst != nullptr) {
        *clientClosedFirst = server.ClientClosedFirst();
    }
    return body;
}

// Serves the response and closes.
Body FetchClosed(const std::string& response) {
    // With the server closing, the bytes end in any case, so what tells a whole body from a cut
    // one here is complete, not the fact that reading stopped.
    ScriptedServer server(Reply(response));
    HttpClient client;
    EXPECT_TRUE(Open(client, server.port()));
    EXPECT_TRUE(client.receiveHead());
    return ReadBody(client);
}

TEST(HttpClientTest, SendsExactlyTheDesignedRequest) {
    ScriptedServer server(Reply("HTTP/1.1 200 OK\r\n\r\n"));
    HttpClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
    EXPECT_TRUE(client.connected);
    client.buildRequest("/ip.php?a=1&b=%20", "127.0.0.1", nullptr);
    ASSERT_TRUE(client.sendRequest());
    EXPECT_EQ(server.Received(),
              "GET /ip.php?a=1&b=%20 HTTP/1.1\r\n"
              "Host: 127.0.0.1:" +
                  std::to_string(server.port()) +
                  "\r\n"
                  "Accept: */*\r\n"
                  "User-Agent: Zembra/1.04 (compatible; MSIE 8.00; Firefox 3.6; U; Windows)\r\n"
                  "Connection: close\r\n"
                  "\r\n");
}

// No socket is needed, since buildRequest works from the client's fields. A new client's port
// equals its default port, so the first Host line has no port.
TEST(HttpClientTest, HostLineCarriesThePortOnlyWhenItIsNot80) {
    HttpClient client;
    std::int32_t size = 0;
    const std::string expected =
        "GET / HTTP/1.1\r\nHost: ip.example.net\r\nAccept: */*\r\n"
        "User-Agent: Zembra/1.04 (compatible; MSIE 8.00; Firefox 3.6; U; Windows)\r\n"
        "Connection: close\r\n\r\n";
    const char* request = client.buildRequest("/", "ip.example.net", &size);
    // The string is built from the reported size, not up to a terminator, so a wrong size fails
    // here as well as a wrong byte.
    EXPECT_EQ(std::string(request, static_cast<std::size_t>(size)), expected);
    // Built again, the request is not doubled.
    client.port = 8080;
    request = client.buildRequest("/", "ip.example.net", &size);
    std::string with = expected;
    // Replacing zero characters inserts: the first "net" is the end of the host name, so "Host:
    // ip.example.net" becomes "Host: ip.example.net:8080" and the rest of the request stays the
    // same.
    with.replace(with.find("net") + 3, 0, ":8080");
    EXPECT_EQ(std::string(request, static_cast<std::size_t>(size)), with);
}

// Over TLS the scheme's port is 443: that one is left out, 80 is not.
TEST(HttpClientTest, OverTlsTheHostLineLeavesOut443) {
    HttpClient client;
    // Changing defaultPort is enough to move the rule; no TLS session takes part in building the
    // request.
    client.defaultPort = 443;
    std::int32_t size = 0;
    // Both expected strings include the line's CR LF, so a ":443" added after the host would break
    // the match instead of slipping through as a longer line.
    for (const auto& [port, host] : {std::pair{443, "Host: ip.example.net\r\n"},
                                     std::pair{80, "Host: ip.example.net:80\r\n"}}) {
        client.port = port;
        const char* bytes = client.buildRequest("/", "ip.example.net", &size);
        const std::string request(bytes, static_cast<std::size_t>(size));
        EXPECT_NE(request.find(host), std::string::npos) << request;
    }
}

TEST(HttpClientTest, ConnectFailsForRefusedUnknownAndPortlessTargets) {
    struct Target {
        const char* host;
        std::uint16_t port;
    };
    // A label of more than 63 characters cannot be resolved and is never asked of DNS.
    const std::string unknown = std::string(64, 'x') + ".invalid";
    const Target targets[] = {{"127.0.0.1", RefusingPort()},
                              {unknown.c_str(), 80},
                              {"", 80},
                              {"127.0.0.1", 0},
                              {nullptr, 80}};
    for (const Target& t : targets) {
        HttpClient client;
        EXPECT_FALSE(client.connect(t.host, t.port)) << (t.host ? t.host : "null") << ":" << t.port;
        EXPECT_FALSE(client.connected);
    }
    HttpClient idle;
    char block[HttpClient::kBodyBlock];
    EXPECT_FALSE(idle.receiveHead());
    EXPECT_EQ(idle.receiveBody(block), 0);
    EXPECT_EQ(idle.statusCode(), -1);
    char value[256] = {};
    EXPECT_EQ(idle.headerValue("Server", value), -3);
    EXPECT_FALSE(idle.closeSocket());
}

TEST(HttpClientTest, StatusCodeIsTheThreeCharactersAfterTheVersion) {
    struct Case {
        std::string head;
        int status;
    };
    // The three characters are read as a number with leading blanks and a sign allowed: " 99"
    // gives 99 and "-12" gives -12. Text without digits gives 0.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 200}, {"HTTP/1.0 404 Not Found\r\nServer: x\r\n\r\n", 404},
        {"HTTP/1.1 2\r\n\r\n", 2},  // a head shorter than 12 bytes
        {"HTTP/1.\r\n\r\n", 0},     // no digits there at all
        {"HTTP/1.1  99 Odd\r\n\r\n", 99}, {"HTTP/1.1 -12\r\n\r\n", -12},
    };
    for (const Case& c : cases) {
        ScriptedServer server(Reply(c.head));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port()));
        // The request has gone out but no head was read yet. The -1 keeps this state apart from 0,
        // which stands for a head without digits in that place.
        EXPECT_EQ(client.statusCode(), -1);
        ASSERT_TRUE(client.receiveHead()) << c.head;
        EXPECT_EQ(client.statusCode(), c.status) << c.head;
        // The head is kept byte for byte, its closing empty line included, and is compared by
        // length.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(client.head.data.get()),
                              static_cast<std::size_t>(client.head.length)),
                  c.head);
    }
}

TEST(HttpClientTest, HeaderLookupIgnoresLetterCaseAndNeedsTheSpace) {
    // One byte more than the longest value headerValue returns; X-Max, with 255, sits exactly on
    // the limit.
    const std::string longValue(256, 'v');
    const std::string head =
        "HTTP/1.1 200 OK\r\n"
        "Content-Type: text/html\r\n"
        "X-Empty: \r\n"
        "content-length: 5\r\n"
        "Content-Length:7\r\n"
        "X-Long: " +
        longValue +
        "\r\n"
        "X-Max: " +
        std::string(255, 'm') +
        "\r\n"
        "Server: a: b \r\n"
        "\r\n";
    ScriptedServer server(Reply(head));
    HttpClient client;
    ASSERT_TRUE(Open(client, server.port()));
    ASSERT_TRUE(client.receiveHead());
    // Taken from the lower-case line. "Content-Length:7" lacks the space after its colon and is
    // passed over, so the 7 does not replace the 5.
    EXPECT_EQ(client.contentLength, 5);
    EXPECT_FALSE(client.chunked);

    // result is the value's length when the field is found, and negative otherwise; a value that
    // is too long gives the same -1 as a missing field and leaves the buffer empty.
    struct Lookup {
        std::string name;
        int result;
        std::string value;
    };
    const Lookup lookups[] = {
        {"Content-Type", 9, "text/html"},
        {"X-Empty", 0, ""},
        {"content-length", 1, "5"},
        // The first line of that name in any case; the one without the space after the
        // colon is never found.
        {"Content-Length", 1, "5"},
        {"Content-type", 9, "text/html"},
        {"CONTENT-TYPE", 9, "text/html"},
        {"Content-Typ", -1, ""},
        {"X-Long", -1, ""},  // a value of more than 255 bytes
        {"X-Max", 255, std::string(255, 'm')},
        {"Server", 5, "a: b "},       // not trimmed
        {"HTTP/1.1 200 OK", -1, ""},  // only lines after the status line are fields
        {"Missing", -1, ""},
        {std::string(255, 'n'), -1, ""},
        {std::string(256, 'n'), -2, ""},
    };
    for (const Lookup& l : lookups) {
        // Zeroed for each lookup, so a failed one reads as an empty string and no earlier value
        // shows through. headerValue is given no size, so the buffer must hold its longest value
        // of 255 bytes and the terminator.
        char value[300] = {};
        EXPECT_EQ(client.headerValue(l.name.c_str(), value), l.result) << l.name;
        EXPECT_EQ(std::string(value), l.value) << l.name;
    }
}

// Builds a head of exactly size bytes. The start takes 24 and the closing CR LF CR LF takes 4, so
// 1024 leaves 996 bytes of padding. A size below 28 would wrap the unsigned subtraction.
std::string HeadOfSize(std::size_t size) {
    const std::string start = "HTTP/1.1 200 OK\r\nX-Pad: ";
    return start + std::string(size - start.size() - 4, 'p') + "\r\n\r\n";
}

// The head is taken up to its empty line and not one byte further, wherever the segments
// cut it: inside the empty line, right after it, or with the body in the same segment.
TEST(HttpClientTest, HeadEndsAtItsEmptyLineWhereverTheSegmentsCutIt) {
    const std::string head = "HTTP/1.1 200 OK\r\nX-A: 1\r\n\r\n";
    // The body carries an empty line of its own, so a client that searched past the first one
    // would take body bytes into the head and fail the comparison.
    const std::string response = head + "body\r\n\r\n";
    // The head is 27 bytes and the response 35, so the cut runs from 1 to 34: both pieces are
    // never empty, and cut 27 falls exactly between head and body.
    for (std::size_t cut = 1; cut < response.size(); ++cut) {
        Script script = Split({response.substr(0, cut), response.substr(cut)}, 20);
        ScriptedServer server(std::move(script));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port()));
        ASSERT_TRUE(client.receiveHead()) << "cut at " << cut;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(client.head.data.get()),
                              static_cast<std::size_t>(client.head.length)),
                  head)
            << "cut at " << cut;
        // Shows that body bytes which came in the same segment as the end of the head are still
        // there to be read.
        EXPECT_EQ(ReadBody(client).bytes, "body\r\n\r\n") << "cut at " << cut;
    }
}

// The limit counts the whole head with its closing empty line; the two blocks stand on either side
// of it.
TEST(HttpClientTest, HeadOf1024BytesIsAcceptedAndOf1025IsNot) {
    {
        ScriptedServer server(Reply(HeadOfSize(1024) + "body"));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port()));
        ASSERT_TRUE(client.receiveHead());
        EXPECT_EQ(client.head.length, 1024);
        // No body byte was taken with the head.
        EXPECT_EQ(ReadBody(client).bytes, "body");
    }
    {
        ScriptedServer server(Reply(HeadOfSize(1025) + "body"));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port()));
        EXPECT_FALSE(client.receiveHead());
        // The status line did arrive, but a head that is refused counts as no head, so statusCode
        // stays at -1.
        EXPECT_FALSE(client.headComplete);
        EXPECT_EQ(client.statusCode(), -1);
    }
}

TEST(HttpClientTest, HeadCutOffByTheServerOrTheTimeOutFails) {
    {
        ScriptedServer server(Reply("HTTP/1.1 200 OK\r\nServer: x\r\n"));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port()));
        EXPECT_FALSE(client.receiveHead());
    }
    {
        ScriptedServer server(Held(Reply("HTTP/1.1 200 OK\r\n")));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port(), 200));
        EXPECT_FALSE(client.receiveHead());
        // A failed receive closes the socket at once.
        EXPECT_FALSE(client.connected);
        EXPECT_FALSE(client.closeSocket());  // nothing is left to close
        EXPECT_TRUE(server.ClientClosedFirst());
    }
}

// The chunked body of the design's example: a size line with an extension, 26 bytes, and
// the last chunk; cut in two at every position, so each state of the decoder meets the
// end of a block.
TEST(HttpClientChunkedTest, DecodesTheBodyWhereverTheSegmentsSplitIt) {
    // The body is 48 bytes long, which makes 47 cuts. They fall inside the hexadecimal size, the
    // extension, the data, both kinds of CR LF and the last chunk.
    const std::string body = "1a;name=value\r\n" + kAlphabet + "\r\n0\r\n\r\n";
    for (std::size_t cut = 1; cut < body.size(); ++cut) {
        bool clientClosed = false;
        const Body got =
            FetchHeld(kChunkedHead, {body.substr(0, cut), body.substr(cut)}, &clientClosed);
        EXPECT_EQ(got.bytes, kAlphabet) << "cut at " << cut;
        EXPECT_TRUE(got.complete) << "cut at " << cut;
        EXPECT_LE(got.results.back(), 0);
        EXPECT_TRUE(clientClosed) << "the last chunk ends the body, cut at " << cut;
    }
}

TEST(HttpClientChunkedTest, ChunksLargerThanABlockAndManySmallOnes) {
    std::string expected;
    std::string wire;
    // Adds one chunk to the wire form and its data to the expected text, so the two cannot drift
    // apart. Sizes are written in upper-case hexadecimal: 15000 becomes "3A98".
    auto chunk = [&](std::size_t size, char fill) {
        char line[16];
        std::snprintf(line, sizeof line, "%zX\r\n", size);
        wire += line + std::string(size, fill) + "\r\n";
        expected += std::string(size, fill);
    };
    chunk(15000, 'a');
    for (int i = 0; i < 300; ++i) {
        // The fill runs through the ten digits, so a lost, doubled or swapped one-byte chunk
        // changes the text and not just its length.
        chunk(1, static_cast<char>('0' + i % 10));
    }
    chunk(7, 'b');
    chunk(12000, 'c');
    wire += "0\r\n\r\n";
    // Sent in pieces that do not line up with the chunks.
    std::vector<std::string> pieces;
    // The 28833 bytes go out in four pieces. substr shortens the last one to the 5502 bytes that
    // are left.
    for (std::size_t at = 0; at < wire.size(); at += 7777) {
        pieces.push_back(wire.substr(at, 7777));
    }
    const Body got = FetchHeld(kChunkedHead, pieces);
    EXPECT_EQ(got.bytes.size(), expected.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of 27307 bytes.
    EXPECT_TRUE(got.bytes == expected);
    // The last entry is the result that ended the body, so it is left out.
    for (std::size_t i = 0; i + 1 < got.results.size(); ++i) {
        EXPECT_LE(got.results[i], HttpClient::kBodyBlock);
    }
}

TEST(HttpClientChunkedTest, BrokenOrEndedCodingEndsTheBody) {
    struct Case {
        const char* name;
        std::string wire;
        std::string body;  // what came before the break
        bool complete;     // the last chunk came before it
    };
    const Case cases[] = {
        {"size line of 100 bytes",
         "1a;" + std::string(95, 'x') + "\r\n" + kAlphabet + "\r\n0\r\n\r\n", kAlphabet, true},
        {"size line over 100 bytes",
         "1a;" + std::string(96, 'x') + "\r\n" + kAlphabet + "\r\n0\r\n\r\n", "", false},
        {"negative size", "-1a\r\n" + kAlphabet + "\r\n0\r\n\r\n", "", false},
        {"size overflows", "80000000\r\n" + kAlphabet + "\r\n0\r\n\r\n", "", false},
        {"size of the largest number", "7fffffff\r\n" + kAlphabet + "\r\n0\r\n\r\n", "", false},
        {"data not followed by CR LF", "5\r\nhelloXX\r\n5\r\nworld\r\n0\r\n\r\n", "hello", false},
        {"CR without LF", "5\r\nhello\rX5\r\nworld\r\n0\r\n\r\n", "hello", false},
        {"second chunk broken", "5\r\nhello\r\n5\r\nworldXX0\r\n\r\n", "helloworld", false},
        {"trailer after the last chunk", "5\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n", "hello", true},
        {"bytes after the last chunk", "5\r\nhello\r\n0\r\n\r\n5\r\nworld\r\n0\r\n\r\n", "hello",
         true},
        // A size line is hexadecimal digits and nothing else but extensions: read as 0, a
        // line without a digit would end the body early, its rest taken as whole.
        {"size with 0x", "0x1A\r\n" + kAlphabet + "\r\n0\r\n\r\n", "", false},
        {"size after white space", " 1A\r\n" + kAlphabet + "\r\n0\r\n\r\n", "", false},
        {"size with a sign", "+1A\r\n" + kAlphabet + "\r\n0\r\n\r\n", "", false},
        {"size line without a digit", "8\r\n81.2.3.4\r\nzz\r\n1\r\n5\r\n0\r\n\r\n", "81.2.3.4",
         false},
        {"empty size line", "8\r\n81.2.3.4\r\n\r\n1\r\n5\r\n0\r\n\r\n", "81.2.3.4", false},
        {"only an extension", "8\r\n81.2.3.4\r\n;x\r\n1\r\n5\r\n0\r\n\r\n", "81.2.3.4", false},
        {"digits then other text", "1Ag\r\n" + kAlphabet + "\r\n0\r\n\r\n", "", false},
        {"leading zeros and a bare LF", "001a\n" + kAlphabet + "\r\n0\r\n\r\n", kAlphabet, true},
        {"upper-case hexadecimal with extension", "1A ; x=\"y\"\r\n" + kAlphabet + "\r\n0\r\n\r\n",
         kAlphabet, true},
    };
    for (const Case& c : cases) {
        bool clientClosed = false;
        const Body got = FetchHeld(kChunkedHead, {c.wire}, &clientClosed);
        EXPECT_EQ(got.bytes, c.body) << c.name;
        EXPECT_EQ(got.complete, c.complete) << c.name;
        EXPECT_LE(got.results.back(), 0) << c.name;
        EXPECT_TRUE(clientClosed) << c.name;
    }
}

TEST(HttpClientChunkedTest, AnEndBeforeTheLastChunkLeavesTheBodyIncomplete) {
    // The body stops before its first chunk, after a whole chunk, inside a chunk's data, and after
    // the 0 of the last chunk. That 0 does not count yet, because its size line has no CR LF.
    const std::string cut[] = {"", "5\r\nhello\r\n", "5\r\nhel", "5\r\nhello\r\n0"};
    for (const std::string& wire : cut) {
        // The server closes...
        const Body closed = FetchClosed(kChunkedHead + wire);
        EXPECT_FALSE(closed.complete) << wire;
        EXPECT_LE(closed.results.back(), 0) << wire;
        // ...or holds the line until the deadline.
        ScriptedServer server(Held(Reply(kChunkedHead + wire)));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port(), 300));
        ASSERT_TRUE(client.receiveHead());
        const Body timedOut = ReadBody(client);
        EXPECT_FALSE(timedOut.complete) << wire;
        // Running into the deadline is reported as an error, not as the 0 of an ordinary end.
        EXPECT_EQ(timedOut.results.back(), plat::kSocketError) << wire;
    }
}

TEST(HttpClientChunkedTest, TheCodingIsChunkedInAnyLetterCase) {
    const std::string wire = "5\r\nhello\r\n0\r\n\r\n";
    for (const char* field : {"Transfer-Encoding: Chunked", "transfer-encoding: chunked",
                              "TRANSFER-ENCODING: CHUNKED"}) {
        const Body got =
            FetchClosed("HTTP/1.1 200 OK\r\n" + std::string(field) + "\r\n\r\n" + wire);
        EXPECT_EQ(got.bytes, "hello") << field;
        EXPECT_TRUE(got.complete) << field;
    }
    // The value is the whole rest of the line, and the field needs its space.
    for (const char* field : {"Transfer-Encoding: chunked ", "Transfer-Encoding:chunked"}) {
        const Body got =
            FetchClosed("HTTP/1.1 200 OK\r\n" + std::string(field) + "\r\n\r\n" + wire);
        EXPECT_EQ(got.bytes, wire) << field;
        EXPECT_EQ(got.results.back(), 0) << field;
    }
}

// Framed both ways, the transfer coding decides, in either order of the fields and
// whatever the length says: the chunk framing never becomes page text.
TEST(HttpClientChunkedTest, TheTransferCodingWinsOverContentLength) {
    const std::string wire = "5\r\nhello\r\n0\r\n\r\n";
    const std::string te = "Transfer-Encoding: chunked\r\n";
    for (const std::string& length :
         {std::to_string(wire.size()), std::string("3"), std::string("+13"), std::string("100")}) {
        const std::string cl = "Content-Length: " + length + "\r\n";
        for (const std::string& fields : {te + cl, cl + te}) {
            bool clientClosed = false;
            const Body got =
                FetchHeld("HTTP/1.1 200 OK\r\n" + fields + "\r\n", {wire}, &clientClosed);
            EXPECT_EQ(got.bytes, "hello") << fields;
            EXPECT_TRUE(got.complete) << fields;
            EXPECT_TRUE(clientClosed) << fields;
        }
    }
    // Another coding than chunked is read to the close, its length not looked at.
    const Body gzip = FetchClosed(
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\n" + wire);
    EXPECT_EQ(gzip.bytes, wire);
    EXPECT_TRUE(gzip.complete);
}

TEST(HttpClientPlainTest, ContentLengthEndsTheBodyWithoutWaitingForTheServer) {
    bool clientClosed = false;
    // Bytes beyond the length are no part of the body, in the same block or in a later one.
    const Body got =
        FetchHeld("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n", {"abcdef"}, &clientClosed);
    EXPECT_EQ(got.bytes, "abc");
    // All six bytes come in one segment. The first call hands out the three that belong to the
    // body, and the next returns 0 although the server is still connected.
    EXPECT_EQ(got.results, (std::vector<int>{3, 0}));
    EXPECT_TRUE(got.complete);
    EXPECT_TRUE(clientClosed);
    const Body later =
        FetchHeld("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", {"abc", "defgh"}, &clientClosed);
    EXPECT_EQ(later.bytes, "abcde");
    // The length is counted across blocks: 3 of 5 bytes are used up by the first piece, so the
    // second is trimmed to 2.
    EXPECT_EQ(later.results, (std::vector<int>{3, 2, 0}));

    // Here the length is met exactly by the second piece, with nothing left over to signal the
    // end.
    const Body split = FetchHeld("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n",
                                 {"01234", "56789"}, &clientClosed);
    EXPECT_EQ(split.bytes, "0123456789");
    EXPECT_TRUE(clientClosed);
}

TEST(HttpClientPlainTest, WithoutAUsableContentLengthTheBodyRunsToTheClose) {
    for (const char* field :
         {"", "Content-Length: 0\r\n", "Content-Length:3\r\n", "Content-Length: \r\n"}) {
        const Body got =
            FetchClosed("HTTP/1.1 200 OK\r\n" + std::string(field) + "\r\n" + "abcdefgh");
        EXPECT_EQ(got.bytes, "abcdefgh") << field;
        EXPECT_EQ(got.results.back(), 0) << field;
        EXPECT_TRUE(got.complete) << field;
    }
}

TEST(HttpClientPlainTest, ContentLengthIsReadAsADecimalNumber) {
    struct Case {
        const char* value;
        std::int32_t length;
    };
    const Case cases[] = {
        {"42", 42}, {" 42", 42}, {"42\t ", 42}, {"0042", 42}, {"99999999999", 2147483647}};
    for (const Case& c : cases) {
        ScriptedServer server(
            Reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::string(c.value) + "\r\n\r\n"));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port()));
        ASSERT_TRUE(client.receiveHead());
        EXPECT_EQ(client.contentLength, c.length) << c.value;
    }
}

// A length that is not all digits, or two lengths that differ, leave the body's end
// unknown: the receive fails at the head, before any body byte is taken.
TEST(HttpClientPlainTest, ALengthThatIsNoNumberOrTwoThatDifferFailTheReceive) {
    const char* bad[] = {
        "Content-Length: +13\r\n",
        "Content-Length: -3\r\n",
        "Content-Length: 42abc\r\n",
        "Content-Length: abc\r\n",
        "Content-Length: 5, 5\r\n",
        "Content-Length: 5\r\nContent-Length: 13\r\n",
        "Content-Length: 5\r\ncontent-length: 05x\r\n",
    };
    for (const char* fields : bad) {
        ScriptedServer server(
            Reply("HTTP/1.1 200 OK\r\n" + std::string(fields) + "\r\nip=81.2.3.45"));
        HttpClient client;
        ASSERT_TRUE(Open(client, server.port()));
        EXPECT_FALSE(client.receiveHead()) << fields;
        EXPECT_FALSE(client.connected) << fields;
        EXPECT_EQ(client.statusCode(), -1) << fields;
    }
    // The same length twice is one length.
    const Body same = FetchClosed(
        "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 005\r\n\r\nhello world");
    EXPECT_EQ(same.bytes, "hello");
    EXPECT_TRUE(same.complete);
}

TEST(HttpClientPlainTest, ATimedOutReceiveEndsTheBodyWithItsError) {
    ScriptedServer server(Held(Split({"HTTP/1.1 200 OK\r\n\r\n", "abc"})));
    HttpClient client;
    ASSERT_TRUE(Open(client, server.port(), 300));
    ASSERT_TRUE(client.receiveHead());
    const Body got = ReadBody(client);
    EXPECT_EQ(got.bytes, "abc");
    // The bytes received before the deadline are still delivered, and the error comes as a result
    // of its own after them.
    EXPECT_EQ(got.results, (std::vector<int>{3, plat::kSocketError}));
    // Only the server's close ends a body without a length.
    EXPECT_FALSE(got.complete);
    EXPECT_FALSE(client.connected);
    EXPECT_TRUE(server.ClientClosedFirst());
}

// Where the framing says more is to come, an end before it leaves the body incomplete.
TEST(HttpClientPlainTest, ABodyCutShortOfItsLengthIsIncomplete) {
    struct Case {
        std::string head;
        std::string body;
        bool complete;
    };
    // The body is 12 bytes long, so a length of 13 is the nearest that leaves it incomplete and 12
    // the nearest that does not. The last row has no length, so the close completes it.
    const Case cases[] = {
        {"Content-Length: 100\r\n", "ip=203.0.11;", false},
        {"content-length: 100\r\n", "ip=203.0.11;", false},
        {"Content-Length: 13\r\n", "ip=203.0.11;", false},
        {"Content-Length: 12\r\n", "ip=203.0.11;", true},
        {"", "ip=203.0.11;", true},
    };
    for (const Case& c : cases) {
        const Body got = FetchClosed("HTTP/1.1 200 OK\r\n" + c.head + "\r\n" + c.body);
        EXPECT_EQ(got.bytes, c.body) << c.head;
        EXPECT_EQ(got.complete, c.complete) << c.head;
        EXPECT_LE(got.results.back(), 0) << c.head;
    }
}

}  // namespace
