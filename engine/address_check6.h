// Whether the text a check of the IPv6 address cut out of the page is a global unicast
// address, the only kind an owner can reach the machine at from elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class Address6Verdict {
    Global,
    NotIPv6,        // not eight groups of hex digits, with at most one "::"
    NotGlobal,      // outside 2000::/3: unspecified, loopback, ULA, link-local, multicast
    Documentation,  // 2001:db8::/32
    Teredo,         // 2001::/32: a tunnel's address, made of a relay's and a NAT's mapping
};

// The sixteen bytes of an IPv6 address in text form; false when it is none.
bool ParseIPv6(std::u16string_view text, std::array<std::uint8_t, 16>& bytes);

// 6to4 (2002::/16) is admitted: it is global and carries the machine's own public IPv4
// address. Teredo is refused: its address changes with the NAT's mapping and the relay.
Address6Verdict CheckGlobalIPv6(std::u16string_view text);

// Why a verdict other than Global refuses the address, as the log says it.
const char16_t* Verdict6Reason(Address6Verdict verdict);
