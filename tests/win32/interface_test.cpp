// The interface read of the Win32 backend, on the adapters Wine shows (those of the Linux
// side). Wine gives no address a DAD state or suffix origin of its own choosing to test
// with, so the flags are tested on records (interface_choice_test) and here only what
// Wine can show: finding an adapter by either of its names, and its addresses.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "iplookup/interface_choice.h"
#include "platform/interface_addresses.h"

namespace {

struct Loopback {
    std::u16string friendlyName;
    std::u16string adapterName;
};

// The software loopback adapter, as the system's own list names it; false without one.
bool FindLoopback(Loopback& found) {
    ULONG size = 65536;
    auto bytes = std::make_unique<unsigned char[]>(size);
    auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(bytes.get());
    if (GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, adapters, &size) != ERROR_SUCCESS) {
        return false;
    }
    for (auto* a = adapters; a != nullptr; a = a->Next) {
        if (a->IfType == IF_TYPE_SOFTWARE_LOOPBACK && a->FriendlyName != nullptr) {
            found.friendlyName = reinterpret_cast<const char16_t*>(a->FriendlyName);
            found.adapterName.assign(a->AdapterName, a->AdapterName + strlen(a->AdapterName));
            return true;
        }
    }
    return false;
}

bool Holds(const std::vector<plat::InterfaceAddress>& addresses, const std::u16string& text) {
    return std::any_of(addresses.begin(), addresses.end(),
                       [&](const plat::InterfaceAddress& a) { return a.text == text; });
}

TEST(InterfaceRead, AnAdapterNoSystemHasIsNoInterface) {
    std::vector<plat::InterfaceAddress> addresses;
    EXPECT_EQ(plat::ReadInterfaceAddresses(u"no such adapter 7", addresses),
              plat::InterfaceRead::NoInterface);
    EXPECT_EQ(plat::ReadInterfaceAddresses(u"", addresses), plat::InterfaceRead::NoInterface);
    std::u16string address;
    EXPECT_EQ(InterfaceAddressOf(u"no such adapter 7", 4, address), InterfaceChoice::NoInterface);
}

// The loopback adapter by its friendly name and by its adapter name in other letter case:
// its addresses with their text, none of them suitable.
TEST(InterfaceRead, TheLoopbackAdapterByEitherNameHoldsOnlyLoopbackAddresses) {
    Loopback loopback;
    if (!FindLoopback(loopback)) {
        GTEST_SKIP() << "no loopback adapter in this system's list";
    }
    std::u16string upper = loopback.adapterName;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char16_t c) { return c >= u'a' && c <= u'z' ? c - 32 : c; });
    for (const std::u16string& name : {loopback.friendlyName, upper}) {
        std::vector<plat::InterfaceAddress> addresses;
        ASSERT_EQ(plat::ReadInterfaceAddresses(name, addresses), plat::InterfaceRead::Ok);
        EXPECT_TRUE(Holds(addresses, u"127.0.0.1"));
        for (const plat::InterfaceAddress& a : addresses) {
            EXPECT_FALSE(a.text.empty());
            EXPECT_TRUE(a.family == 4 || a.family == 6);
        }
        std::u16string address;
        EXPECT_EQ(InterfaceAddressOf(name, 4, address), InterfaceChoice::NoSuitableAddress);
    }
}

}  // namespace
