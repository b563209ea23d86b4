#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "deadline.h"

namespace plat {

namespace {

// Waits until the socket is ready for events (or has failed, which the next call finds
// out). False when the deadline passed first, or the wait itself failed.
bool WaitReady(int fd, short events, Deadline deadline) {
    for (;;) {
        const int wait = MillisecondsLeft(deadline);
        if (wait == 0) {
            return false;
        }
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, wait);
        if (rc > 0) {
            return true;
        }
        if (rc < 0 && errno != EINTR) {
            // Nothing is known of the socket then; a connect in progress must not pass.
            return false;
        }
    }
}

// A call that would block waits until the socket is ready and is tried again: the bytes
// (or the room) are usually there already, and then no wait is asked for.
bool WouldBlock() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// One receive; flags add MSG_PEEK.
int RecvBy(SOCKET s, char* buffer, int len, Deadline deadline, int flags) {
    if (len < 0) {
        return kSocketError;
    }
    const int fd = static_cast<int>(s);
    // A passed deadline fails even with bytes waiting.
    while (MillisecondsLeft(deadline) != 0) {
        const ssize_t n = ::recv(fd, buffer, static_cast<size_t>(len), flags | MSG_DONTWAIT);
        if (n >= 0) {
            return static_cast<int>(n);
        }
        if (errno != EINTR && (!WouldBlock() || !WaitReady(fd, POLLIN, deadline))) {
            break;
        }
    }
    return kSocketError;
}

}  // namespace

SOCKET CreateTcpSocket() {
    // IPPROTO_TCP is the number a lookup of "tcp" in the protocols database gives; asking
    // the name service for it cost more than the rest of a query's set-up.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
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

int Connect(SOCKET s, std::uint32_t address, std::uint16_t port, Deadline deadline) {
    const int fd = static_cast<int>(s);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return kSocketError;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // An interrupted connect goes on in the background, like one in progress.
    if (rc < 0 && (errno == EINPROGRESS || errno == EINTR)) {
        int error = 0;
        socklen_t size = sizeof error;
        rc = WaitReady(fd, POLLOUT, deadline) &&
                     ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0
                 ? 0
                 : -1;
    }
    // The socket goes back to blocking for the calls without a deadline.
    if (::fcntl(fd, F_SETFL, flags) != 0) {
        rc = -1;
    }
    return rc == 0 ? 0 : kSocketError;
}

int Send(SOCKET s, const char* data, int len, Deadline deadline) {
    if (len < 0) {
        return kSocketError;
    }
    const int fd = static_cast<int>(s);
    int done = 0;
    while (done < len && MillisecondsLeft(deadline) != 0) {
        const ssize_t n =
            ::send(fd, data + done, static_cast<size_t>(len - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            done += static_cast<int>(n);
        } else if (errno != EINTR && (!WouldBlock() || !WaitReady(fd, POLLOUT, deadline))) {
            break;
        }
    }
    return done == len ? len : kSocketError;
}

int Recv(SOCKET s, char* buffer, int len, Deadline deadline) {
    return RecvBy(s, buffer, len, deadline, 0);
}

int Peek(SOCKET s, char* buffer, int len, Deadline deadline) {
    return RecvBy(s, buffer, len, deadline, MSG_PEEK);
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
