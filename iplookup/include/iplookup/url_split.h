// Splits the IP source URL into what the query needs: the server name, the object
// (path and query) that goes on the request line, and the port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct UrlParts {
    std::u16string strServer;
    std::u16string strObject;
    std::uint16_t nPort = 80;
    // The scheme is https: the page is fetched over TLS.
    bool bTls = false;
};

// [scheme "://"] [user information "@"] host [":" port] [object]
//
// - The scheme is optional. "https" (in any letter case) means TLS, on port 443 unless
//   the URL names one; any other scheme, or none, means plain HTTP on port 80 unless the
//   URL names one.
// - User information is dropped; it is never sent.
// - An IPv6 address stands in brackets ("[2001:db8::5]:8080"); the server keeps them.
// - No object, or one that starts with "?", gives "/" in front of it; a fragment ("#...")
//   is not sent. Control characters and spaces in the object are percent-encoded, so the
//   request line stays one line.
// - White space around the URL is ignored.
//
// Returns false when the port is not a number from 1 to 65535 (an empty port means 80);
// nPort is then 0, which no connection accepts.
bool SplitUrl(std::u16string_view url, UrlParts& parts);

// Appends the byte as "%XX" (upper-case hex digits), as a URL carries what the request
// line cannot.
void AppendPercentEscape(std::u16string& out, unsigned byte);

// The URL without the blanks (space, tab, CR, LF) around it.
std::u16string_view TrimUrl(std::u16string_view url);

// Whether the source names a web address the query can fetch: it contains "http://" or
// "https://" somewhere, in any letter case.
bool NamesHttpScheme(std::u16string_view source);
