// The addresses a network interface of this machine holds, with what the system says of
// each: whether it is temporary, deprecated or still being checked for duplicates, and
// how long it lives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct InterfaceAddress {
    int family = 4;  // 4 or 6
    // The address in network order; an IPv4 address in the first four bytes.
    std::array<std::uint8_t, 16> bytes{};
    // As text: dotted for IPv4, RFC 5952's form for IPv6.
    std::u16string text;
    bool temporary = false;   // a privacy address (RFC 8981)
    bool deprecated = false;  // its preferred lifetime is over
    bool tentative = false;   // duplicate-address detection has not finished
    bool duplicate = false;   // duplicate-address detection failed
    // Seconds left; kForever for an address that does not expire.
    std::uint32_t preferredLifetime = 0;
    std::uint32_t validLifetime = 0;
};

inline constexpr std::uint32_t kForever = 0xFFFFFFFFu;

enum class InterfaceRead {
    Ok,           // the interface is there; its addresses, maybe none, are in the list
    NoInterface,  // no interface of that name
    Failed,       // the system would not say
};

// The IPv4 and IPv6 addresses of the interface named name (on Windows its friendly name,
// as the network settings show it, or its adapter name), in the order the system gives.
InterfaceRead ReadInterfaceAddresses(const std::u16string& name,
                                     std::vector<InterfaceAddress>& addresses);

}  // namespace plat
