// Where the page listens ("[ADDRESS:]PORT", a bare port meaning 127.0.0.1), and which Host
// fields name it: a page of another site that has its name point at this machine (DNS
// rebinding) sends its own name as Host and is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace web {

inline constexpr const char* kDefaultListenAddress = "127.0.0.1";
inline constexpr std::uint16_t kDefaultPort = 48620;

struct ListenAddress {
    std::string address;  // numeric, IPv6 without brackets
    std::uint16_t port = 0;
};

// False for text that is not a numeric address and a port 1 to 65535 ("[::1]:8080" for
// IPv6; a port alone takes 127.0.0.1).
bool ParseListen(std::string_view text, ListenAddress& listen);

bool IsLoopback(std::string_view numericAddress);
bool IsWildcard(std::string_view numericAddress);  // 0.0.0.0 or ::

// Whether a request's Host field names the page: the listen address itself; "localhost"
// when it listens on loopback or on every address; any numeric address when it listens on
// every address (a name cannot be rebound to a number); or one of the names configured.
// The port is not compared. Names compare without regard to case.
bool HostAllowed(std::string_view host, const ListenAddress& listen,
                 const std::vector<std::string>& names);

// The names of a configured list, separated by commas or blanks.
std::vector<std::string> SplitNames(std::string_view text);

}  // namespace web
