// The interface read on a network of the test's own: a namespace whose loopback holds
// the addresses the test gives it.
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "iplookup/interface_choice.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/text.h"

namespace {

const char* ChoiceName(InterfaceChoice choice) {
    switch (choice) {
        case InterfaceChoice::Found:
            return "found";
        case InterfaceChoice::NoInterface:
            return "no interface";
        case InterfaceChoice::NoSuitableAddress:
            return "no suitable address";
        case InterfaceChoice::Failed:
            return "failed";
    }
    return "?";
}

// What the program would read for each family of name, then every record of lo.
std::string Report(const std::string& name) {
    std::ostringstream out;
    for (int family : {4, 6}) {
        std::u16string address;
        const InterfaceChoice choice = InterfaceAddressOf(Wide(name), family, address);
        out << name << " IPv" << family << ": " << ChoiceName(choice) << " " << Utf8(address)
            << "\n";
    }
    return out.str();
}

std::string Records() {
    std::vector<plat::InterfaceAddress> addresses;
    std::ostringstream out;
    if (plat::ReadInterfaceAddresses(u"lo", addresses) != plat::InterfaceRead::Ok) {
        return "read failed";
    }
    for (const plat::InterfaceAddress& a : addresses) {
        out << Utf8(a.text) << (a.deprecated ? " deprecated" : "")
            << (a.temporary ? " temporary" : "") << (a.tentative ? " tentative" : "")
            << " preferred "
            << (a.preferredLifetime == plat::kForever ? "forever"
                : a.preferredLifetime > 1900 && a.preferredLifetime <= 2000
                    ? "about 2000"
                    : std::to_string(a.preferredLifetime))
            << "\n";
    }
    return out.str();
}

// Runs the steps in a network namespace of a child of its own; what it saw, or why it
// could not.
std::string InNamespace(const std::string& script) {
    TempDir dir;
    const std::string file = dir.file("seen");
    const int code = support::RunInChild(
        [&] {
            if (::unshare(CLONE_NEWNET) != 0) {
                return 77;
            }
            if (std::system(("ip link set lo up && " + script).c_str()) != 0) {
                return 78;
            }
            std::ofstream(file) << Report("lo") << Report("nosuch0") << Records();
            return 0;
        },
        false);
    if (code == 77 || code == 78) {
        return "skip";
    }
    return code == 0 ? ReadBytes(file) : "child failed " + std::to_string(code);
}

TEST(InterfaceRead, LoopbackOfANamespaceOfOurOwn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a network namespace needs root";
    }
    // Only the loopback addresses: the interface is there, but holds nothing suitable.
    const std::string bare = InNamespace("true");
    if (bare == "skip") {
        GTEST_SKIP() << "no network namespace or ip command here";
    }
    EXPECT_EQ(bare,
              "lo IPv4: no suitable address \n"
              "lo IPv6: no suitable address \n"
              "nosuch0 IPv4: no interface \n"
              "nosuch0 IPv6: no interface \n"
              "127.0.0.1 preferred forever\n"
              "::1 preferred forever\n");

    // IPv4: link-local before the address that will do. IPv6: a deprecated address that
    // lives forever (preferred lifetime 0), ULA and link-local beside a stable one of
    // 2000 seconds.
    const std::string addresses =
        "ip addr add 169.254.7.7/16 dev lo && ip addr add 203.0.113.9/32 dev lo && "
        "ip -6 addr add 2001:db8:1::5/64 dev lo preferred_lft 0 valid_lft forever && "
        "ip -6 addr add 2001:db8:2::6/64 dev lo valid_lft 3000 preferred_lft 2000 && "
        "ip -6 addr add fd00::8/64 dev lo && ip -6 addr add fe80::9/64 dev lo";
    const std::string seen = InNamespace(addresses);
    EXPECT_NE(seen.find("lo IPv4: found 203.0.113.9\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("lo IPv6: found 2001:db8:2::6\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("2001:db8:1::5 deprecated preferred 0\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("2001:db8:2::6 preferred about 2000\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("fd00::8 preferred forever\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("169.254.7.7 preferred forever\n"), std::string::npos) << seen;

    // A stable address without end outlives the one of 2000 seconds.
    const std::string forever =
        InNamespace(addresses + " && ip -6 addr add 2001:db8:3::7/64 dev lo");
    EXPECT_NE(forever.find("lo IPv6: found 2001:db8:3::7\n"), std::string::npos) << forever;
}

}  // namespace
