// The system's name lookup, which is the same call with the same meanings on every system
// (only the headers differ): blocking, without a deadline of its own.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>
#include <memory>
#include <string>

#include "platform/address.h"

namespace plat::sys {

bool IsAddressLiteral(const char* host) {
    in6_addr unused{};
    return inet_pton(AF_INET, host, &unused) == 1 || inet_pton(AF_INET6, host, &unused) == 1;
}

NetError LookupNow(const char* host, std::uint16_t port, std::vector<SocketAddress>& addresses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | (IsAddressLiteral(host) ? AI_NUMERICHOST : 0);
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host, service.c_str(), &hints, &found);
    // Freed however the copy below ends, a failed allocation included.
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, freeaddrinfo);
    if (rc != 0 || list == nullptr) {
        return rc == EAI_AGAIN ? NetError::kTimedOut : NetError::kNameNotFound;
    }
    for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) && ai->ai_addr &&
            ai->ai_addrlen <= sizeof(SocketAddress::bytes)) {
            SocketAddress a;
            std::memcpy(a.bytes, ai->ai_addr, ai->ai_addrlen);
            a.length = static_cast<int>(ai->ai_addrlen);
            a.ipv6 = ai->ai_family == AF_INET6;
            addresses.push_back(a);
        }
    }
    return addresses.empty() ? NetError::kNameNotFound : NetError::kNone;
}

}  // namespace plat::sys
