// Connecting to a host of several addresses: the attempts overlap, each given a short head
// start, so an address that never answers costs the connection that much and no more.
#include <algorithm>
#include <chrono>

#include "platform/address.h"

namespace plat {

namespace {

// The reason given when every attempt failed: a pending one cut off by the deadline
// weighs more than a refusal, as the host may well be there.
NetError Worse(NetError a, NetError b) {
    return a == NetError::kTimedOut || b == NetError::kTimedOut ? NetError::kTimedOut : b;
}

void CloseAll(std::vector<SOCKET>& pending, SOCKET except) {
    for (SOCKET s : pending) {
        if (s != except) {
            CloseSocket(s);
        }
    }
    pending.clear();
}

}  // namespace

std::vector<SocketAddress> InAttemptOrder(const std::vector<SocketAddress>& addresses) {
    std::vector<SocketAddress> six;
    std::vector<SocketAddress> four;
    for (const SocketAddress& a : addresses) {
        (a.ipv6 ? six : four).push_back(a);
    }
    std::vector<SocketAddress> order;
    order.reserve(addresses.size());
    for (std::size_t i = 0; i < std::max(six.size(), four.size()); ++i) {
        if (i < six.size()) {
            order.push_back(six[i]);
        }
        if (i < four.size()) {
            order.push_back(four[i]);
        }
    }
    return order;
}

SOCKET ConnectToAny(const std::vector<SocketAddress>& addresses, Deadline deadline,
                    NetError* error) {
    const std::vector<SocketAddress> order = InAttemptOrder(addresses);
    // Room for every attempt before the first socket is made: a failed allocation must
    // not leave sockets open.
    std::vector<SOCKET> pending;
    pending.reserve(order.size());
    NetError reason = order.empty() ? NetError::kNameNotFound : NetError::kNone;
    std::size_t next = 0;
    auto nextStart = std::chrono::steady_clock::now();
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            break;
        }
        if (next < order.size() && (pending.empty() || now >= nextStart)) {
            const SocketAddress& to = order[next++];
            const SOCKET s = sys::CreateTcpSocket(to.ipv6);
            if (s == kInvalidSocket) {
                reason = Worse(reason, NetError::kNoSocket);
                continue;
            }
            NetError why = NetError::kNone;
            const int started = sys::BeginConnect(s, to, &why);
            if (started > 0) {
                CloseAll(pending, kInvalidSocket);
                *error = NetError::kNone;
                return s;
            }
            if (started < 0) {
                CloseSocket(s);
                reason = Worse(reason, why);
                continue;
            }
            pending.push_back(s);
            nextStart = now + std::chrono::milliseconds(kConnectHeadStartMs);
        }
        if (pending.empty()) {
            if (next >= order.size()) {
                *error = reason;
                return kInvalidSocket;
            }
            continue;
        }
        const Deadline until = next < order.size() ? std::min(nextStart, deadline) : deadline;
        NetError outcome = NetError::kNone;
        const int done =
            sys::WaitForConnect(pending.data(), static_cast<int>(pending.size()), until, &outcome);
        if (done < 0) {
            continue;
        }
        const SOCKET s = pending[static_cast<std::size_t>(done)];
        if (outcome == NetError::kNone) {
            CloseAll(pending, s);
            *error = NetError::kNone;
            return s;
        }
        CloseSocket(s);
        pending.erase(pending.begin() + done);
        reason = Worse(reason, outcome);
        // A failed attempt hands its turn on at once.
        nextStart = std::chrono::steady_clock::now();
    }
    CloseAll(pending, kInvalidSocket);
    *error = NetError::kTimedOut;
    return kInvalidSocket;
}

}  // namespace plat
