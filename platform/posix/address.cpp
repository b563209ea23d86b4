// The system's side of looking up and connecting to an address of either family.
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "deadline.h"
#include "platform/address.h"

namespace plat::sys {

namespace {

NetError ReasonOf(int error) {
    switch (error) {
        case ECONNREFUSED:
        case ECONNRESET:
            return NetError::kRefused;
        case ETIMEDOUT:
            return NetError::kTimedOut;
        default:
            return NetError::kUnreachable;  // ENETUNREACH, EHOSTUNREACH, EADDRNOTAVAIL, ...
    }
}

}  // namespace

SOCKET CreateTcpSocket(bool ipv6) {
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK,
                            IPPROTO_TCP);
    return fd < 0 ? kInvalidSocket : static_cast<SOCKET>(fd);
}

namespace {

bool MakeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

int BeginConnect(SOCKET s, const SocketAddress& to, NetError* error) {
    const int fd = static_cast<int>(s);
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(to.bytes),
                             static_cast<socklen_t>(to.length));
    if (rc == 0) {
        if (MakeBlocking(fd)) {
            return 1;
        }
        *error = NetError::kNoSocket;
        return -1;
    }
    // An interrupted connect goes on in the background, like one in progress.
    if (errno == EINPROGRESS || errno == EINTR) {
        return 0;
    }
    *error = ReasonOf(errno);
    return -1;
}

int WaitForConnect(const SOCKET* sockets, int n, Deadline until, NetError* outcome) {
    std::vector<pollfd> polls(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        polls[static_cast<std::size_t>(i)] = {static_cast<int>(sockets[i]), POLLOUT, 0};
    }
    for (;;) {
        const int wait = MillisecondsLeft(until);
        if (wait == 0) {
            return -1;
        }
        const int rc = ::poll(polls.data(), static_cast<nfds_t>(n), wait);
        if (rc < 0 && errno != EINTR) {
            // Nothing is known of the sockets then: the first is given up, so the loop ends.
            *outcome = NetError::kUnreachable;
            return 0;
        }
        for (int i = 0; rc > 0 && i < n; ++i) {
            if (polls[static_cast<std::size_t>(i)].revents == 0) {
                continue;
            }
            const int fd = static_cast<int>(sockets[i]);
            int why = 0;
            socklen_t size = sizeof why;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &why, &size) != 0) {
                why = errno;
            }
            *outcome = why != 0           ? ReasonOf(why)
                       : MakeBlocking(fd) ? NetError::kNone
                                          : NetError::kNoSocket;
            return i;
        }
    }
}

}  // namespace plat::sys
