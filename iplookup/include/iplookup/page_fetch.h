// Fetching the IP source page: one GET over one connection, each stage logged the way the
// query reports it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "iplookup/http_client.h"
#include "platform/socket.h"

// The largest page accepted, as received (a chunked page counted without its framing).
inline constexpr std::int32_t kMaxPage = 204800;

struct FetchedPage {
    int status = 0;
    // At most kMaxPage bytes.
    std::string body;
};

// Connects to the source, sends the request and receives the response, all by deadline.
// Logs the connection, the status, the size of the body and, when the status is not 200,
// the head; a page with another status is delivered all the same. False when it failed,
// its cause logged.
// Every hop goes over family only.
bool FetchPage(std::u16string_view source, plat::Deadline deadline, FetchedPage& page,
               plat::Family family = plat::Family::kIPv4);

enum class BodyResult {
    Complete,  // the body ended where its framing (or the close) said
    Overflow,  // more than kMaxPage bytes
    Failed,    // a failed receive
};

// Receives the body of a response whose head client has taken, appending it to body.
// Logs nothing.
BodyResult ReceivePageBody(HttpClient& client, std::string& body);
