// Where a connection can go: the addresses a host name (or an address written as text)
// stands for, looked up within a deadline, and why none could be reached.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/socket.h"

namespace plat {

// Which addresses a connection may use.
enum class Family { kAny, kIPv4, kIPv6 };

// Why no connection was made: a value callers can log a line of their own for.
enum class NetError {
    kNone,
    kNoSocket,           // the system gave no socket
    kNameNotFound,       // the name has no address at all (or is no name)
    kNoAddressInFamily,  // the name has addresses, but none of the family asked for
    kRefused,            // every address refused the connection
    kUnreachable,        // no route to the address (or its family is not configured)
    kTimedOut,           // the deadline passed first, the name lookup included
    kTls,                // the connection stands, but no TLS session could be made
};

// One address of a host with the port, as the system's own address record.
struct SocketAddress {
    alignas(8) unsigned char bytes[28] = {};
    int length = 0;
    bool ipv6 = false;
};

// The host as it stands in a URL or a server text, without the brackets around an IPv6
// address ("[2001:db8::25]" gives "2001:db8::25"); any other text is returned as it is.
std::string_view HostWithoutBrackets(std::string_view host);

// The addresses of host (a name, a dotted IPv4 address, or an IPv6 address with or
// without brackets) of the family, for port, IPv6 first where the name has both, as the
// system orders them. The lookup of a name ends by the deadline: it runs on a helper
// thread that is given up at the deadline (at most a few run at once; a lookup that finds
// none free waits for one, within its deadline).
NetError Lookup(std::string_view host, std::uint16_t port, Family family, Deadline deadline,
                std::vector<SocketAddress>& addresses);

// The order in which the addresses are tried: the families taking turns, the first
// family the first address's.
std::vector<SocketAddress> InAttemptOrder(const std::vector<SocketAddress>& addresses);

// How long an attempt has to itself before the next address is tried alongside it.
inline constexpr int kConnectHeadStartMs = 250;

// Connects to one of the addresses in attempt order: the next attempt starts when the
// last one failed or after kConnectHeadStartMs while it is still pending, and the first
// that connects wins (the others are closed). Returns the connected socket, or
// kInvalidSocket with the reason in *error: kTimedOut when any attempt was still pending
// at the deadline, otherwise the last failure.
SOCKET ConnectToAny(const std::vector<SocketAddress>& addresses, Deadline deadline,
                    NetError* error);

// The system's side of the above, one of each per system.
namespace sys {
// A blocking lookup without a deadline; a literal address is never asked of the resolver.
NetError LookupNow(const char* host, std::uint16_t port, std::vector<SocketAddress>& addresses);
// Whether host is an address written as text, which needs no lookup.
bool IsAddressLiteral(const char* host);
SOCKET CreateTcpSocket(bool ipv6);
// Starts a connect without waiting: 1 connected, 0 in progress, -1 failed (*error says why).
int BeginConnect(SOCKET s, const SocketAddress& to, NetError* error);
// Waits until one of the n connects in progress has ended, at most until the moment.
// Returns its index, with kNone in *outcome when it connected (the socket is then blocking
// again) or why not; -1 when the moment came first.
int WaitForConnect(const SOCKET* sockets, int n, Deadline until, NetError* outcome);
}  // namespace sys

}  // namespace plat
