#include "iplookup/page_fetch.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "iplookup/redirect.h"
#include "iplookup/url_split.h"
#include "log/logger.h"
#include "query_texts.h"
#include "textcodec/textcodec.h"

namespace {

constexpr std::int32_t kPageLimitKb = kMaxPage / 1024;
constexpr char kFieldLocation[] = "Location";

std::u16string_view HostWithoutBrackets(std::u16string_view host) {
    if (host.size() >= 2 && host.front() == u'[' && host.back() == u']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

using Clock = std::chrono::steady_clock;

// The seconds a query waited that ended at its deadline, to a tenth ("0.5", "60.0"): from
// its start to the deadline.
std::u16string SecondsWaited(plat::Deadline deadline, Clock::time_point started) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - started).count();
    const long long tenths = (ms + 50) / 100;
    const std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    return std::u16string(text.begin(), text.end());
}

void LogTimedOut(plat::Deadline deadline, Clock::time_point started) {
    LogMessage(kWhyTimedOut, SecondsWaited(deadline, started), kWhyTimedOutEnd);
}

// After a failed receive: the deadline, when it was that.
void LogReceiveFailed(const HttpClient& client, Clock::time_point started) {
    LogMessage(kReceiveFailed);
    if (Clock::now() >= client.deadline) {
        LogTimedOut(client.deadline, started);
    }
}

// After the designed line of a failed connection: which failure it was.
void LogWhyNoConnection(const HttpClient& client, Clock::time_point started) {
    switch (client.connectError) {
        case plat::NetError::kNameNotFound:
            LogMessage(kWhyNameNotFound);
            break;
        case plat::NetError::kRefused:
            LogMessage(kWhyRefused);
            break;
        case plat::NetError::kUnreachable:
            LogMessage(kWhyUnreachable);
            break;
        case plat::NetError::kTimedOut:
            LogTimedOut(client.deadline, started);
            break;
        default:
            break;  // no socket, no address of the family, TLS: told in their own lines
    }
}

// The connection and, for an https source, the encrypted channel over it; each failure
// logged.
bool Open(HttpClient& client, std::u16string_view source, const UrlParts& url,
          const std::string& server, Clock::time_point started) {
    // A system out of sockets is told before the connection is announced.
    const plat::SOCKET probe = plat::CreateTcpSocket();
    if (probe == plat::kInvalidSocket) {
        LogMessage(kNoSocket);
        return false;
    }
    plat::CloseSocket(probe);
    LogMessage(kConnecting, source, kConnectingEnd);
    if (!client.connect(server.c_str(), url.nPort)) {
        if (client.connectError == plat::NetError::kNoSocket) {
            LogMessage(kNoSocket);
            return false;
        }
        LogMessage(kNoConnect, url.strServer, u':', unsigned{url.nPort}, kNoConnectEnd);
        LogWhyNoConnection(client, started);
        if (client.connectError == plat::NetError::kNoAddressInFamily &&
            client.family != plat::Family::kAny) {
            LogMessage(u'[', HostWithoutBrackets(url.strServer),
                       client.family == plat::Family::kIPv4 ? kNoIPv4Address : kNoIPv6Address);
        }
        return false;
    }
    if (url.bTls) {
        client.defaultPort = 443;
        plat::TlsError error = plat::TlsError::kNone;
        if (!client.startTls(server.c_str(), &error)) {
            LogMessage(kTlsFailed, url.strServer, u':', unsigned{url.nPort}, kTlsFailedMid,
                       TlsFailureLine(error));
            return false;
        }
    }
    return true;
}

void LogHead(const ByteBuffer& head) {
    const std::string text(reinterpret_cast<const char*>(head.data.get()),
                           static_cast<std::size_t>(head.length));
    LogAt(LogLevel::HeadDump, kHeadDump, AnsiToWide(text.c_str()), u'\n');
}

// The connection, the request and the head of the response, each failure logged.
bool Ask(HttpClient& client, std::u16string_view source, Clock::time_point started) {
    UrlParts url;
    SplitUrl(source, url);  // a bad port leaves port 0, which the connect refuses
    const std::string server = WideToAnsi(url.strServer.c_str());
    if (!Open(client, source, url, server, started)) {
        return false;
    }
    const std::string object = WideToAnsi(url.strObject.c_str());
    client.buildRequest(object.c_str(), server.c_str(), nullptr);
    if (!client.sendRequest()) {
        LogMessage(kSendFailed);
        return false;
    }
    if (!client.receiveHead()) {
        LogReceiveFailed(client, started);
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
        LogMessage(kRedirectLimit, kMaxRedirects, kRedirectLimitEnd);
        return false;
    }
    const std::u16string location = LocationText(value);
    if (!ResolveLocation(current, location, next)) {
        LogMessage(kRedirectUnusable, location, kRedirectUnusableEnd);
        return false;
    }
    UrlParts from;
    UrlParts to;
    SplitUrl(current, from);
    SplitUrl(next, to);
    if (from.bTls && !to.bTls) {
        LogMessage(kRedirectToPlain, next, kRedirectToPlainEnd);
        return false;
    }
    LogMessage(kConnected, status, kRedirectTo, next, kRedirectToEnd);
    return true;
}

// The body of the page, its size and, for another status than 200, the head.
bool ReceivePage(HttpClient& client, FetchedPage& page, Clock::time_point started) {
    switch (ReceivePageBody(client, page.body)) {
        case BodyResult::Complete:
            break;
        case BodyResult::Overflow:
            LogMessage(kOverflow, kPageLimitKb, kOverflowEnd);
            return false;
        case BodyResult::Failed:
            LogReceiveFailed(client, started);
            return false;
    }
    LogMessage(kReceived, page.body.size(), kReceivedEnd);
    if (page.status != 200) {
        LogHead(client.head);
    }
    return true;
}

}  // namespace

BodyResult ReceivePageBody(HttpClient& client, std::string& body) {
    // Blocks land straight in the body: room for one more is made before each receive,
    // and a page of known length is given its room at once.
    std::size_t size = body.size();
    if (client.contentLength > 0) {
        body.reserve(
            size + std::min<std::size_t>(static_cast<std::size_t>(client.contentLength), kMaxPage) +
            HttpClient::kBodyBlock);
    }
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
    // A body cut short is no page: its end could be anywhere, the address included.
    return client.bodyComplete ? BodyResult::Complete : BodyResult::Failed;
}

bool FetchPage(std::u16string_view source, plat::Deadline deadline, FetchedPage& page,
               plat::Family family) {
    // Every hop of a redirect is a new connection, all within the one deadline.
    std::u16string current(source);
    const Clock::time_point started = Clock::now();
    for (int hops = 0;; ++hops) {
        HttpClient client;
        client.deadline = deadline;
        client.family = family;
        if (!Ask(client, current, started)) {
            return false;
        }
        page.status = client.statusCode();
        std::u16string next;
        if (Redirected(client, page.status, current, hops, next)) {
            current = std::move(next);
            continue;
        }
        LogMessage(kConnected, page.status, kConnectedEnd);
        if (page.status >= 400) {
            LogMessage(kSourceError, page.status, kSourceErrorEnd);
        }
        return ReceivePage(client, page, started);
    }
}
