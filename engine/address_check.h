// Whether the text a check cut out of the page is a public IPv4 address, the only kind an
// owner can reach the machine at: a page that shows an error, a portal or a private
// address instead must not be reported.
#pragma once

#include <string_view>

enum class AddressVerdict {
    Public,
    NotIPv4,      // not four decimal parts 0-255, without leading zeros or blanks
    ThisNetwork,  // 0.0.0.0/8
    Private,      // 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16
    Loopback,     // 127.0.0.0/8
    LinkLocal,    // 169.254.0.0/16
    SharedNat,    // 100.64.0.0/10, carrier-grade NAT
    Multicast,    // 224.0.0.0/4
    Reserved,     // the other blocks set aside for special use, and 240.0.0.0/4
};

AddressVerdict CheckPublicIPv4(std::u16string_view text);

// Why a verdict other than Public refuses the address, as the log says it.
const char16_t* VerdictReason(AddressVerdict verdict);
