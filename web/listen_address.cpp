/*
 * Parses the address and port the page listens on and decides which Host values a request may
 * carry. ParseListen fills a ListenAddress with a lower-case address, and HostAllowed relies on
 * that when it compares names. The tests for IPv4, IPv6, loopback and wildcard work on the text
 * alone, without any name lookup.
 */
#include "web/listen_address.h"

#include <charconv>

namespace web {

namespace {

// Changes only A to Z, by adding 32 ('A' 65 becomes 'a' 97), so the result does not depend on the
// locale.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 32);
        }
    }
    return out;
}

// Reads exactly four decimal parts of one to three digits, each at most 255. On failure octets may
// be partly written.
bool ParseOctets(std::string_view text, unsigned char octets[4]) {
    for (int i = 0; i < 4; ++i) {
        size_t dot = text.find('.');
        // The last part takes all that remains, so "1.2.3.4.5" leaves "4.5", where from_chars
        // stops at the dot and the text is refused.
        std::string_view part = i < 3 ? text.substr(0, dot) : text;
        if (part.empty() || part.size() > 3 || (i < 3 && dot == std::string_view::npos)) {
            return false;
        }
        unsigned value = 0;
        auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size() || value > 255) {
            return false;
        }
        octets[i] = static_cast<unsigned char>(value);
        text = i < 3 ? text.substr(dot + 1) : std::string_view();
    }
    return true;
}

bool IsIpv4(std::string_view text) {
    unsigned char octets[4];
    return ParseOctets(text, octets);
}

// Enough of IPv6 to know an address from a name: hex digits, colons, at least two of them,
// and perhaps a dotted tail.
bool IsIpv6(std::string_view text) {
    int colons = 0;
    for (char c : text) {
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (c == ':') {
            ++colons;
        } else if (!hex && c != '.') {
            return false;
        }
    }
    return colons >= 2;
}

}  // namespace

bool ParseListen(std::string_view text, ListenAddress& listen) {
    std::string_view address = kDefaultListenAddress;
    std::string_view port = text;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find("]:");
        if (close == std::string_view::npos) {
            return false;
        }
        // For "[::1]:8080" close is 4, so the address is the 3 characters from 1 and the port
        // starts at 6.
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
        if (!IsIpv6(address)) {
            return false;
        }
    } else if (size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        // An IPv6 address without brackets ends up here and fails the IPv4 test, as does an empty
        // address such as ":8080".
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (!IsIpv4(address)) {
            return false;
        }
    }
    unsigned value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535) {
        return false;
    }
    listen.address = Lower(address);
    listen.port = static_cast<std::uint16_t>(value);
    return true;
}

// Any 127.x.x.x counts, but IPv6 loopback only in these two spellings; another spelling is treated
// as not loopback.
bool IsLoopback(std::string_view address) {
    unsigned char octets[4];
    if (ParseOctets(address, octets)) {
        return octets[0] == 127;
    }
    return address == "::1" || address == "0:0:0:0:0:0:0:1";
}

bool IsWildcard(std::string_view address) {
    return address == "0.0.0.0" || address == "::";
}

// Compares only the name or address in the Host field; a port after it is ignored. An empty host
// is refused.
bool HostAllowed(std::string_view host, const ListenAddress& listen,
                 const std::vector<std::string>& names) {
    std::string name;
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        name = Lower(host.substr(1, close - 1));
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            return false;
        }
    } else {
        // An IPv6 address without brackets is cut at its first colon, so "::1" gives an empty name
        // and is refused below.
        name = Lower(host.substr(0, host.find(':')));
    }
    if (name.empty()) {
        return false;
    }
    if (name == listen.address) {
        return true;
    }
    bool numeric = IsIpv4(name) || IsIpv6(name);
    // A wildcard listener cannot know which of the machine's addresses the browser used, so any
    // numeric one passes, while names must still be localhost or configured.
    if (IsWildcard(listen.address) && numeric) {
        return true;
    }
    if (name == "localhost" && (IsLoopback(listen.address) || IsWildcard(listen.address))) {
        return true;
    }
    for (const std::string& configured : names) {
        if (Lower(configured) == name) {
            return true;
        }
    }
    return false;
}

// Runs of separators give no empty names: "a, b;c" becomes a, b and c.
std::vector<std::string> SplitNames(std::string_view text) {
    std::vector<std::string> names;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == ';' || c == '\t') {
            if (!current.empty()) {
                names.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        names.push_back(current);
    }
    return names;
}

}  // namespace web
