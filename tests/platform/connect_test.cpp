// Lookups within the deadline and connections over both families: the order of the
// attempts, the head start, the fallback, and what a failure is called.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/address.h"
#include "platform/stream.h"
#include "support/net_namespace.h"

namespace {

using namespace plat;
using Clock = std::chrono::steady_clock;

// A listener on the loopback address of one family. Silent: its accept queue is full, so
// every further connection attempt goes unanswered, like one to a host that is down.
// Refusing: bound, not listening.
class Peer {
  public:
    enum class Kind { kAccepting, kSilent, kRefusing };

    Peer(bool ipv6, Kind kind, std::uint16_t port = 0) : ipv6_(ipv6) {
        fd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        if (ipv6) {
            setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        }
        sockaddr_storage at = Address(port);
        socklen_t length = sizeof at;
        bind(fd_, reinterpret_cast<sockaddr*>(&at), Length());
        getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&at)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&at)->sin_port);
        if (kind == Kind::kRefusing) {
            return;
        }
        listen(fd_, kind == Kind::kSilent ? 0 : 8);
        // A backlog of 0 still queues one connection; the second fills the queue beyond it.
        for (int i = 0; kind == Kind::kSilent && i < 2; ++i) {
            const int q = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            at = Address(port_);
            connect(q, reinterpret_cast<sockaddr*>(&at), Length());
            queued_.push_back(q);
        }
    }
    ~Peer() {
        for (int q : queued_) {
            close(q);
        }
        close(fd_);
    }
    std::uint16_t port() const { return port_; }
    // Whether a connection waits to be accepted.
    bool HasConnection() const {
        const int taken = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK);
        if (taken >= 0) {
            close(taken);
        }
        return taken >= 0;
    }

  private:
    sockaddr_storage Address(std::uint16_t port) const {
        sockaddr_storage at{};
        if (ipv6_) {
            auto* six = reinterpret_cast<sockaddr_in6*>(&at);
            six->sin6_family = AF_INET6;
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
    socklen_t Length() const { return ipv6_ ? sizeof(sockaddr_in6) : sizeof(sockaddr_in); }

    bool ipv6_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> queued_;
};

std::vector<SocketAddress> AddressesOf(
    const std::vector<std::pair<const char*, std::uint16_t>>& to) {
    std::vector<SocketAddress> all;
    for (const auto& [host, port] : to) {
        std::vector<SocketAddress> one;
        EXPECT_EQ(Lookup(host, port, Family::kAny, DeadlineIn(1000), one), NetError::kNone) << host;
        all.insert(all.end(), one.begin(), one.end());
    }
    return all;
}

long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST(AttemptOrderTest, TheFamiliesTakeTurnsIPv6First) {
    const std::vector<SocketAddress> given =
        AddressesOf({{"127.0.0.1", 1}, {"127.0.0.2", 2}, {"127.0.0.3", 3}, {"::1", 4}, {"::1", 5}});
    std::string order;
    for (const SocketAddress& a : InAttemptOrder(given)) {
        const auto port = a.ipv6 ? reinterpret_cast<const sockaddr_in6*>(a.bytes)->sin6_port
                                 : reinterpret_cast<const sockaddr_in*>(a.bytes)->sin_port;
        order += std::to_string(ntohs(port));
    }
    EXPECT_EQ(order, "41523");
}

TEST(LookupTest, AddressesAsTextNeedNoResolverAndKeepToTheirFamily) {
    struct Case {
        const char* host;
        Family family;
        NetError result;
        bool ipv6;
    };
    const Case cases[] = {
        {"127.0.0.1", Family::kAny, NetError::kNone, false},
        {"127.0.0.1", Family::kIPv4, NetError::kNone, false},
        {"127.0.0.1", Family::kIPv6, NetError::kNoAddressInFamily, false},
        {"::1", Family::kAny, NetError::kNone, true},
        {"[::1]", Family::kIPv6, NetError::kNone, true},
        {"[::1]", Family::kIPv4, NetError::kNoAddressInFamily, true},
        {"", Family::kAny, NetError::kNameNotFound, false},
        {"[]", Family::kAny, NetError::kNameNotFound, false},
    };
    for (const Case& c : cases) {
        std::vector<SocketAddress> found;
        EXPECT_EQ(Lookup(c.host, 80, c.family, DeadlineIn(1000), found), c.result) << c.host;
        if (c.result == NetError::kNone) {
            ASSERT_EQ(found.size(), 1u) << c.host;
            EXPECT_EQ(found[0].ipv6, c.ipv6) << c.host;
        } else {
            EXPECT_TRUE(found.empty()) << c.host;
        }
    }
}

TEST(ConnectToAnyTest, APendingAttemptGetsAHeadStartThenTheNextWins) {
    const Peer silent(true, Peer::Kind::kSilent);
    const Peer accepting(false, Peer::Kind::kAccepting);
    const auto start = Clock::now();
    NetError error = NetError::kTimedOut;
    const SOCKET s =
        ConnectToAny(AddressesOf({{"127.0.0.1", accepting.port()}, {"::1", silent.port()}}),
                     DeadlineIn(5000), &error);
    const long took = MillisecondsSince(start);
    ASSERT_NE(s, kInvalidSocket);
    EXPECT_EQ(error, NetError::kNone);
    EXPECT_TRUE(accepting.HasConnection());
    EXPECT_GE(took, kConnectHeadStartMs);
    EXPECT_LT(took, 3000);
    CloseSocket(s);
}

TEST(ConnectToAnyTest, ARefusedAttemptHandsItsTurnOnAtOnce) {
    const Peer refusing(true, Peer::Kind::kRefusing);
    const Peer accepting(false, Peer::Kind::kAccepting);
    const auto start = Clock::now();
    NetError error = NetError::kTimedOut;
    const SOCKET s =
        ConnectToAny(AddressesOf({{"::1", refusing.port()}, {"127.0.0.1", accepting.port()}}),
                     DeadlineIn(5000), &error);
    ASSERT_NE(s, kInvalidSocket);
    EXPECT_LT(MillisecondsSince(start), kConnectHeadStartMs);
    EXPECT_TRUE(accepting.HasConnection());
    CloseSocket(s);
}

TEST(ConnectToAnyTest, FailuresAreNamedAndTheDeadlineHolds) {
    {
        const Peer six(true, Peer::Kind::kRefusing);
        const Peer four(false, Peer::Kind::kRefusing);
        NetError error = NetError::kNone;
        EXPECT_EQ(ConnectToAny(AddressesOf({{"::1", six.port()}, {"127.0.0.1", four.port()}}),
                               DeadlineIn(5000), &error),
                  kInvalidSocket);
        EXPECT_EQ(error, NetError::kRefused);
    }
    {
        const Peer six(true, Peer::Kind::kSilent);
        const Peer four(false, Peer::Kind::kRefusing);
        const auto start = Clock::now();
        NetError error = NetError::kNone;
        EXPECT_EQ(ConnectToAny(AddressesOf({{"::1", six.port()}, {"127.0.0.1", four.port()}}),
                               DeadlineIn(600), &error),
                  kInvalidSocket);
        EXPECT_EQ(error, NetError::kTimedOut);
        const long took = MillisecondsSince(start);
        EXPECT_GE(took, 600);
        EXPECT_LT(took, 2000);
    }
}

// In the child of RunInOwnNetwork: a failed check ends the piece with its line.
#define CHILD_CHECK(condition)                                           \
    do {                                                                 \
        if (!(condition)) {                                              \
            std::fprintf(stderr, "line %d: %s\n", __LINE__, #condition); \
            return __LINE__;                                             \
        }                                                                \
    } while (0)

int ThreadsOfThisProcess() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (const dirent* e = readdir(d)) {
            n += e->d_name[0] != '.';
        }
        closedir(d);
    }
    return n;
}

const OwnNetwork kNetwork{
    "127.0.0.1 localhost\n127.0.0.1 both.test\n::1 both.test\n"
    "::1 six.test\n"};

void ExpectInOwnNetwork(const std::function<int()>& piece) {
    const int result = RunInOwnNetwork(kNetwork, piece);
    if (result < 0) {
        GTEST_SKIP() << "no network namespace of our own could be made";
    }
    EXPECT_EQ(result, 0);
}

TEST(OwnNetworkTest, ALookupThatIsNeverAnsweredEndsAtTheDeadline) {
    ExpectInOwnNetwork([] {
        const auto start = Clock::now();
        std::vector<SocketAddress> found;
        CHILD_CHECK(Lookup("unanswered.test", 80, Family::kAny, DeadlineIn(700), found) ==
                    NetError::kTimedOut);
        const long took = MillisecondsSince(start);
        CHILD_CHECK(took >= 690 && took < 2500);
        // Lookups given up at their deadlines leave their helpers waiting on the resolver:
        // only a few run at once, and a lookup that finds none free waits within its own
        // deadline.
        const int before = ThreadsOfThisProcess();
        for (int i = 0; i < 10; ++i) {
            CHILD_CHECK(Lookup("unanswered" + std::to_string(i) + ".test", 80, Family::kAny,
                               DeadlineIn(100), found) == NetError::kTimedOut);
        }
        CHILD_CHECK(ThreadsOfThisProcess() <= before + 4);
        // A stream's connect, its lookup included, fails by the deadline.
        NetStream stream;
        stream.setDeadline(DeadlineIn(300));
        CHILD_CHECK(stream.open("unanswered.test", 80, Family::kAny) == NetError::kTimedOut);
        return 0;
    });
}

TEST(OwnNetworkTest, ANameOfBothFamiliesIsReachedOverEither) {
    ExpectInOwnNetwork([] {
        std::vector<SocketAddress> found;
        CHILD_CHECK(Lookup("both.test", 80, Family::kAny, DeadlineIn(2000), found) ==
                    NetError::kNone);
        CHILD_CHECK(found.size() == 2 && found[0].ipv6 != found[1].ipv6);
        CHILD_CHECK(Lookup("both.test", 80, Family::kIPv4, DeadlineIn(2000), found) ==
                        NetError::kNone &&
                    found.size() == 1 && !found[0].ipv6);
        CHILD_CHECK(Lookup("six.test", 80, Family::kIPv4, DeadlineIn(2000), found) ==
                    NetError::kNoAddressInFamily);
        // IPv4 refuses, IPv6 takes it; then IPv6 never answers and IPv4 takes it after the
        // head start.
        {
            const Peer six(true, Peer::Kind::kAccepting);
            const Peer four(false, Peer::Kind::kRefusing, six.port());
            NetStream stream;
            stream.setDeadline(DeadlineIn(3000));
            CHILD_CHECK(stream.open("both.test", six.port(), Family::kAny) == NetError::kNone);
            CHILD_CHECK(six.HasConnection());
        }
        {
            const Peer four(false, Peer::Kind::kAccepting);
            const Peer six(true, Peer::Kind::kSilent, four.port());
            NetStream stream;
            stream.setDeadline(DeadlineIn(3000));
            const auto start = Clock::now();
            CHILD_CHECK(stream.open("both.test", four.port(), Family::kAny) == NetError::kNone);
            CHILD_CHECK(MillisecondsSince(start) >= kConnectHeadStartMs);
            CHILD_CHECK(four.HasConnection());
            // Kept to IPv4, the silent IPv6 address is never tried.
            const auto again = Clock::now();
            CHILD_CHECK(stream.open("both.test", four.port(), Family::kIPv4) == NetError::kNone);
            CHILD_CHECK(MillisecondsSince(again) < kConnectHeadStartMs);
        }
        return 0;
    });
}

}  // namespace
