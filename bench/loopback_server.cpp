/*
 * Plays the fixed servers the benchmarks talk to, over real sockets on loopback. A base class owns
 * the listening socket and one thread, which accepts a connection, has the concrete server play
 * its part, counts it if that went to the end, and closes it before taking the next. The stop flag
 * is shared between that thread and the owner, and is looked at between short polls. Concrete
 * servers start the thread in their own constructor and stop it in their own destructor, because
 * the thread calls a virtual method.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// No single wait of a server is longer, and the thread looks at its stop flag this often.
constexpr int kWaitMs = 10000;
constexpr int kTickMs = 100;

}  // namespace

LoopbackServer::LoopbackServer() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, which lets the system pick a free one; getsockname then reads back
    // which it was.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(listener_);
        listener_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer() {
    // Usually the concrete destructor has already stopped the thread. The listener is closed only
    // after the join, so the thread never polls a closed descriptor.
    stop();
    if (listener_ >= 0) {
        close(listener_);
    }
}

void LoopbackServer::start() {
    if (listener_ >= 0) {
        thread_ = std::thread([this] { run(); });
    }
}

void LoopbackServer::stop() {
    stopping_ = true;
    // A joined thread is no longer joinable, so a second call does nothing, as does a call when
    // the thread never started.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LoopbackServer::run() {
    while (!stopping_) {
        pollfd p{listener_, POLLIN, 0};
        // A time-out gives 0 and an error -1; both lead back to the check of the stop flag.
        if (poll(&p, 1, kTickMs) != 1) {
            continue;
        }
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        if (serve(client)) {
            ++served_;
        }
        close(client);
    }
}

bool LoopbackServer::readUntil(int fd, std::string& received, std::size_t& consumed,
                               const char* terminator) {
    // Adds up only the ticks in which nothing came, over the whole call: 100 silent ticks of 100
    // ms reach the limit of 10000.
    int waited = 0;
    for (;;) {
        const std::size_t at = received.find(terminator, consumed);
        if (at != std::string::npos) {
            consumed = at + std::strlen(terminator);
            return true;
        }
        if (stopping_ || waited >= kWaitMs) {
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kTickMs);
        if (ready == 0) {
            waited += kTickMs;
            continue;
        }
        char buffer[4096];
        const ssize_t n = ready < 0 ? -1 : recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        // Bytes past the terminator stay in received for the next call, and a terminator split
        // over two reads is still found.
        received.append(buffer, static_cast<std::size_t>(n));
    }
}

bool LoopbackServer::sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a peer that has
        // gone into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The response is in place before the thread that reads it starts.
PageServer::PageServer(std::string response) : response_(std::move(response)) {
    start();
}

PageServer::~PageServer() {
    stop();
}

bool PageServer::serve(int client) {
    std::string request;
    std::size_t consumed = 0;
    // The blank line after the headers ends the request; no body is waited for.
    return readUntil(client, request, consumed, "\r\n\r\n") && sendAll(client, response_);
}

MailServer::MailServer() {
    start();
}

MailServer::~MailServer() {
    stop();
}

bool MailServer::serve(int client) {
    if (!sendAll(client, "220 bench ESMTP\r\n")) {
        return false;
    }
    std::string received;
    std::size_t consumed = 0;
    // The two lines after AUTH LOGIN are the credentials.
    int credentials = 0;
    for (;;) {
        const std::size_t begin = consumed;
        if (!readUntil(client, received, consumed, "\r\n")) {
            return false;
        }
        const std::string line = received.substr(begin, consumed - begin);
        const auto is = [&line](const char* verb) { return line.rfind(verb, 0) == 0; };
        std::string reply;
        if (credentials > 0) {
            // The count runs 2, 1, 0: the first line after AUTH LOGIN gets the 334, the second the
            // 235. This is tested before the verbs, so a credential is never taken for a command.
            reply = --credentials > 0 ? "334 UGFzc3dvcmQ6\r\n"
                                      : "235 2.7.0 Authentication successful\r\n";
        } else if (is("HELO ") || is("EHLO ")) {
            reply = "250 bench\r\n";
        } else if (is("AUTH LOGIN")) {
            credentials = 2;
            reply = "334 VXNlcm5hbWU6\r\n";
        } else if (is("MAIL FROM:") || is("RCPT TO:")) {
            reply = "250 OK\r\n";
        } else if (is("DATA")) {
            if (!sendAll(client, "354 End data with <CR><LF>.<CR><LF>\r\n") ||
                !readUntil(client, received, consumed, "\r\n.\r\n")) {
                return false;
            }
            reply = "250 OK: queued\r\n";
        } else if (is("QUIT")) {
            // The only way out with true, so a session counts as served only if it reached QUIT.
            return sendAll(client, "221 Bye\r\n");
        } else {
            reply = "500 unknown command\r\n";
        }
        if (!sendAll(client, reply)) {
            return false;
        }
        // What has been answered is not searched again.
        received.erase(0, consumed);
        // The erase moved any bytes already received beyond this line to the front, so the search
        // starts there.
        consumed = 0;
    }
}
