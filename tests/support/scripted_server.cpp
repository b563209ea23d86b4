/*
 * Plays scripts to TCP clients on a loopback port from one background thread. Start opens the
 * listener and launches Run, which takes connections one after another and hands each to Play;
 * Play walks through the steps and keeps what the client sent in a Heard of its own. The results
 * of each connection are added to fields shared under mutex_. The methods that report them join
 * the thread first, so a test should call them once its clients have finished or can finish
 * without it.
 */
#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

// The longest the server waits for the client at any one point.
constexpr int kWaitMs = 15000;

// Serves the listener as well, where readable means that a connection is waiting. A time-out and a
// failed poll both give false.
bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kWaitMs) == 1;
}

// send may take just part of the bytes, so the loop goes on from done. MSG_NOSIGNAL makes a write
// to a closed connection return an error; without it SIGPIPE could end the whole test process.
bool SendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// What one connection has heard so far, and how far the script has consumed it.
struct Heard {
    std::string bytes;
    // An index into bytes, which stays whole because Received reports all of it. For "A\r\nB\r\n"
    // and two waits for "\r\n", the first sets consumed to 3, the second finds its match at 4 and
    // sets it to 6.
    std::size_t consumed = 0;
    bool clientClosed = false;
    bool closedDuringPause = false;

    // Reads one block; false on the client's close, an error or the time-out.
    bool ReadMore(int fd) {
        // A time-out leaves clientClosed false, so a silent client is not taken for one that
        // closed.
        if (!WaitReadable(fd)) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // 0 is an orderly close and a negative value an error such as a reset; both count as the
        // client's close.
        if (n <= 0) {
            clientClosed = true;
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // Takes what comes for milliseconds; false when the client closed meanwhile.
    bool Wait(int fd, int milliseconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            // Rounded up, so that a remainder of 0.4 ms still polls for 1 ms. Rounded down it
            // would be 0 and end the pause early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return true;
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) == 1) {
                char buffer[4096];
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    clientClosed = true;
                    closedDuringPause = true;
                    return false;
                }
                // Kept for a later Hear, which searches these bytes before it reads from the
                // socket.
                bytes.append(buffer, static_cast<std::size_t>(n));
            }
        }
    }

    // Waits until terminator has come after what was consumed, and consumes up to it.
    bool ReadUntil(int fd, const std::string& terminator) {
        for (;;) {
            // Searches again from consumed after every block, so a terminator split between two
            // blocks is still found.
            const std::size_t at = bytes.find(terminator, consumed);
            if (at != std::string::npos) {
                consumed = at + terminator.size();
                return true;
            }
            if (!ReadMore(fd)) {
                return false;
            }
        }
    }
};

}  // namespace

Step Say(std::string bytes) {
    return {Step::Kind::Say, std::move(bytes)};
}
Step Hear(std::string terminator) {
    return {Step::Kind::Hear, std::move(terminator)};
}
Step HearMessage() {
    return Hear("\r\n.\r\n");
}
Step Pause(int milliseconds) {
    return {Step::Kind::Pause, {}, milliseconds};
}
Step Hangup() {
    return {Step::Kind::Hangup, {}};
}

Script Reply(std::string bytes) {
    return {Hear("\r\n\r\n"), Say(std::move(bytes)), Hangup()};
}

Script Split(const std::vector<std::string>& pieces, int pauseMs) {
    Script script = {Hear("\r\n\r\n")};
    for (const auto& piece : pieces) {
        // True once the first piece is in, so pauses stand between pieces only: two pieces give
        // Hear, Say, Pause, Say, Hangup.
        if (script.size() > 1) {
            script.push_back(Pause(pauseMs));
        }
        script.push_back(Say(piece));
    }
    script.push_back(Hangup());
    return script;
}

Script Held(Script script) {
    // Only a hang-up at the very end is dropped. Play then runs out of steps with the connection
    // open and goes on reading.
    if (!script.empty() && script.back().kind == Step::Kind::Hangup) {
        script.pop_back();
    }
    return script;
}

ScriptedServer::ScriptedServer(Script script, int connections)
    : scripts_{std::move(script)}, connections_(connections) {
    Start();
}

// The count comes from scripts_, not from the parameter, which has been moved from by then. This
// relies on scripts_ being declared before connections_.
ScriptedServer::ScriptedServer(std::vector<Script> scripts)
    : scripts_(std::move(scripts)), connections_(static_cast<int>(scripts_.size())) {
    Start();
}

// The address leaves the port at 0, so bind picks a free one and getsockname reads it back.
void ScriptedServer::Start() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;  // port_ stays 0 and the test's connect fails visibly
    }
    port_ = ntohs(address.sin_port);
    // Started last: port_ is set before the thread exists and needs no lock, and a client can
    // connect at once because the socket is already listening.
    thread_ = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer() {
    // Joined before the listener is closed, because Run still uses it. If an expected client does
    // not come, this waits until Run's poll times out.
    Join();
    if (listener_ >= 0) {
        close(listener_);
    }
}

void ScriptedServer::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

template <typename T>
T ScriptedServer::WhenDone(const T& field) {
    // Must come before the lock: Run and Play take the same mutex, and joining while holding it
    // would block both threads.
    Join();
    std::lock_guard lock(mutex_);
    return field;
}

std::string ScriptedServer::Received() {
    return WhenDone(received_);
}

int ScriptedServer::Accepted() {
    return WhenDone(accepted_);
}

bool ScriptedServer::ClientClosedFirst() {
    return WhenDone(clientClosedFirst_);
}

bool ScriptedServer::ClosedDuringPause() {
    return WhenDone(closedDuringPause_);
}

void ScriptedServer::Run() {
    for (int i = 0; i < connections_; ++i) {
        // When no client comes in time the remaining connections are given up, and Accepted shows
        // the lower count.
        if (!WaitReadable(listener_)) {
            return;
        }
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            ++accepted_;
        }
        const int one = 1;
        // Without this the kernel may hold back a small write until the previous one is
        // acknowledged and join it with the next, and the pieces of Split would not arrive apart.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The last script serves all further connections: with one script and three connections,
        // indexes 0, 1 and 2 all become 0. With no scripts connections_ is 0 and this is not
        // reached.
        Play(client,
             scripts_[std::min<std::size_t>(static_cast<std::size_t>(i), scripts_.size() - 1)]);
        close(client);
    }
}

void ScriptedServer::Play(int client, const Script& script) {
    Heard heard;
    // Turns false when a step fails or the script hangs up; the steps after that are skipped.
    bool open = true;
    bool hungUp = false;
    for (const Step& step : script) {
        if (!open) {
            break;
        }
        switch (step.kind) {
            case Step::Kind::Say:
                open = SendAll(client, step.text);
                break;
            case Step::Kind::Hear:
                open = heard.ReadUntil(client, step.text);
                break;
            case Step::Kind::Pause:
                open = heard.Wait(client, step.milliseconds);
                break;
            case Step::Kind::Hangup:
                open = false;
                hungUp = true;
                break;
        }
    }
    // Whatever the client still sends (QUIT, for instance) is recorded until it closes.
    while (open && !hungUp && heard.ReadMore(client)) {
    }
    // Taken only after the last read, so the lock is not held while waiting for the client. The
    // bytes are appended in connection order, and a flag once set by one connection stays set.
    std::lock_guard lock(mutex_);
    received_ += heard.bytes;
    clientClosedFirst_ = clientClosedFirst_ || heard.clientClosed;
    closedDuringPause_ = closedDuringPause_ || heard.closedDuringPause;
}
