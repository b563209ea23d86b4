// Redirects of the IP source: which answers are followed, and where they lead.
#pragma once

#include <string>
#include <string_view>

// How many redirects one query follows at most.
inline constexpr int kMaxRedirects = 5;

// 301, 302, 303, 307 and 308: the answers that send the client to their Location.
bool IsRedirectStatus(int status);

// The Location field's bytes as URL text: bytes outside printable ASCII become %XX, so
// the address goes on the request line byte for byte; blanks around it are dropped.
std::u16string LocationText(std::string_view bytes);

// The target of location (absolute, "//host...", "/path", "?query" or a relative path)
// as seen from base, the URL that answered (which may lack its scheme: then http). Dot
// segments of the path are removed and a fragment dropped. False when location is empty
// or names a scheme other than http and https.
bool ResolveLocation(std::u16string_view base, std::u16string_view location,
                     std::u16string& target);
