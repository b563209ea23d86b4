#include "iplookup/page_fetch.h"

#include "iplookup/url_split.h"
#include "log/logger.h"
#include "query_texts.h"
#include "textcodec/textcodec.h"

namespace {

constexpr std::int32_t kPageLimitKb = kMaxPage / 1024;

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
    UrlParts url;
    SplitUrl(source, url);  // a bad port leaves port 0, which the connect refuses
    const std::string server = WideToAnsi(url.strServer.c_str());

    HttpClient client;
    client.deadline = deadline;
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
    page.status = client.statusCode();
    theLogger.begin(kMessageLevel) << kConnected << page.status << kConnectedEnd;
    theLogger.end();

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
