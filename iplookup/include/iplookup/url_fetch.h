// One request of the caller's to a web address, its answer kept: the status, the head and
// the first bytes of the body. The same client as the IP query (TLS verified, redirects
// followed as for a source, everything by one deadline), but it logs nothing: why it
// failed is a value, for the caller to put into words.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "iplookup/http_request.h"
#include "platform/address.h"
#include "platform/socket.h"
#include "platform/tls.h"

enum class FetchFailure {
    None,
    BadUrl,            // not http:// or https://, or its port is no port
    BadRequest,        // a header line that cannot be sent
    NoSocket,          // no socket could be made
    NoConnection,      // the name did not resolve, or nobody took the connection
    Tls,               // no verified encrypted channel (why: tlsError)
    SendFailed,        // the request did not go out whole
    ReceiveFailed,     // no head, a head that frames nothing sure, or a body cut short
    RedirectLimit,     // kMaxRedirects redirects, and the answer sends on once more
    RedirectUnusable,  // a Location that names no web address
    RedirectToPlain,   // from https to http
};

struct UrlAnswer {
    int status = -1;
    // The head exactly as received, status line first.
    std::string head;
    // At most the bytes asked for; truncated when more came.
    std::string body;
    bool truncated = false;
    // The address that answered: the one asked, or where its redirects led.
    std::u16string url;
    plat::TlsError tlsError = plat::TlsError::kNone;
    // Why no connection was made (NoSocket, NoConnection).
    plat::NetError connectError = plat::NetError::kNone;
};

// Sends request to url and takes the answer, the body up to maxBody bytes (the rest is
// not read). A 303, and a 301 or 302 to a POST, send the next hop as a GET without the
// body; 307 and 308 repeat the request. A hop to another host, port or scheme drops the
// Authorization and Cookie lines. The answer holds what came even when it failed.
FetchFailure FetchUrl(std::u16string_view url, const HttpRequest& request, std::size_t maxBody,
                      plat::Deadline deadline, UrlAnswer& answer);
