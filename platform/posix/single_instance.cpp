#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "show_exchange.h"
#include "utf8.h"

namespace plat {

namespace {

constexpr char kLockName[] = "/zembra.lock";
// An abstract socket named after the lock file itself (its device and inode), so every
// way of writing the folder's path leads to the same one, and nothing is left on disk.
sockaddr_un SocketAddress(const std::string& name, socklen_t& length) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays zero, which marks the name as abstract, so the name gets
    // one byte less.
    const size_t n = std::min(name.size(), sizeof(address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, name.data(), n);
    // An abstract name is delimited by this length, not by a terminator. Counting unused bytes
    // would make it a different name, so both sides compute it here.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return address;
}

// The abstract namespace is open to every user of the machine: only our own user's
// processes are listened to or believed.
bool PeerIsOurUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

void SetTimeouts(int fd, int ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

}  // namespace

SingleInstance::Claim SingleInstance::Take(const std::u16string& folder, std::string_view mode) {
    const std::string path = ToUtf8(folder) + kLockName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st {};
    const int why = fd < 0 || fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
    if (why != 0) {
        error_ = path + ": " + std::strerror(why);
        if (fd >= 0)
            close(fd);
        return Claim::Failed;
    }
    lock_ = fd;
    address_ = "zembra-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK) {
            error_ = path + ": " + std::strerror(errno);
            return Claim::Failed;
        }
        // The holder writes "pid mode" right after taking the lock.
        char text[64] = {};
        const ssize_t n = pread(fd, text, sizeof(text) - 1, 0);
        if (n > 0) {
            char word[32] = {};
            if (std::sscanf(text, "%ld %31s", &otherPid_, word) >= 1)
                otherMode_ = word;
        }
        return Claim::Running;
    }
    const std::string record = std::to_string(getpid()) + " " + std::string(mode) + "\n";
    // Written over the last holder's record, and the file cut only when that one was
    // longer: a cut costs the file system more than the write.
    const auto size = static_cast<off_t>(record.size());
    const bool recorded = pwrite(fd, record.data(), record.size(), 0) == size &&
                          (st.st_size <= size || ftruncate(fd, size) == 0);
    (void)recorded;  // unrecorded, a later start only misses our pid: the lock holds
    return Claim::First;
}

}  // namespace plat

namespace plat::exchange {

struct Listening {
    int fd;
};

Listening* StartListening(const std::string& address) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return nullptr;
    }
    socklen_t length = 0;
    const sockaddr_un at = SocketAddress(address, length);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&at), length) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return nullptr;
    }
    return new Listening{fd};
}

bool AcceptPeer(Listening& listening, Handle* peer) {
    for (;;) {
        const int fd = accept4(listening.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 && PeerIsOurUser(fd)) {
            *peer = fd;
            return true;
        }
        if (fd >= 0) {
            close(fd);
        } else if (errno != EINTR && errno != ECONNABORTED) {
            StopListening(&listening);
            return false;
        }
    }
}

void EndPeer(Listening&, Handle peer) {
    close(static_cast<int>(peer));
}

void StopListening(Listening* listening) {
    close(listening->fd);
    delete listening;
}

bool TryOpen(const std::string& address, int ms, Handle* peer, bool* tryAgain) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *tryAgain = false;
        return false;
    }
    SetTimeouts(fd, ms > 0 ? ms : 1);
    socklen_t length = 0;
    const sockaddr_un at = SocketAddress(address, length);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&at), length) != 0) {
        close(fd);
        *tryAgain = true;
        return false;
    }
    *peer = fd;
    return true;
}

bool TrustHolder(Handle peer) {
    return PeerIsOurUser(static_cast<int>(peer));
}

void ClosePeer(Handle peer) {
    close(static_cast<int>(peer));
}

std::string ReadSome(Handle peer, int ms) {
    SetTimeouts(static_cast<int>(peer), ms);
    char buffer[64];
    const ssize_t n = recv(static_cast<int>(peer), buffer, sizeof(buffer), 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool SendAll(Handle peer, std::string_view text, int ms) {
    SetTimeouts(static_cast<int>(peer), ms);
    return send(static_cast<int>(peer), text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
}

}  // namespace plat::exchange
