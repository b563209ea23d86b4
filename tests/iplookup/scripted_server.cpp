#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Every wait of the server ends within this, so a broken client cannot hang a test.
constexpr int kTimeLimitMs = 15000;

int BoundSocket(std::uint16_t* port) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (s >= 0) {
            close(s);
        }
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return s;
}

bool WaitReadable(int s, int ms) {
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

}  // namespace

Script Reply(std::string bytes) {
    return Script{{Segment{std::move(bytes), 0}}, false};
}

Script Split(const std::vector<std::string>& pieces, int pauseMs) {
    Script script;
    for (const auto& piece : pieces) {
        script.segments.push_back(Segment{piece, script.segments.empty() ? 0 : pauseMs});
    }
    return script;
}

ScriptedServer::ScriptedServer(Script script) : script_(std::move(script)) {
    listener_ = BoundSocket(&port_);
    if (listener_ >= 0 && listen(listener_, 1) == 0) {
        thread_ = std::thread([this] { serve(); });
    }
}

ScriptedServer::~ScriptedServer() {
    join();
    if (listener_ >= 0) {
        close(listener_);
    }
}

void ScriptedServer::join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string ScriptedServer::request() {
    join();
    std::lock_guard lock(mutex_);
    return request_;
}

bool ScriptedServer::clientClosedFirst() {
    join();
    std::lock_guard lock(mutex_);
    return clientClosedFirst_;
}

void ScriptedServer::serve() {
    if (!WaitReadable(listener_, kTimeLimitMs)) {
        return;
    }
    const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
        return;
    }
    const int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    // The request: up to its empty line; the client sends nothing after it.
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 &&
           WaitReadable(c, kTimeLimitMs)) {
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) {
            break;
        }
        request.append(buf, static_cast<std::size_t>(n));
    }
    {
        std::lock_guard lock(mutex_);
        request_ = request;
    }

    bool sent = true;
    for (const auto& segment : script_.segments) {
        if (segment.pauseMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(segment.pauseMs));
        }
        std::size_t done = 0;
        while (sent && done < segment.bytes.size()) {
            const ssize_t n =
                send(c, segment.bytes.data() + done, segment.bytes.size() - done, MSG_NOSIGNAL);
            sent = n > 0;
            done += sent ? static_cast<std::size_t>(n) : 0;
        }
    }
    if (script_.stall && sent) {
        // Hold the line until the client gives up: its end of the connection is read as 0.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeLimitMs);
        while (std::chrono::steady_clock::now() < until) {
            if (!WaitReadable(c, 100)) {
                continue;
            }
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) {
                std::lock_guard lock(mutex_);
                clientClosedFirst_ = true;
                break;
            }
        }
    }
    close(c);
}
