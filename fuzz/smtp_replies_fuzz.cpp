// The mail library's exports against a server on loopback whose replies are the
// fuzzer's bytes, cut into the segments it chose. Before each segment but the first the
// server waits briefly for the client's next command, then sends; after the last it
// closes. Whatever the replies, every export returns 1 or 0 and the session ends.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "check.h"
#include "segments.h"
#include "smtp.h"

namespace {

int g_listener = -1;
int g_port = 0;

// Takes what the client has sent, waiting up to ms for it; false once it has closed.
bool Drain(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) {
        return true;
    }
    char buffer[4096];
    return recv(fd, buffer, sizeof buffer, 0) > 0;
}

void Serve(const std::vector<std::string>& segments) {
    pollfd p{g_listener, POLLIN, 0};
    if (poll(&p, 1, 2000) != 1) {
        return;
    }
    const int c = accept4(g_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
        return;
    }
    const int one = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool open = true;
    for (std::size_t i = 0; open && i < segments.size(); ++i) {
        if (i > 0) {
            open = Drain(c, 5);
        }
        open = open && send(c, segments[i].data(), segments[i].size(), MSG_NOSIGNAL) ==
                           static_cast<ssize_t>(segments[i].size());
    }
    shutdown(c, SHUT_WR);
    for (int rounds = 0; open && rounds < 100; ++rounds) {
        open = Drain(c, 10);
    }
    close(c);
}

bool Listen() {
    g_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (g_listener < 0 || bind(g_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(g_listener, 4) != 0 ||
        getsockname(g_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    g_port = ntohs(address.sin_port);
    return true;
}

bool IsResult(int result) {
    return result == 0 || result == 1;
}

// The reason is one line of printable text that fits the buffer, whatever the replies.
bool IsReason(SMTP_HANDLE session) {
    constexpr int kSize = 64;
    SMTP_CHAR reason[kSize + 1];
    reason[kSize] = u'#';
    if (SMTP_GetLastError(session, reason, kSize) != 1 || reason[kSize] != u'#') {
        return false;
    }
    for (int i = 0; i < kSize; ++i) {
        if (reason[i] == 0) {
            return true;
        }
        if (reason[i] == u'\r' || reason[i] == u'\n') {
            return false;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_REQUIRE(Listen());
    SMTP_Debug();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Segmented replies = Segment(data, size);
    std::thread server([&replies] { Serve(replies.segments); });

    SMTP_HANDLE session = SMTP_Create();
    FUZZ_REQUIRE(session != nullptr);
    FUZZ_REQUIRE(IsResult(SMTP_Connect(session, u"127.0.0.1", g_port)));
    FUZZ_REQUIRE(IsReason(session));
    FUZZ_REQUIRE(IsResult(SMTP_Login(session, u"watcher@example.net", u"pa55word")));
    FUZZ_REQUIRE(IsReason(session));
    FUZZ_REQUIRE(IsResult(
        SMTP_SendTextMail(session, u"IP地址已改变", u"新的IP地址 203.0.113.7\r\n.\r\n",
                          u"watcher@example.net", u"owner@example.net; other@example.net")));
    FUZZ_REQUIRE(IsReason(session));
    FUZZ_REQUIRE(IsResult(SMTP_Disconnect(session)));
    FUZZ_REQUIRE(IsResult(SMTP_Destroy(session)));
    server.join();
    return 0;
}
