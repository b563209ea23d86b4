/*
 * Plays a small HTTP or SMTP server on the loopback address and holds back chosen answers. One
 * thread accepts and numbers the connections, and each then gets a thread that runs its session
 * and stops in Hold where an answer must wait. Release opens that gate for good, so later
 * connections pass straight through. The sockets stay open until the destructor has joined the
 * threads that use them.
 */
#include "held_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto kLongestWait = 60s;
// The waits for input are cut into slices of this length, so a set stop flag is noticed within
// about 50 ms.
constexpr int kPollMs = 50;

bool SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take just a part, so the loop goes on from done. MSG_NOSIGNAL turns a closed
        // connection into an error return instead of a signal that would end the test process.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads until buffer holds the terminator; false when the client closes or goes silent.
bool ReadUntil(int fd, std::string& buffer, const std::string& terminator,
               const std::atomic<bool>& stop) {
    // One deadline for the whole wait; bytes that trickle in do not extend it.
    const auto until = std::chrono::steady_clock::now() + kLongestWait;
    while (buffer.find(terminator) == std::string::npos) {
        if (stop || std::chrono::steady_clock::now() > until) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) {
            continue;
        }
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// The next line the client sends, without its end.
bool ReadLine(int fd, std::string& buffer, std::string& line, const std::atomic<bool>& stop) {
    if (!ReadUntil(fd, buffer, "\r\n", stop)) {
        return false;
    }
    size_t end = buffer.find("\r\n");
    line = buffer.substr(0, end);
    // What came after the line stays for the next read: from "NOOP\r\nQU" the line is NOOP and QU
    // remains.
    buffer.erase(0, end + 2);
    return true;
}

}  // namespace

HeldPeer::HeldPeer(Protocol protocol, std::string page, std::set<int> held)
    : protocol_(protocol), page_(std::move(page)), held_(std::move(held)) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at 0, so the system picks a free one and getsockname reports it. If a step
    // fails, listener_ stays -1 and ok() is false.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    listener_ = fd;
    port_ = ntohs(address.sin_port);
    // Started last, because the thread uses listener_ at once.
    listenThread_ = std::thread([this] { Listen(); });
}

HeldPeer::~HeldPeer() {
    // The order matters: the release wakes the held threads, the flag ends the read loops, and the
    // accepting thread is joined before served_ and clients_ are walked, since it adds to both.
    Release();
    stop_ = true;
    if (listenThread_.joinable()) {
        listenThread_.join();
    }
    for (std::thread& t : served_) {
        t.join();
    }
    for (int fd : clients_) {
        ::close(fd);
    }
    if (listener_ >= 0) {
        ::close(listener_);
    }
}

void HeldPeer::Release() {
    std::lock_guard guard(mutex_);
    // Set under the mutex, so a thread between testing the flag and going to sleep cannot miss the
    // wake-up.
    release_ = true;
    released_.notify_all();
}

void HeldPeer::Listen() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) {
            continue;
        }
        int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        int number = ++accepted_;
        clients_.push_back(client);
        served_.emplace_back([this, client, number] { Serve(client, number); });
    }
}

void HeldPeer::Serve(int client, int number) {
    if (protocol_ == Protocol::Http) {
        ServeHttp(client);
    } else {
        ServeSmtp(client, held_.count(number) > 0);
    }
    // The client may still be reading; the descriptor is closed with the peer.
    ::shutdown(client, SHUT_WR);
}

void HeldPeer::Hold() {
    ++waiting_;
    std::unique_lock lock(mutex_);
    // The predicate also covers a release that came before the wait. After 60 seconds without one
    // the answer goes out anyway.
    released_.wait_for(lock, kLongestWait, [this] { return release_; });
    --waiting_;
}

void HeldPeer::ServeHttp(int client) {
    std::string request;
    if (!ReadUntil(client, request, "\r\n\r\n", stop_)) {
        return;
    }
    Hold();
    SendAll(client, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                        std::to_string(page_.size()) + "\r\nConnection: close\r\n\r\n" + page_);
}

void HeldPeer::ServeSmtp(int client, bool held) {
    std::string buffer;
    std::string line;
    if (!SendAll(client, "220 held peer\r\n")) {
        return;
    }
    int loginLines = 0;  // the user name and the password that follow AUTH LOGIN
    while (ReadLine(client, buffer, line, stop_)) {
        std::string reply = "250 ok\r\n";
        if (loginLines > 0) {
            // AUTH LOGIN sets the counter to 2. The user name takes it to 1 and gets the second
            // 334, the password takes it to 0 and gets 235.
            reply = --loginLines > 0 ? "334 UGFzc3dvcmQ6\r\n" : "235 ok\r\n";
        } else if (line.rfind("AUTH LOGIN", 0) == 0) {
            loginLines = 2;
            reply = "334 VXNlcm5hbWU6\r\n";
        } else if (line == "DATA") {
            if (!SendAll(client, "354 go on\r\n")) {
                return;
            }
            // The line end before the closing dot may be the one ReadLine took with DATA. An empty
            // message leaves just ".\r\n", which becomes "\r\n.\r\n" and is found.
            buffer.insert(0, "\r\n");  // the message may be empty
            if (!ReadUntil(client, buffer, "\r\n.\r\n", stop_)) {
                return;
            }
            buffer.erase(0, buffer.find("\r\n.\r\n") + 5);
            // The message has been read in full by now, so the client is waiting for its answer
            // alone.
            if (held) {
                Hold();
            }
            reply = "250 queued\r\n";
        } else if (line == "QUIT") {
            SendAll(client, "221 bye\r\n");
            return;
        }
        if (!SendAll(client, reply)) {
            return;
        }
    }
}
