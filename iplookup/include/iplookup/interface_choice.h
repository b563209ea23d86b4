// The address of a network interface that a check takes for the machine's own: for IPv6
// a stable global one, for IPv4 the first that is neither loopback nor link-local.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/interface_addresses.h"

enum class InterfaceChoice {
    Found,
    NoInterface,        // the machine has no interface of that name
    NoSuitableAddress,  // it has, but none of its addresses will do
    Failed,             // the system would not list them
};

// Among addresses (of one interface, in the system's order) the one for family (4 or 6):
// IPv6 only global unicast (2000::/3: no ULA, link-local, loopback or multicast), never a
// temporary, deprecated, tentative or duplicate one, and of the rest the one whose
// preferred lifetime (then valid lifetime) is longest, the first of equals; IPv4 the first
// that is neither loopback (127/8), link-local (169.254/16) nor in 0/8.
const plat::InterfaceAddress* ChooseAddress(const std::vector<plat::InterfaceAddress>& addresses,
                                            int family);

// Reads the interface named name and chooses its address for family; address is its text
// when Found.
InterfaceChoice InterfaceAddressOf(const std::u16string& name, int family, std::u16string& address);

// A source that names an interface instead of a page: "iface:NAME".
inline constexpr std::u16string_view kInterfacePrefix = u"iface:";
constexpr bool NamesInterface(std::u16string_view source) {
    return source.starts_with(kInterfacePrefix);
}
