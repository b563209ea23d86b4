#include "iplookup/page_fetch.h"

#include "iplookup/redirect.h"
#include "iplookup/url_split.h"
#include "log/logger.h"
#include "query_texts.h"
#include "textcodec/textcodec.h"

namespace {

constexpr std::int32_t kPageLimitKb = kMaxPage / 1024;
constexpr char kFieldLocation[] = "Location";

void Log(const char16_t* text) {
    theLogger.begin(kMessageLevel) << text;
    theLogger.end();
}

const char16_t* TlsReason(plat::TlsError error) {
    switch (error) {
        case plat::TlsError::kUntrusted:
            return kTlsUntrusted;
        case plat::TlsError::kNameMismatch:
            return kTlsNameMismatch;
        case plat::TlsError::kUnavailable:
            return kTlsUnavailable;
        default:
            return kTlsHandshake;
    }
}

// The socket, the connection and, for an https source, the encrypted channel over it; each
// failure logged.
bool Open(HttpClient& client, std::u16string_view source, const UrlParts& url,
          const std::string& server) {
    client.sock = plat::CreateTcpSocket();
    if (client.sock == plat::kInvalidSocket) {
        Log(kNoSocket);
        return false;
    }
    theLogger.begin(kMessageLevel) << kConnecting << source << kConnectingEnd;
    theLogger.end();
    if (!client.connect(server.c_str(), url.nPort)) {
        theLogger.begin(kMessageLevel)
            << kNoConnect << url.strServer << u':' << unsigned{url.nPort} << kNoConnectEnd;
        theLogger.end();
        return false;
    }
    if (url.bTls) {
        client.defaultPort = 443;
        plat::TlsError error = plat::TlsError::kNone;
        if (!client.startTls(server.c_str(), &error)) {
            theLogger.begin(kMessageLevel)
                << kTlsFailed << url.strServer << u':' << unsigned{url.nPort} << kTlsFailedMid
                << TlsReason(error);
            theLogger.end();
            return false;
        }
    }
    return true;
}

void LogHead(const ByteBuffer& head) {
    const std::string text(reinterpret_cast<const char*>(head.data.get()),
                           static_cast<std::size_t>(head.length));
    theLogger.begin(kHeadDumpLevel) << kHeadDump << AnsiToWide(text.c_str()) << u'\n';
    theLogger.end();
}

// The connection, the request and the head of the response, each failure logged.
bool Ask(HttpClient& client, std::u16string_view source) {
    UrlParts url;
    SplitUrl(source, url);  // a bad port leaves port 0, which the connect refuses
    const std::string server = WideToAnsi(url.strServer.c_str());
    if (!Open(client, source, url, server)) {
        return false;
    }
    const std::string object = WideToAnsi(url.strObject.c_str());
    client.buildRequest(object.c_str(), server.c_str(), nullptr);
    if (!client.sendRequest()) {
        Log(kSendFailed);
        return false;
    }
    if (!client.receiveHead()) {
        Log(kReceiveFailed);
        return false;
    }
    return true;
}

// Whether the response sends the query on, to next; the hop, or why it is not made, is
// logged. A redirect that is not followed is the page, searched as any other.
bool Redirected(HttpClient& client, int status, std::u16string_view current, int hops,
                std::u16string& next) {
    char value[256] = {};
    if (!IsRedirectStatus(status) || client.headerValue(kFieldLocation, value) <= 0) {
        return false;
    }
    if (hops == kMaxRedirects) {
        theLogger.begin(kMessageLevel) << kRedirectLimit << kMaxRedirects << kRedirectLimitEnd;
        theLogger.end();
        return false;
    }
    const std::u16string location = LocationText(value);
    if (!ResolveLocation(current, location, next)) {
        theLogger.begin(kMessageLevel) << kRedirectUnusable << location << kRedirectUnusableEnd;
        theLogger.end();
        return false;
    }
    UrlParts from;
    UrlParts to;
    SplitUrl(current, from);
    SplitUrl(next, to);
    if (from.bTls && !to.bTls) {
        theLogger.begin(kMessageLevel) << kRedirectToPlain << next << kRedirectToPlainEnd;
        theLogger.end();
        return false;
    }
    theLogger.begin(kMessageLevel) << kConnected << status << kRedirectTo << next << kRedirectToEnd;
    theLogger.end();
    return true;
}

// The body of the page, its size and, for another status than 200, the head.
bool ReceivePage(HttpClient& client, FetchedPage& page) {
    switch (ReceivePageBody(client, page.body)) {
        case BodyResult::Complete:
            break;
        case BodyResult::Overflow:
            theLogger.begin(kMessageLevel) << kOverflow << kPageLimitKb << kOverflowEnd;
            theLogger.end();
            return false;
        case BodyResult::Failed:
            Log(kReceiveFailed);
            return false;
    }
    theLogger.begin(kMessageLevel) << kReceived << page.body.size() << kReceivedEnd;
    theLogger.end();
    if (page.status != 200) {
        LogHead(client.head);
    }
    return true;
}

}  // namespace

BodyResult ReceivePageBody(HttpClient& client, std::string& body) {
    // Blocks land straight in the body: room for one more is made before each receive.
    std::size_t size = body.size();
    int n = 0;
    for (;;) {
        body.resize(size + HttpClient::kBodyBlock);
        n = client.receiveBody(body.data() + size);
        if (n <= 0) {
            break;
        }
        size += static_cast<std::size_t>(n);
        if (size > static_cast<std::size_t>(kMaxPage)) {
            body.resize(size);
            return BodyResult::Overflow;
        }
    }
    body.resize(size);
    return BodyResult::Complete;
}

bool FetchPage(std::u16string_view source, plat::Deadline deadline, FetchedPage& page) {
    // Every hop of a redirect is a new connection, all within the one deadline.
    std::u16string current(source);
    for (int hops = 0;; ++hops) {
        HttpClient client;
        client.deadline = deadline;
        if (!Ask(client, current)) {
            return false;
        }
        page.status = client.statusCode();
        std::u16string next;
        if (Redirected(client, page.status, current, hops, next)) {
            current = std::move(next);
            continue;
        }
        theLogger.begin(kMessageLevel) << kConnected << page.status << kConnectedEnd;
        theLogger.end();
        return ReceivePage(client, page);
    }
}
