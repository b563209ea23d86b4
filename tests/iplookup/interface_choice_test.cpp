/*
 * Runs ChooseAddress on address records built by hand, so no real interface is read. V6 and V4
 * build a record, With changes one field of a copy, and Chosen reduces the answer to the record's
 * text, which the tests compare. The cases cover which addresses are refused, how lifetimes rank
 * the IPv6 ones, and that list order decides for IPv4 and between equals.
 */
#include "iplookup/interface_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using plat::InterfaceAddress;
using plat::kForever;

// start fills the leading bytes, at most 16, and the last byte is then set to 1: {0x20, 0x01,
// 0x0d, 0xb8, 0, 1} stands for 2001:db8:1::1. The text is a label that nothing checks against the
// bytes, so a case may call itself "temporary".
InterfaceAddress V6(std::initializer_list<std::uint8_t> start, const char16_t* text,
                    std::uint32_t preferred = kForever, std::uint32_t valid = kForever) {
    InterfaceAddress a;
    a.family = 6;
    std::copy(start.begin(), start.end(), a.bytes.begin());
    a.bytes[15] = 1;
    a.text = text;
    a.preferredLifetime = preferred;
    a.validLifetime = valid;
    return a;
}

InterfaceAddress V4(std::uint8_t a0, std::uint8_t a1, const char16_t* text) {
    InterfaceAddress a;
    a.family = 4;
    a.bytes[0] = a0;
    a.bytes[1] = a1;
    a.bytes[3] = 1;
    a.text = text;
    return a;
}

// A null answer becomes "(none)". The text is copied into the result while the caller's list,
// often a temporary, still exists.
std::u16string Chosen(const std::vector<InterfaceAddress>& addresses, int family) {
    const InterfaceAddress* a = ChooseAddress(addresses, family);
    return a != nullptr ? a->text : u"(none)";
}

// The record comes by value, so the one passed in, such as forever, stays as it was for later
// checks.
template <typename F>
InterfaceAddress With(InterfaceAddress a, F change) {
    change(a);
    return a;
}

// Each address that will not do, alone and beside the one that will, wherever it stands.
TEST(InterfaceChoice, IPv6TakesOnlyAStableGlobalAddress) {
    const InterfaceAddress good = V6({0x20, 0x01, 0x0d, 0xb8, 0, 1}, u"2001:db8:1::1");
    const std::vector<InterfaceAddress> unsuitable = {
        V6({0xfd, 0x00}, u"fd00::1"),                                       // ULA
        V6({0xfc, 0x00}, u"fc00::1"),                                       // ULA
        V6({0xfe, 0x80}, u"fe80::1"),                                       // link-local
        V6({0xff, 0x02}, u"ff02::1"),                                       // multicast
        V6({0, 0}, u"::1"),                                                 // loopback
        V6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, u"::ffff:0.0.0.1"),  // mapped
        With(V6({0x20, 0x01}, u"temporary"), [](auto& a) { a.temporary = true; }),
        With(V6({0x20, 0x01}, u"deprecated"), [](auto& a) { a.deprecated = true; }),
        V6({0x20, 0x01}, u"preferred 0", 0, 3600),  // deprecated by its lifetime
        With(V6({0x20, 0x01}, u"tentative"), [](auto& a) { a.tentative = true; }),
        With(V6({0x20, 0x01}, u"duplicate"), [](auto& a) { a.duplicate = true; }),
        V4(203, 0, u"203.0.0.1"),
    };
    // Alone, the bad address must give nothing; before and after the good one, it must not win by
    // its place.
    for (const InterfaceAddress& bad : unsuitable) {
        EXPECT_EQ(Chosen({bad}, 6), u"(none)") << std::string(bad.text.begin(), bad.text.end());
        EXPECT_EQ(Chosen({bad, good}, 6), u"2001:db8:1::1");
        EXPECT_EQ(Chosen({good, bad}, 6), u"2001:db8:1::1");
    }
    EXPECT_EQ(Chosen({V6({0x3f, 0xff}, u"3fff::1")}, 6), u"3fff::1");  // the end of 2000::/3
    EXPECT_EQ(Chosen({V6({0x40, 0x00}, u"4000::1")}, 6), u"(none)");
    EXPECT_EQ(Chosen({}, 6), u"(none)");
}

TEST(InterfaceChoice, IPv6TakesTheLongestLivedOfTheStableOnes) {
    // The preferred lifetime decides first. Between two of 3600 seconds the valid lifetime does,
    // so 9000 beats 7200. A record built without lifetimes gets kForever for both.
    const InterfaceAddress shortLived = V6({0x20, 0x01}, u"short", 600, 7200);
    const InterfaceAddress longer = V6({0x20, 0x02}, u"longer", 3600, 7200);
    const InterfaceAddress longerValid = V6({0x20, 0x03}, u"longer valid", 3600, 9000);
    const InterfaceAddress forever = V6({0x20, 0x04}, u"forever");
    const InterfaceAddress foreverToo = V6({0x20, 0x05}, u"forever too");
    EXPECT_EQ(Chosen({shortLived, longer}, 6), u"longer");
    EXPECT_EQ(Chosen({longer, shortLived}, 6), u"longer");
    EXPECT_EQ(Chosen({longer, longerValid, shortLived}, 6), u"longer valid");
    EXPECT_EQ(Chosen({shortLived, forever, longerValid}, 6), u"forever");
    EXPECT_EQ(Chosen({foreverToo, forever}, 6), u"forever too") << "the first of equals";
    // A temporary address outliving the stable ones is still never taken.
    EXPECT_EQ(Chosen({With(forever, [](auto& a) { a.temporary = true; }), shortLived}, 6),
              u"short");
}

TEST(InterfaceChoice, IPv4TakesTheFirstThatIsNeitherLoopbackNorLinkLocal) {
    const std::vector<InterfaceAddress> addresses = {
        V4(127, 0, u"127.0.0.1"), V4(127, 5, u"127.5.0.1"),     V4(169, 254, u"169.254.0.1"),
        V4(0, 0, u"0.0.0.1"),     V6({0x20, 0x01}, u"2001::1"), V4(10, 0, u"10.0.0.1"),
        V4(203, 0, u"203.0.0.1"),
    };
    EXPECT_EQ(Chosen(addresses, 4), u"10.0.0.1");
    // Differs from link-local in the second byte alone, so both bytes have to be looked at.
    EXPECT_EQ(Chosen({V4(169, 253, u"169.253.0.1")}, 4), u"169.253.0.1");
    EXPECT_EQ(Chosen({V4(127, 0, u"127.0.0.1"), V4(169, 254, u"169.254.0.1")}, 4), u"(none)");
}

}  // namespace
