/*
 * Checks the socket wrappers against real loopback connections, with plain system calls playing
 * the peer so that only one side is under test. The calls are tried first with a socket-wide
 * receive time-out and then with a deadline given to each call. Elapsed time is measured from both
 * sides: a call must neither give up early nor hang. A last test checks the path of the running
 * program.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/module.h"
#include "platform/socket.h"
#include "support/free_port.h"

namespace {

using namespace plat;

// A listening socket on a free loopback port.
struct Listener {
    Listener() {
        // The address is bound with port 0, so the system picks a free port, and getsockname reads
        // back which one. The caller needs no accept before connecting, since a listening socket
        // completes connections into its backlog.
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    int fd;
    std::uint16_t port;
};

TEST(Socket, ResolvesDottedAndNamedHosts) {
    std::uint32_t a = 0;
    ASSERT_TRUE(ResolveIPv4("127.0.0.1", &a));
    // The address comes back in network byte order, ready to be handed to Connect.
    EXPECT_EQ(a, htonl(INADDR_LOOPBACK));
    EXPECT_TRUE(ResolveIPv4("localhost", &a));
    // The name ending .invalid is reserved and never resolves.
    EXPECT_FALSE(ResolveIPv4("no-such-host.invalid", &a));
    EXPECT_FALSE(ResolveIPv4("", &a));
}

TEST(Socket, ConnectsSendsReceivesAndTimesOut) {
    Listener l;
    SOCKET s = CreateTcpSocket();
    ASSERT_NE(s, kInvalidSocket);
    ASSERT_EQ(Connect(s, htonl(INADDR_LOOPBACK), l.port), 0);
    int peer = ::accept(l.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(Send(s, "ping", 4), 4);
    char buf[8] = {};
    EXPECT_EQ(::recv(peer, buf, sizeof buf, 0), 4);
    ASSERT_EQ(SetRecvTimeout(s, 100), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Recv(s, buf, sizeof buf), kSocketError) << "the time-out is a receive error";
    // The bound lies a little under the 100 ms asked for, to allow for coarse timers.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90));
    ::send(peer, "pong", 4, 0);
    // A time-out does not spoil the connection: the same socket receives what comes later.
    EXPECT_EQ(Recv(s, buf, sizeof buf), 4);
    ::close(peer);
    EXPECT_EQ(Recv(s, buf, sizeof buf), 0) << "the peer closed";
    // Sending to a closed peer fails without a SIGPIPE ending the test.
    int rc = 0;
    // The first sends after the close may still succeed, because they only fill the local buffer
    // until the peer's reset arrives; hence the repeated tries.
    for (int i = 0; i < 100 && rc != kSocketError; ++i)
        rc = Send(s, "x", 1);
    EXPECT_EQ(rc, kSocketError);
    EXPECT_EQ(CloseSocket(s), 0);
}

TEST(Socket, RefusedConnectionAndHostName) {
    std::uint16_t port;
    {
        // The block closes the listener at its end, which leaves a port number that was free a
        // moment ago and has nobody listening.
        Listener l;
        port = l.port;
    }
    SOCKET s = CreateTcpSocket();
    EXPECT_EQ(Connect(s, htonl(INADDR_LOOPBACK), port), kSocketError);
    CloseSocket(s);
    char name[256];
    ASSERT_EQ(GetHostName(name, sizeof name), 0);
    EXPECT_GT(std::strlen(name), 0u);
    EXPECT_EQ(GetHostName(name, 0), kSocketError);
}

TEST(SocketDeadline, EachCallEndsByTheDeadline) {
    using std::chrono::milliseconds;
    // Runs one call and gives back its result with the time it took.
    const auto took = [](auto call) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = call();
        return std::pair{rc, std::chrono::steady_clock::now() - start};
    };
    {
        UnansweredPort silent;
        ASSERT_NE(silent.port(), 0);
        SOCKET s = CreateTcpSocket();
        // Nobody accepts or refuses here, so only the deadline can end the call. The wide upper
        // bound allows for a slow machine.
        const auto [rc, time] = took(
            [&] { return Connect(s, htonl(INADDR_LOOPBACK), silent.port(), DeadlineIn(150)); });
        EXPECT_EQ(rc, kSocketError);
        EXPECT_GE(time, milliseconds(140));
        EXPECT_LT(time, milliseconds(3000));
        CloseSocket(s);
    }
    Listener l;
    SOCKET s = CreateTcpSocket();
    ASSERT_EQ(Connect(s, htonl(INADDR_LOOPBACK), l.port, DeadlineIn(2000)), 0);
    // The socket stays a blocking one for the calls without a deadline.
    EXPECT_EQ(::fcntl(static_cast<int>(s), F_GETFL) & O_NONBLOCK, 0);
    int peer = ::accept(l.fd, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    char buf[8] = {};
    const auto [recvRc, recvTime] = took([&] { return Recv(s, buf, sizeof buf, DeadlineIn(100)); });
    EXPECT_EQ(recvRc, kSocketError);
    EXPECT_GE(recvTime, milliseconds(90));
    EXPECT_EQ(Peek(s, buf, sizeof buf, DeadlineIn(50)), kSocketError);
    // A deadline already passed fails at once, even with bytes waiting.
    ::send(peer, "abcdef", 6, 0);
    EXPECT_EQ(Recv(s, buf, sizeof buf, DeadlineIn(-1)), kSocketError);
    // A peek leaves the bytes for the receive after it.
    EXPECT_EQ(Peek(s, buf, 4, DeadlineIn(1000)), 4);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(Recv(s, buf, sizeof buf, DeadlineIn(1000)), 6);
    EXPECT_EQ(std::string(buf, 6), "abcdef");
    EXPECT_EQ(Send(s, "ping", 4, DeadlineIn(1000)), 4);
    EXPECT_EQ(::recv(peer, buf, sizeof buf, 0), 4);
    ::shutdown(peer, SHUT_WR);
    // SHUT_WR ends only the peer's sending. Its receiving side stays open, which the large send
    // below relies on.
    EXPECT_EQ(Recv(s, buf, sizeof buf, DeadlineIn(1000)), 0) << "the peer closed";
    // A peer that reads nothing fills the buffers: the send of more than they hold gives
    // up at the deadline instead of waiting for ever.
    const std::string big(64 << 20, 'x');
    const auto [sendRc, sendTime] =
        took([&] { return Send(s, big.data(), static_cast<int>(big.size()), DeadlineIn(200)); });
    // Part of the data has gone into the buffers by then, yet the result is an error and not a
    // partial count.
    EXPECT_EQ(sendRc, kSocketError);
    EXPECT_LT(sendTime, milliseconds(3000));
    ::close(peer);
    EXPECT_EQ(CloseSocket(s), 0);
}

TEST(Module, PathOfTheRunningTest) {
    std::u16string path = GetModuleFileNameW();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), u'/');
    // Tied to the name of the test executable; renaming that target means changing this line.
    EXPECT_TRUE(path.ends_with(u"platform_test"));
}

}  // namespace
