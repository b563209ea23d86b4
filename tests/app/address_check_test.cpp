// The address check: well-formed dotted IPv4 text, and the blocks that are not public.
#include <gtest/gtest.h>

#include <string>

#include "address_check.h"

namespace {

// The public rows sit right beside the refused blocks, so a mask that is one bit off shows up. The
// shared block has second numbers 64 to 127, hence 63 and 128 are public; the private 172 block
// has 16 to 31, hence 15 and 32 are.
TEST(AddressCheck, AcceptsPublicAddressesAndRefusesEverythingElseWithItsReason) {
    using V = AddressVerdict;
    // The text is char16_t so that a row can hold characters outside ASCII. It ends at its first
    // null, so a row cannot test a null inside an address.
    struct Case {
        const char16_t* text;
        V verdict;
    } const cases[] = {
        {u"8.8.8.8", V::Public},
        {u"1.0.0.0", V::Public},
        {u"223.255.255.255", V::Public},
        {u"100.63.255.255", V::Public},  // just below the shared block
        {u"100.128.0.0", V::Public},     // just above it
        {u"172.15.255.255", V::Public},
        {u"172.32.0.0", V::Public},
        {u"198.20.0.1", V::Public},  // past the benchmarking /15
        {u"192.0.3.1", V::Public},
        // Not the form of an address.
        {u"", V::NotIPv4},
        {u"1.2.3", V::NotIPv4},
        {u"1.2.3.4.5", V::NotIPv4},
        {u"1.2.3.", V::NotIPv4},
        {u".1.2.3", V::NotIPv4},
        {u"1..2.3", V::NotIPv4},
        {u"256.1.1.1", V::NotIPv4},
        {u"1.2.3.999", V::NotIPv4},
        {u"01.2.3.4", V::NotIPv4},  // a leading zero (octal to some readers)
        {u"1.2.3.04", V::NotIPv4},
        {u"1.2.3.0004", V::NotIPv4},
        {u" 1.2.3.4", V::NotIPv4},
        {u"1.2.3.4 ", V::NotIPv4},
        {u"1.2.3.4\r\n", V::NotIPv4},
        {u"1. 2.3.4", V::NotIPv4},
        {u"+1.2.3.4", V::NotIPv4},
        {u"1.2.3.-4", V::NotIPv4},
        {u"0x1.2.3.4", V::NotIPv4},
        {u"１.２.３.４", V::NotIPv4},  // full-width digits
        {u"<html>Not Found</html>", V::NotIPv4},
        {u"::1", V::NotIPv4},
        // The blocks that are no public address.
        {u"0.0.0.0", V::ThisNetwork},
        {u"0.255.1.2", V::ThisNetwork},
        {u"10.0.0.1", V::Private},
        {u"172.16.0.1", V::Private},
        {u"172.31.255.255", V::Private},
        {u"192.168.1.1", V::Private},
        {u"127.0.0.1", V::Loopback},
        {u"127.255.255.254", V::Loopback},
        {u"169.254.10.20", V::LinkLocal},
        {u"100.64.0.1", V::SharedNat},
        {u"100.127.255.255", V::SharedNat},
        {u"224.0.0.1", V::Multicast},
        {u"239.255.255.255", V::Multicast},
        {u"240.0.0.1", V::Reserved},
        {u"255.255.255.255", V::Reserved},
        {u"192.0.0.8", V::Reserved},
        {u"192.0.2.1", V::Reserved},
        {u"198.51.100.7", V::Reserved},
        {u"203.0.113.7", V::Reserved},
        {u"198.18.0.1", V::Reserved},
        {u"198.19.255.255", V::Reserved},
    };
    // EXPECT rather than ASSERT lets the loop go on after a wrong row, so one run reports each row
    // that fails.
    for (const Case& c : cases) {
        const std::u16string text = c.text;
        // The narrowing serves the failure message alone and keeps the low byte of each unit: a
        // full-width 1, U+FF11, prints as byte 0x11. The check itself gets the full text.
        EXPECT_EQ(CheckPublicIPv4(text), c.verdict) << std::string(text.begin(), text.end());
        // This holds both ways: a public address must have no reason, and a refused one must have
        // some text.
        EXPECT_EQ(std::u16string(VerdictReason(c.verdict)).empty(), c.verdict == V::Public);
    }
}

}  // namespace
