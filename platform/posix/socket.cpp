#include "platform/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

SOCKET CreateTcpSocket() {
    // The protocol is looked up by name, as the Winsock code does; systems without a
    // protocols database still get TCP.
    int protocol = IPPROTO_TCP;
    protoent entry{};
    protoent* found = nullptr;
    char scratch[1024];
    if (getprotobyname_r("tcp", &entry, scratch, sizeof scratch, &found) == 0 && found) {
        protocol = found->p_proto;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol);
    return fd < 0 ? kInvalidSocket : static_cast<SOCKET>(fd);
}

bool ResolveIPv4(const char* host, std::uint32_t* address) {
    if (!host || !address || !*host) {
        return false;
    }
    in_addr dotted{};
    if (inet_pton(AF_INET, host, &dotted) == 1) {
        *address = dotted.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) {
        return false;
    }
    bool ok = false;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr) {
            *address = reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr.s_addr;
            ok = true;
            break;
        }
    }
    freeaddrinfo(list);
    return ok;
}

int Connect(SOCKET s, std::uint32_t address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    int rc;
    do {
        rc = ::connect(static_cast<int>(s), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (rc < 0 && errno == EINTR);
    return rc == 0 ? 0 : kSocketError;
}

int Send(SOCKET s, const char* data, int len) {
    if (len < 0) {
        return kSocketError;
    }
    ssize_t n;
    do {
        n = ::send(static_cast<int>(s), data, static_cast<size_t>(len), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? kSocketError : static_cast<int>(n);
}

int Recv(SOCKET s, char* buffer, int len) {
    if (len < 0) {
        return kSocketError;
    }
    ssize_t n;
    do {
        n = ::recv(static_cast<int>(s), buffer, static_cast<size_t>(len), 0);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? kSocketError : static_cast<int>(n);
}

int SetRecvTimeout(SOCKET s, int milliseconds) {
    if (milliseconds < 0) {
        return kSocketError;
    }
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    return setsockopt(static_cast<int>(s), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0
               ? 0
               : kSocketError;
}

int CloseSocket(SOCKET s) {
    if (s == kInvalidSocket) {
        return kSocketError;
    }
    return ::close(static_cast<int>(s)) == 0 ? 0 : kSocketError;
}

int GetHostName(char* buffer, int len) {
    if (!buffer || len <= 0) {
        return kSocketError;
    }
    if (::gethostname(buffer, static_cast<size_t>(len)) != 0) {
        return kSocketError;
    }
    buffer[len - 1] = '\0';
    return 0;
}

}  // namespace plat
