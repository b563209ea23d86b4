// The system's side of looking up and connecting to an address of either family (Winsock).
#include <winsock2.h>
#include <ws2tcpip.h>

#include "deadline.h"
#include "platform/address.h"

// Outside namespace plat, where SOCKET in the macro would name our own type.
constexpr ::SOCKET kNoNativeSocket = INVALID_SOCKET;
constexpr int kNativeError = SOCKET_ERROR;

namespace plat::sys {

namespace {

::SOCKET Native(SOCKET s) {
    return static_cast<::SOCKET>(s);
}

NetError ReasonOf(int error) {
    switch (error) {
        case WSAECONNREFUSED:
        case WSAECONNRESET:
            return NetError::kRefused;
        case WSAETIMEDOUT:
            return NetError::kTimedOut;
        default:
            return NetError::kUnreachable;  // WSAENETUNREACH, WSAEHOSTUNREACH, ...
    }
}

bool SetBlocking(SOCKET s, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(Native(s), FIONBIO, &nonBlocking) == 0;
}

}  // namespace

SOCKET CreateTcpSocket(bool ipv6) {
    const ::SOCKET s = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoNativeSocket) {
        return kInvalidSocket;
    }
    // A child started through the shell must not keep the connection open.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    if (!SetBlocking(static_cast<SOCKET>(s), false)) {
        ::closesocket(s);
        return kInvalidSocket;
    }
    return static_cast<SOCKET>(s);
}

int BeginConnect(SOCKET s, const SocketAddress& to, NetError* error) {
    if (::connect(Native(s), reinterpret_cast<const sockaddr*>(to.bytes), to.length) == 0) {
        if (SetBlocking(s, true)) {
            return 1;
        }
        *error = NetError::kNoSocket;
        return -1;
    }
    const int why = ::WSAGetLastError();
    if (why == WSAEWOULDBLOCK) {
        return 0;
    }
    *error = ReasonOf(why);
    return -1;
}

// With select rather than WSAPoll, which misses a refused connection on older Windows: a
// failed connect shows in the exception set.
int WaitForConnect(const SOCKET* sockets, int n, Deadline until, NetError* outcome) {
    for (;;) {
        const int wait = MillisecondsLeft(until);
        if (wait == 0) {
            return -1;
        }
        fd_set ready;
        fd_set failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        for (int i = 0; i < n && i < FD_SETSIZE; ++i) {
            FD_SET(Native(sockets[i]), &ready);
            FD_SET(Native(sockets[i]), &failed);
        }
        timeval tv{};
        tv.tv_sec = wait / 1000;
        tv.tv_usec = (wait % 1000) * 1000;
        const int rc = ::select(0, nullptr, &ready, &failed, wait < 0 ? nullptr : &tv);
        if (rc == kNativeError) {
            // Nothing is known of the sockets then: the first is given up, so the loop ends.
            *outcome = NetError::kUnreachable;
            return 0;
        }
        for (int i = 0; rc > 0 && i < n; ++i) {
            const bool fail = FD_ISSET(Native(sockets[i]), &failed);
            if (!fail && !FD_ISSET(Native(sockets[i]), &ready)) {
                continue;
            }
            int why = 0;
            int size = sizeof why;
            if (::getsockopt(Native(sockets[i]), SOL_SOCKET, SO_ERROR,
                             reinterpret_cast<char*>(&why), &size) != 0) {
                why = ::WSAGetLastError();
            }
            if (fail && why == 0) {
                why = WSAECONNREFUSED;
            }
            *outcome = why != 0                        ? ReasonOf(why)
                       : SetBlocking(sockets[i], true) ? NetError::kNone
                                                       : NetError::kNoSocket;
            return i;
        }
    }
}

}  // namespace plat::sys
