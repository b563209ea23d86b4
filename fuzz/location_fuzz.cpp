// A redirect's Location field of the fuzzer's, resolved against a URL that answered: the
// first line of the input is that URL, the rest the field's bytes. The field becomes URL
// text of printable ASCII only, so nothing from it can reach the request line but as
// itself; a target is an http or https URL without a fragment, whose object is one word;
// and a fetchable target, read back once, stays as it is.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "iplookup/redirect.h"
#include "iplookup/url_split.h"

namespace {

bool Printable(std::u16string_view text) {
    for (const char16_t c : text) {
        if (c <= 0x20 || c >= 0x7F) {
            return false;
        }
    }
    return true;
}

bool StartsWithScheme(std::u16string_view url) {
    return url.starts_with(u"http://") || url.starts_with(u"https://");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::u16string base = LocationText(input.substr(0, lineEnd));
    const std::u16string location =
        LocationText(lineEnd < input.size() ? input.substr(lineEnd + 1) : std::string_view());
    FUZZ_REQUIRE(Printable(base) && Printable(location));

    std::u16string target;
    if (!ResolveLocation(base, location, target)) {
        return 0;
    }
    FUZZ_REQUIRE(StartsWithScheme(target));
    FUZZ_REQUIRE(target.find(u'#') == std::u16string::npos);
    FUZZ_REQUIRE(Printable(target));

    // A target with a port that is no port is never fetched (the connect to port 0 is
    // refused); the others are URLs the query can go on with.
    UrlParts parts;
    if (!SplitUrl(target, parts)) {
        return 0;
    }
    FUZZ_REQUIRE(!parts.strObject.empty() && parts.strObject.front() == u'/');
    FUZZ_REQUIRE(Printable(parts.strObject) && Printable(parts.strServer));
    FUZZ_REQUIRE(parts.nPort != 0 && parts.bTls == target.starts_with(u"https://"));

    // Once read back as the query reads it, a target with a server name the query can
    // reach (not empty, no ":") stays what it is. A base typed as "h:80:/" may name a
    // server "h:80" that the first reading turns into "h".
    if (parts.strServer.empty() || parts.strServer.find(u':') != std::u16string::npos) {
        return 0;
    }
    std::u16string again;
    FUZZ_REQUIRE(ResolveLocation(target, target, again));
    std::u16string stable;
    FUZZ_REQUIRE(ResolveLocation(again, again, stable));
    FUZZ_REQUIRE(stable == again);
    return 0;
}
