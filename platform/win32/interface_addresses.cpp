#include "platform/interface_addresses.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <cstring>
#include <memory>

namespace plat {

namespace {

// The list changes while it is asked for when an adapter comes or goes: a few tries.
constexpr int kTries = 4;

struct AdapterList {
    std::unique_ptr<unsigned char[]> bytes;
    const IP_ADAPTER_ADDRESSES* first = nullptr;
};

bool ReadAdapters(AdapterList& list) {
    ULONG size = 16384;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        list.bytes = std::make_unique<unsigned char[]>(size);
        auto* adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(list.bytes.get());
        const ULONG result = ::GetAdaptersAddresses(
            AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
            nullptr, adapters, &size);
        if (result == ERROR_SUCCESS) {
            list.first = adapters;
            return true;
        }
        if (result == ERROR_NO_DATA) {
            return true;  // no adapter at all
        }
        if (result != ERROR_BUFFER_OVERFLOW) {
            return false;
        }
    }
    return false;
}

bool SameName(const wchar_t* a, const std::u16string& b) {
    return a != nullptr &&
           ::CompareStringOrdinal(a, -1, reinterpret_cast<const wchar_t*>(b.c_str()),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool SameAdapterName(const char* a, const std::u16string& b) {
    if (a == nullptr || std::strlen(a) != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] > 0x7F || ::tolower(static_cast<unsigned char>(a[i])) != ::tolower(b[i])) {
            return false;
        }
    }
    return true;
}

bool ReadUnicast(const IP_ADAPTER_UNICAST_ADDRESS& unicast, InterfaceAddress& address) {
    const SOCKADDR* socketAddress = unicast.Address.lpSockaddr;
    if (socketAddress == nullptr) {
        return false;
    }
    const void* bytes = nullptr;
    if (socketAddress->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(socketAddress);
        address.family = 4;
        std::memcpy(address.bytes.data(), &v4->sin_addr, 4);
        bytes = &v4->sin_addr;
    } else if (socketAddress->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(socketAddress);
        address.family = 6;
        std::memcpy(address.bytes.data(), &v6->sin6_addr, 16);
        bytes = &v6->sin6_addr;
    } else {
        return false;
    }
    wchar_t text[INET6_ADDRSTRLEN] = {};
    if (::InetNtopW(socketAddress->sa_family, const_cast<void*>(bytes), text, INET6_ADDRSTRLEN) ==
        nullptr) {
        return false;
    }
    address.text = reinterpret_cast<const char16_t*>(text);
    // A random suffix is what Windows gives a privacy (temporary) address.
    address.temporary = unicast.SuffixOrigin == IpSuffixOriginRandom;
    address.deprecated = unicast.DadState == IpDadStateDeprecated;
    address.tentative = unicast.DadState == IpDadStateTentative;
    address.duplicate =
        unicast.DadState == IpDadStateDuplicate || unicast.DadState == IpDadStateInvalid;
    address.preferredLifetime = unicast.PreferredLifetime;
    address.validLifetime = unicast.ValidLifetime;
    return true;
}

}  // namespace

InterfaceRead ReadInterfaceAddresses(const std::u16string& name,
                                     std::vector<InterfaceAddress>& addresses) {
    addresses.clear();
    AdapterList list;
    if (!ReadAdapters(list)) {
        return InterfaceRead::Failed;
    }
    for (const IP_ADAPTER_ADDRESSES* adapter = list.first; adapter != nullptr;
         adapter = adapter->Next) {
        if (name.empty() || (!SameName(adapter->FriendlyName, name) &&
                             !SameAdapterName(adapter->AdapterName, name))) {
            continue;
        }
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress;
             unicast != nullptr; unicast = unicast->Next) {
            InterfaceAddress address;
            if (ReadUnicast(*unicast, address)) {
                addresses.push_back(std::move(address));
            }
        }
        return InterfaceRead::Ok;
    }
    return InterfaceRead::NoInterface;
}

}  // namespace plat
