#include "address_check.h"

#include <cstdint>

#include "engine_texts.h"

namespace {

// Four parts of one to three digits, each at most 255, a leading zero only in "0".
bool ParseIPv4(std::u16string_view text, std::uint32_t& address) {
    address = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != u'.') {
                return false;
            }
            ++i;
        }
        size_t start = i;
        unsigned value = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 3) {
            value = value * 10 + static_cast<unsigned>(text[i] - u'0');
            ++i;
        }
        size_t digits = i - start;
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == u'0')) {
            return false;
        }
        address = (address << 8) | value;
    }
    return i == text.size();
}

struct Block {
    std::uint32_t base;
    int prefix;
    AddressVerdict verdict;
};

constexpr std::uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// The special-purpose blocks that are not reachable on the internet.
constexpr Block kBlocks[] = {
    {Ip(0, 0, 0, 0), 8, AddressVerdict::ThisNetwork},
    {Ip(10, 0, 0, 0), 8, AddressVerdict::Private},
    {Ip(172, 16, 0, 0), 12, AddressVerdict::Private},
    {Ip(192, 168, 0, 0), 16, AddressVerdict::Private},
    {Ip(127, 0, 0, 0), 8, AddressVerdict::Loopback},
    {Ip(169, 254, 0, 0), 16, AddressVerdict::LinkLocal},
    {Ip(100, 64, 0, 0), 10, AddressVerdict::SharedNat},
    {Ip(224, 0, 0, 0), 4, AddressVerdict::Multicast},
    {Ip(192, 0, 0, 0), 24, AddressVerdict::Reserved},     // protocol assignments
    {Ip(192, 0, 2, 0), 24, AddressVerdict::Reserved},     // documentation
    {Ip(198, 51, 100, 0), 24, AddressVerdict::Reserved},  // documentation
    {Ip(203, 0, 113, 0), 24, AddressVerdict::Reserved},   // documentation
    {Ip(198, 18, 0, 0), 15, AddressVerdict::Reserved},    // benchmarking
    {Ip(240, 0, 0, 0), 4, AddressVerdict::Reserved},      // future use and broadcast
};

}  // namespace

AddressVerdict CheckPublicIPv4(std::u16string_view text) {
    std::uint32_t address = 0;
    if (!ParseIPv4(text, address)) {
        return AddressVerdict::NotIPv4;
    }
    for (const Block& block : kBlocks) {
        std::uint32_t mask = ~std::uint32_t{0} << (32 - block.prefix);
        if ((address & mask) == block.base) {
            return block.verdict;
        }
    }
    return AddressVerdict::Public;
}

const char16_t* VerdictReason(AddressVerdict verdict) {
    switch (verdict) {
        case AddressVerdict::Public:
            return u"";
        case AddressVerdict::NotIPv4:
            return kNotIPv4;
        case AddressVerdict::ThisNetwork:
            return kThisNetworkAddress;
        case AddressVerdict::Private:
            return kPrivateAddress;
        case AddressVerdict::Loopback:
            return kLoopbackAddress;
        case AddressVerdict::LinkLocal:
            return kLinkLocalAddress;
        case AddressVerdict::SharedNat:
            return kSharedNatAddress;
        case AddressVerdict::Multicast:
            return kMulticastAddress;
        case AddressVerdict::Reserved:
            return kReservedAddress;
    }
    return u"";
}
