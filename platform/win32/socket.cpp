// Winsock. The mail library starts it when it is loaded, and the program links the
// library, so every socket here is made after WSAStartup.
#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include "deadline.h"

// Outside namespace plat, where SOCKET in the macro would name our own type.
constexpr ::SOCKET kNoNativeSocket = INVALID_SOCKET;
constexpr int kNativeError = SOCKET_ERROR;

namespace plat {

namespace {

::SOCKET Native(SOCKET s) {
    return static_cast<::SOCKET>(s);
}

// Non-blocking while a call with a deadline runs, blocking again for the others.
bool SetBlocking(SOCKET s, bool blocking) {
    // FIONBIO takes 1 for non-blocking and 0 for blocking, the reverse of the parameter.
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(Native(s), FIONBIO, &nonBlocking) == 0;
}

// Yes lets the caller try its call. The callers here treat Late and Failed alike, so a passed
// deadline reaches the program as kSocketError.
enum class Ready { Yes, Late, Failed };

// Waits with select rather than WSAPoll, which misses a refused connection on older
// Windows. A failed connect shows in the exception set.
Ready WaitReady(SOCKET s, bool write, Deadline deadline) {
    for (;;) {
        const int wait = MillisecondsLeft(deadline);
        // Zero means the deadline has passed. A negative value is no limit: select then gets a
        // null timeout below and waits until something happens.
        if (wait == 0) {
            return Ready::Late;
        }
        // select overwrites both sets with its findings, so they are filled anew on each pass.
        fd_set ready;
        fd_set failed;
        FD_ZERO(&ready);
        FD_ZERO(&failed);
        FD_SET(Native(s), &ready);
        FD_SET(Native(s), &failed);
        timeval tv{};
        // 1500 ms becomes 1 s and 500000 µs.
        tv.tv_sec = wait / 1000;
        tv.tv_usec = (wait % 1000) * 1000;
        const int rc = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed,
                                wait < 0 ? nullptr : &tv);
        if (rc == kNativeError || FD_ISSET(Native(s), &failed)) {
            return Ready::Failed;
        }
        // With rc 0 the time ran out: the loop asks the deadline again, and that ends the wait as
        // Late.
        if (rc > 0) {
            return Ready::Yes;
        }
    }
}

// Shared by Recv and Peek, which differ only in flags. Returns after the first successful recv, so
// fewer than len bytes may come; 0 means the peer closed its side.
int RecvBy(SOCKET s, char* buffer, int len, Deadline deadline, int flags) {
    if (len < 0 || !SetBlocking(s, false)) {
        return kSocketError;
    }
    int result = kSocketError;
    while (WaitReady(s, false, deadline) == Ready::Yes) {
        const int n = ::recv(Native(s), buffer, len, flags);
        if (n != kNativeError) {
            result = n;
            break;
        }
        // Ready is only a hint: when recv would still block, the wait starts again with the time
        // that is left.
        if (::WSAGetLastError() != WSAEWOULDBLOCK) {
            break;
        }
    }
    // The calls without a deadline rely on a blocking socket, so a result counts only once that
    // mode is back.
    return SetBlocking(s, true) ? result : kSocketError;
}

}  // namespace

SOCKET CreateTcpSocket() {
    ::SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoNativeSocket) {
        return kInvalidSocket;
    }
    // A child started through the shell must not keep the connection open.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<SOCKET>(s);
}

// The address is in network byte order, as Connect takes it. On failure *address is left
// untouched.
bool ResolveIPv4(const char* host, std::uint32_t* address) {
    if (!host || !address || !*host) {
        return false;
    }
    in_addr dotted{};
    if (::inet_pton(AF_INET, host, &dotted) == 1) {
        *address = dotted.s_addr;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &list) != 0 || !list) {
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
    ::freeaddrinfo(list);
    return ok;
}

int Connect(SOCKET s, std::uint32_t address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Only the port is swapped; the address already has network order.
    to.sin_port = ::htons(port);
    to.sin_addr.s_addr = address;
    int rc = ::connect(Native(s), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return rc == 0 ? 0 : kSocketError;
}

int Send(SOCKET s, const char* data, int len) {
    if (len < 0) {
        return kSocketError;
    }
    int n = ::send(Native(s), data, len, 0);
    return n == kNativeError ? kSocketError : n;
}

int Recv(SOCKET s, char* buffer, int len) {
    if (len < 0) {
        return kSocketError;
    }
    int n = ::recv(Native(s), buffer, len, 0);
    return n == kNativeError ? kSocketError : n;
}

int SetRecvTimeout(SOCKET s, int milliseconds) {
    if (milliseconds < 0) {
        return kSocketError;
    }
    // Winsock takes this timeout as a DWORD of milliseconds, not a timeval; 0 means waiting
    // without limit.
    DWORD ms = static_cast<DWORD>(milliseconds);
    return ::setsockopt(Native(s), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms),
                        sizeof ms) == 0
               ? 0
               : kSocketError;
}

int Connect(SOCKET s, std::uint32_t address, std::uint16_t port, Deadline deadline) {
    if (!SetBlocking(s, false)) {
        return kSocketError;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(port);
    to.sin_addr.s_addr = address;
    int rc = ::connect(Native(s), reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // A non-blocking connect normally reports WSAEWOULDBLOCK while the handshake goes on. Any
    // other error keeps rc nonzero and skips the wait.
    if (rc != 0 && ::WSAGetLastError() == WSAEWOULDBLOCK) {
        int error = 0;
        int size = sizeof error;
        // Writable means the attempt has ended; SO_ERROR tells whether it ended well.
        rc = WaitReady(s, true, deadline) == Ready::Yes &&
                     ::getsockopt(Native(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                                  &size) == 0 &&
                     error == 0
                 ? 0
                 : -1;
    }
    if (!SetBlocking(s, true)) {
        rc = -1;
    }
    return rc == 0 ? 0 : kSocketError;
}

// All or nothing: returns len, or kSocketError even when part of the data has already gone out. A
// len of 0 succeeds without waiting.
int Send(SOCKET s, const char* data, int len, Deadline deadline) {
    if (len < 0 || !SetBlocking(s, false)) {
        return kSocketError;
    }
    int done = 0;
    while (done < len && WaitReady(s, true, deadline) == Ready::Yes) {
        const int n = ::send(Native(s), data + done, len - done, 0);
        if (n != kNativeError) {
            // send may take only a part: of 1000 bytes with 600 taken, the next pass offers the
            // remaining 400 from data + 600.
            done += n;
        } else if (::WSAGetLastError() != WSAEWOULDBLOCK) {
            break;
        }
    }
    return SetBlocking(s, true) && done == len ? len : kSocketError;
}

int Recv(SOCKET s, char* buffer, int len, Deadline deadline) {
    return RecvBy(s, buffer, len, deadline, 0);
}

// MSG_PEEK leaves the bytes queued, so the next Recv gets them again.
int Peek(SOCKET s, char* buffer, int len, Deadline deadline) {
    return RecvBy(s, buffer, len, deadline, MSG_PEEK);
}

int CloseSocket(SOCKET s) {
    if (s == kInvalidSocket) {
        return kSocketError;
    }
    return ::closesocket(Native(s)) == 0 ? 0 : kSocketError;
}

int GetHostName(char* buffer, int len) {
    if (!buffer || len <= 0) {
        return kSocketError;
    }
    if (::gethostname(buffer, len) != 0) {
        return kSocketError;
    }
    buffer[len - 1] = '\0';
    return 0;
}

}  // namespace plat
