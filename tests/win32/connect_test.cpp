// Winsock under the connection of either family: the attempts' order and head start, a
// refusal named as such, and the stream over an IPv6 address, against listeners of the
// test's own made through Winsock.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/address.h"
#include "platform/stream.h"

namespace {

using Clock = std::chrono::steady_clock;

// A loopback listener of one family. Silent: its accept queue is full, so a further
// attempt goes unanswered. Refusing: bound, not listening.
class Listener {
  public:
    // An accepting listener never calls accept: the system completes the handshake for connections
    // waiting in its queue, which is enough for a connect to succeed.
    enum class Kind { kAccepting, kSilent, kRefusing };

    // Binding to port 0 lets the system pick a free port, and getsockname then reads back which
    // one it was. The tests can so run beside other programs without a fixed port.
    Listener(bool ipv6, Kind kind) : ipv6_(ipv6) {
        sock_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_storage at = Address(0);
        int length = sizeof at;
        ::bind(sock_, reinterpret_cast<sockaddr*>(&at), Length());
        ::getsockname(sock_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
        // The socket stays bound, which keeps the port taken while nothing listens on it, so
        // attempts are refused.
        if (kind == Kind::kRefusing) {
            return;
        }
        ::listen(sock_, kind == Kind::kSilent ? 0 : 8);
        // With the shortest queue asked for, these two connections fill it. They must be
        // non-blocking, or a connect that gets no answer would hold up the constructor.
        for (int i = 0; kind == Kind::kSilent && i < 2; ++i) {
            const SOCKET q = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
            u_long nonBlocking = 1;
            ::ioctlsocket(q, FIONBIO, &nonBlocking);
            at = Address(port_);
            ::connect(q, reinterpret_cast<sockaddr*>(&at), Length());
            // The sockets are kept open until the destructor, since closing one could make room in
            // the queue and end the silence.
            queued_.push_back(q);
        }
    }
    ~Listener() {
        for (SOCKET q : queued_) {
            ::closesocket(q);
        }
        ::closesocket(sock_);
    }
    std::uint16_t port() const { return port_; }

  private:
    // Starting from zeroed storage leaves the fields not set here, such as the IPv6 scope, at
    // zero.
    sockaddr_storage Address(std::uint16_t port) const {
        sockaddr_storage at{};
        if (ipv6_) {
            auto* six = reinterpret_cast<sockaddr_in6*>(&at);
            six->sin6_family = AF_INET6;
            // This constant is already in network byte order, whereas INADDR_LOOPBACK below is in
            // host order and needs htonl.
            six->sin6_addr = in6addr_loopback;
            six->sin6_port = htons(port);
        } else {
            auto* four = reinterpret_cast<sockaddr_in*>(&at);
            four->sin_family = AF_INET;
            four->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            four->sin_port = htons(port);
        }
        return at;
    }
    // The system calls get the size of the family's own address structure, not that of the larger
    // storage around it.
    int Length() const { return ipv6_ ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }

    bool ipv6_;
    SOCKET sock_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::vector<SOCKET> queued_;
};

// Winsock must be started before a test makes its first socket. Listeners are locals of the test
// body, so they are closed before TearDown ends Winsock.
class WinsockConnect : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data{};
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { ::WSACleanup(); }

    // Puts the IPv6 address in front of the IPv4 one, the order the tests rely on for which
    // attempt comes first. It uses EXPECT because ASSERT can't be used in a function that returns
    // a value.
    static std::vector<plat::SocketAddress> Both(std::uint16_t six, std::uint16_t four) {
        std::vector<plat::SocketAddress> all;
        std::vector<plat::SocketAddress> one;
        EXPECT_EQ(plat::Lookup("[::1]", six, plat::Family::kIPv6, plat::DeadlineIn(2000), one),
                  plat::NetError::kNone);
        // The first result is taken out before the second lookup uses the same vector again.
        all = one;
        EXPECT_EQ(plat::Lookup("127.0.0.1", four, plat::Family::kIPv4, plat::DeadlineIn(2000), one),
                  plat::NetError::kNone);
        all.insert(all.end(), one.begin(), one.end());
        return all;
    }
};

long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST_F(WinsockConnect, ARefusalIsNamedAndHandsTheTurnOnAtOnce) {
    const Listener refusing6(true, Listener::Kind::kRefusing);
    const Listener refusing4(false, Listener::Kind::kRefusing);
    plat::NetError error = plat::NetError::kNone;
    EXPECT_EQ(plat::ConnectToAny(Both(refusing6.port(), refusing4.port()), plat::DeadlineIn(10000),
                                 &error),
              plat::kInvalidSocket);
    EXPECT_EQ(error, plat::NetError::kRefused);

    // error still holds kRefused from the first part, so the successful connect has to reset it,
    // even though its IPv6 attempt was refused.
    const Listener accepting(false, Listener::Kind::kAccepting);
    const plat::SOCKET s = plat::ConnectToAny(Both(refusing6.port(), accepting.port()),
                                              plat::DeadlineIn(10000), &error);
    EXPECT_NE(s, plat::kInvalidSocket);
    EXPECT_EQ(error, plat::NetError::kNone);
    plat::CloseSocket(s);
}

// The silent address comes first and neither succeeds nor fails, so only the end of its head start
// can bring on the second attempt.
TEST_F(WinsockConnect, AnUnansweredAttemptGetsItsHeadStartThenTheNextWins) {
    const Listener silent(true, Listener::Kind::kSilent);
    const Listener accepting(false, Listener::Kind::kAccepting);
    const auto start = Clock::now();
    // Starts with an error so that kNone below must have been written by the call.
    plat::NetError error = plat::NetError::kTimedOut;
    const plat::SOCKET s =
        plat::ConnectToAny(Both(silent.port(), accepting.port()), plat::DeadlineIn(10000), &error);
    const long took = MillisecondsSince(start);
    ASSERT_NE(s, plat::kInvalidSocket);
    EXPECT_EQ(error, plat::NetError::kNone);
    EXPECT_GE(took, plat::kConnectHeadStartMs - 20);  // the system's clock ticks coarsely
    // Well under the 10-second deadline: waiting that out on the silent address before trying the
    // next would fail here.
    EXPECT_LT(took, 5000);
    plat::CloseSocket(s);
}

TEST_F(WinsockConnect, TheStreamReachesAnIPv6AddressInBracketsAndKeepsToItsFamily) {
    const Listener accepting(true, Listener::Kind::kAccepting);
    plat::NetStream stream;
    // Set once, before the first open, and not renewed for the later ones.
    stream.setDeadline(plat::DeadlineIn(10000));
    EXPECT_EQ(stream.open("[::1]", accepting.port(), plat::Family::kAny), plat::NetError::kNone);
    EXPECT_TRUE(stream.isOpen());
    // The numeric address exists but is of the wrong family, which has its own error. The failed
    // open also gives up the connection made just before, as the next check shows.
    EXPECT_EQ(stream.open("::1", accepting.port(), plat::Family::kIPv4),
              plat::NetError::kNoAddressInFamily);
    EXPECT_FALSE(stream.isOpen());
    // A name goes through the lookup's helper thread, within the deadline.
    const Listener refusing(false, Listener::Kind::kRefusing);
    // A refusal shows that the name was resolved and the attempt reached the port; a failed lookup
    // would give another error.
    EXPECT_EQ(stream.open("localhost", refusing.port(), plat::Family::kIPv4),
              plat::NetError::kRefused);
}

}  // namespace

namespace {

// Run by silent_resolver.sh in a network namespace whose name server never answers.
TEST_F(WinsockConnect, ALookupThatIsNeverAnsweredEndsAtTheDeadline) {
    // Only the presence of the variable counts, not its value. With an ordinary name server the
    // lookup could be answered, and the timing below would mean nothing.
    if (std::getenv("ZEMBRA_SILENT_RESOLVER") == nullptr) {
        GTEST_SKIP() << "run through silent_resolver.sh";
    }
    const auto start = Clock::now();
    std::vector<plat::SocketAddress> found;
    EXPECT_EQ(plat::Lookup("unanswered.test", 80, plat::Family::kAny, plat::DeadlineIn(700), found),
              plat::NetError::kTimedOut);
    const long took = MillisecondsSince(start);
    // The deadline is 700 ms, with 50 ms allowed for coarse clocks. The upper bound shows that the
    // call comes back near its own deadline and doesn't sit through a long wait in the resolver.
    EXPECT_GE(took, 650);
    EXPECT_LT(took, 3000);
}

}  // namespace
