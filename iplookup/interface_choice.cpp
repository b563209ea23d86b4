/*
 * Reads the addresses of a named network interface and picks one of the wanted family. The list is
 * filtered first; IPv4 then takes the first match, IPv6 the one that stays preferred longest. A
 * missing interface, a failed read and a list with nothing suitable stay separate outcomes.
 */
#include "iplookup/interface_choice.h"

namespace {

bool IsStableGlobal(const plat::InterfaceAddress& a) {
    // The mask keeps the top three bits, so first bytes 0x20 to 0x3F pass, while 0xFD gives 0xE0
    // and fails.
    return a.family == 6 && (a.bytes[0] & 0xE0) == 0x20 && !a.temporary && !a.deprecated &&
           !a.tentative && !a.duplicate && a.preferredLifetime > 0;
}

// Private ranges such as 192.168.x.x pass.
bool IsUsableIPv4(const plat::InterfaceAddress& a) {
    const bool loopback = a.bytes[0] == 127;
    const bool linkLocal = a.bytes[0] == 169 && a.bytes[1] == 254;
    const bool thisNetwork = a.bytes[0] == 0;
    return a.family == 4 && !loopback && !linkLocal && !thisNetwork;
}

bool LivesLonger(const plat::InterfaceAddress& a, const plat::InterfaceAddress& b) {
    // The valid lifetime only breaks ties; on a full tie the earlier address stays chosen.
    return a.preferredLifetime != b.preferredLifetime ? a.preferredLifetime > b.preferredLifetime
                                                      : a.validLifetime > b.validLifetime;
}

}  // namespace

// The result points into addresses, or is null when none fits.
const plat::InterfaceAddress* ChooseAddress(const std::vector<plat::InterfaceAddress>& addresses,
                                            int family) {
    const plat::InterfaceAddress* chosen = nullptr;
    for (const plat::InterfaceAddress& a : addresses) {
        if (family == 4 && IsUsableIPv4(a)) {
            return &a;
        }
        if (family == 6 && IsStableGlobal(a) && (chosen == nullptr || LivesLonger(a, *chosen))) {
            chosen = &a;
        }
    }
    return chosen;
}

InterfaceChoice InterfaceAddressOf(const std::u16string& name, int family,
                                   std::u16string& address) {
    std::vector<plat::InterfaceAddress> addresses;
    switch (plat::ReadInterfaceAddresses(name, addresses)) {
        case plat::InterfaceRead::NoInterface:
            return InterfaceChoice::NoInterface;
        case plat::InterfaceRead::Failed:
            return InterfaceChoice::Failed;
        case plat::InterfaceRead::Ok:
            break;
    }
    const plat::InterfaceAddress* chosen = ChooseAddress(addresses, family);
    if (chosen == nullptr) {
        return InterfaceChoice::NoSuitableAddress;
    }
    // Assigned only on success; otherwise the caller's string stays unchanged.
    address = chosen->text;
    return InterfaceChoice::Found;
}
