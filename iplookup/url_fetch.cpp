#include "iplookup/url_fetch.h"

#include <vector>

#include "iplookup/http_client.h"
#include "iplookup/redirect.h"
#include "iplookup/url_split.h"
#include "textcodec/ascii_case.h"
#include "textcodec/textcodec.h"

namespace {

constexpr char kFieldLocation[] = "Location";

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool IsWebAddress(std::u16string_view url) {
    url = TrimUrl(url);
    return StartsWithIgnoringCase(url, u"http://") || StartsWithIgnoringCase(url, u"https://");
}

bool SameOrigin(const UrlParts& a, const UrlParts& b) {
    return a.bTls == b.bTls && a.nPort == b.nPort &&
           EqualsIgnoringAsciiCase(a.strServer, b.strServer);
}

// The request up to the head of its answer, over a connection of its own.
FetchFailure Ask(HttpClient& client, const UrlParts& url, const HttpRequest& request,
                 UrlAnswer& answer) {
    const std::string server = WideToAnsi(url.strServer.c_str());
    const std::string object = WideToAnsi(url.strObject.c_str());
    client.port = url.nPort;
    client.defaultPort = url.bTls ? 443 : 80;
    // Built first: a request that cannot be sent costs no connection.
    if (client.buildRequest(object.c_str(), server.c_str(), request, nullptr) == nullptr) {
        return FetchFailure::BadRequest;
    }
    // Every address of the name, IPv6 and IPv4.
    client.family = plat::Family::kAny;
    if (!client.connect(server.c_str(), url.nPort)) {
        answer.connectError = client.connectError;
        return client.connectError == plat::NetError::kNoSocket ? FetchFailure::NoSocket
                                                                : FetchFailure::NoConnection;
    }
    if (url.bTls && !client.startTls(server.c_str(), &answer.tlsError)) {
        return FetchFailure::Tls;
    }
    if (!client.sendRequest()) {
        return FetchFailure::SendFailed;
    }
    if (!client.receiveHead()) {
        return FetchFailure::ReceiveFailed;
    }
    answer.status = client.statusCode();
    answer.head.assign(reinterpret_cast<const char*>(client.head.data.get()),
                       static_cast<std::size_t>(client.head.length));
    return FetchFailure::None;
}

// What the next hop asks: a 303, or a 301 or 302 to a POST, becomes a GET without the
// body, as browsers do; credentials go to the origin they were meant for only.
HttpRequest NextRequest(int status, const HttpRequest& asked, bool sameOrigin) {
    HttpRequest next = asked;
    if (status == 303 || ((status == 301 || status == 302) && asked.method == HttpMethod::Post)) {
        next.method = HttpMethod::Get;
        next.body.clear();
        std::erase_if(next.headers,
                      [](const std::string& h) { return IsHeaderNamed(h, "Content-Type"); });
    }
    if (!sameOrigin) {
        std::erase_if(next.headers, [](const std::string& h) {
            return IsHeaderNamed(h, "Authorization") || IsHeaderNamed(h, "Cookie");
        });
    }
    return next;
}

// The body's first maxBody bytes; what comes after them is not read.
FetchFailure ReceiveBody(HttpClient& client, std::size_t maxBody, UrlAnswer& answer) {
    std::vector<char> block(HttpClient::kBodyBlock);
    for (;;) {
        const int n = client.receiveBody(block.data());
        if (n <= 0) {
            return client.bodyComplete ? FetchFailure::None : FetchFailure::ReceiveFailed;
        }
        const std::size_t room = maxBody - answer.body.size();
        const auto got = static_cast<std::size_t>(n);
        answer.body.append(block.data(), std::min(got, room));
        if (got > room) {
            answer.truncated = true;
            client.reset();
            return FetchFailure::None;
        }
    }
}

}  // namespace

FetchFailure FetchUrl(std::u16string_view url, const HttpRequest& request, std::size_t maxBody,
                      plat::Deadline deadline, UrlAnswer& answer) {
    answer = UrlAnswer{};
    answer.url = TrimUrl(url);
    HttpRequest asked = request;
    for (int hops = 0;; ++hops) {
        UrlParts parts;
        if (!IsWebAddress(answer.url) || !SplitUrl(answer.url, parts)) {
            return FetchFailure::BadUrl;
        }
        HttpClient client;
        client.deadline = deadline;
        if (const FetchFailure failure = Ask(client, parts, asked, answer);
            failure != FetchFailure::None) {
            return failure;
        }
        char value[256] = {};
        if (!IsRedirectStatus(answer.status) || client.headerValue(kFieldLocation, value) <= 0) {
            return ReceiveBody(client, maxBody, answer);
        }
        if (hops == kMaxRedirects) {
            return FetchFailure::RedirectLimit;
        }
        std::u16string next;
        if (!ResolveLocation(answer.url, LocationText(value), next)) {
            return FetchFailure::RedirectUnusable;
        }
        UrlParts to;
        SplitUrl(next, to);
        if (parts.bTls && !to.bTls) {
            return FetchFailure::RedirectToPlain;
        }
        asked = NextRequest(answer.status, asked, SameOrigin(parts, to));
        answer.url = std::move(next);
    }
}
