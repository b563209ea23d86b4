/*
 * Plays the server side of a mail conversation from a list of steps on a loopback port and records
 * the client's bytes. The constructor opens the listener and starts one thread, which takes
 * connections one after another and plays the script from its start on each. That thread writes
 * the record and the connection count without a lock; the accessors join it before they read them.
 * A test therefore has to finish with its client before asking for the record, or the call blocks
 * until the client closes or a wait runs out.
 */
#include "scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <platform/socket.h>

namespace {

// No wait of the server is unbounded, so a broken client cannot hang a test.
constexpr int kWaitMs = 10000;

// Also true when the peer has closed, because poll reports a hang-up as an event; the recv that
// follows then returns 0. An error from poll counts as a time-out.
bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kWaitMs) == 1;
}

// Reads one chunk into received; false on close, error or time-out.
bool ReadMore(int fd, std::string& received) {
    if (!WaitReadable(fd)) {
        return false;
    }
    char buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
        return false;
    }
    received.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Waits until terminator appears in received after consumed, and moves consumed past it.
bool ReadUntil(int fd, std::string& received, std::size_t& consumed, const char* terminator) {
    // Searches the whole buffer before reading, so a terminator cut between two chunks is still
    // found and surplus bytes serve the next step. With "A\r\nB\r\n" in one chunk, the first call
    // moves consumed to 3 and the second to 6 without touching the socket.
    for (;;) {
        const std::size_t at = received.find(terminator, consumed);
        if (at != std::string::npos) {
            consumed = at + std::strlen(terminator);
            return true;
        }
        if (!ReadMore(fd, received)) {
            return false;
        }
    }
}

// Waits for milliseconds, taking what the client sends meanwhile; a client that closes
// the connection before the time is up leaves a mark in what it sent.
bool Wait(int fd, std::string& received, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Rounded up, so that 0.4 ms left becomes a poll of 1 ms. Rounding down would give 0 and
        // end the pause early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) == 1) {
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                received += kClosedEarly;
                return false;
            }
            received.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

}  // namespace

Step Say(std::string text) {
    return {Step::Kind::Say, std::move(text)};
}
Step Hear() {
    return {Step::Kind::Hear, {}};
}
Step HearMessage() {
    return {Step::Kind::HearMessage, {}};
}
Step Pause(int milliseconds) {
    return {Step::Kind::Pause, {}, milliseconds};
}
Step Hangup() {
    return {Step::Kind::Hangup, {}};
}

ScriptedServer::ScriptedServer(std::vector<Step> script, int connections)
    : script_(std::move(script)), connections_(connections) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname reads the choice back.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;  // port_ stays 0 and the test's connect fails visibly
    }
    port_ = ntohs(address.sin_port);
    // Started last, because Run uses the listener straight away.
    thread_ = std::thread([this] { Run(); });
}

// Joins before closing, since the thread may still be waiting on the listener. If an expected
// client never connects, this takes up to kWaitMs.
ScriptedServer::~ScriptedServer() {
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        close(listener_);
    }
}

std::string ScriptedServer::Received() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return received_;
}

int ScriptedServer::Accepted() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return accepted_;
}

// A second client waits in the listen backlog until Play has finished with the first. A time-out
// ends the loop early, so accepted_ can stay below connections_.
void ScriptedServer::Run() {
    for (int i = 0; i < connections_; ++i) {
        if (!WaitReadable(listener_)) {
            return;
        }
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) {
            return;
        }
        ++accepted_;
        Play(client);
    }
}

void ScriptedServer::Play(int client) {
    std::string received;
    std::size_t consumed = 0;
    bool open = true;
    for (const Step& step : script_) {
        if (!open) {
            break;
        }
        switch (step.kind) {
            case Step::Kind::Say:
                // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
                // SIGPIPE that would end the test process. An error or a short write ends the
                // script.
                open = send(client, step.text.data(), step.text.size(), MSG_NOSIGNAL) ==
                       static_cast<ssize_t>(step.text.size());
                break;
            case Step::Kind::Hear:
                open = ReadUntil(client, received, consumed, "\r\n");
                break;
            case Step::Kind::HearMessage:
                open = ReadUntil(client, received, consumed, "\r\n.\r\n");
                break;
            case Step::Kind::Pause:
                open = Wait(client, received, step.milliseconds);
                break;
            case Step::Kind::Hangup:
                // Returns before the final read loop, so bytes sent after the last step are not
                // recorded.
                open = false;
                received_ += received;
                close(client);
                return;
        }
    }
    // Whatever the client still sends (QUIT, for instance) is recorded until it closes.
    while (open && ReadMore(client, received)) {
    }
    received_ += received;
    close(client);
}

// Every Hear is paired with the reply that follows it. Two recipients give 11 + 2 * 2 + 6 = 21
// steps; a client that sends fewer RCPT TO lines gets out of step with the replies.
std::vector<Step> AcceptingSession(int recipients) {
    std::vector<Step> script = {Say("220 test ESMTP\r\n"),
                                Hear(),
                                Say("250 test\r\n"),
                                Hear(),
                                Say("334 VXNlcm5hbWU6\r\n"),
                                Hear(),
                                Say("334 UGFzc3dvcmQ6\r\n"),
                                Hear(),
                                Say("235 2.7.0 Authentication successful\r\n"),
                                Hear(),
                                Say("250 OK\r\n")};
    for (int i = 0; i < recipients; ++i) {
        script.push_back(Hear());
        script.push_back(Say("250 OK\r\n"));
    }
    for (Step step : {Hear(), Say("354 End data with <CR><LF>.<CR><LF>\r\n"), HearMessage(),
                      Say("250 OK: queued\r\n"), Hear(), Say("221 Bye\r\n")}) {
        script.push_back(std::move(step));
    }
    return script;
}

int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);  // bound but never listening: a connect is refused
    return ntohs(address.sin_port);
}

std::string LocalHostName() {
    // Zeroed and passed one byte short, so the name stays terminated even when it fills the
    // buffer.
    char name[256] = {};
    plat::GetHostName(name, sizeof name - 1);
    return name;
}
