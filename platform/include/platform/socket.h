// A blocking TCP socket with the meanings of Winsock at its interface, so the Windows
// build only replaces the implementation.
#pragma once

#include <chrono>
#include <cstdint>

namespace plat {

using SOCKET = std::intptr_t;
inline constexpr SOCKET kInvalidSocket = -1;
inline constexpr int kSocketError = -1;

// The moment by which a whole exchange (one query, one mail session) must be over. The
// calls that take one wait no longer than it and fail once it has passed, so a peer that
// trickles its bytes cannot hold a worker beyond it.
using Deadline = std::chrono::steady_clock::time_point;

// The deadline milliseconds from now.
Deadline DeadlineIn(int milliseconds);

// A stream socket of the "tcp" protocol, or kInvalidSocket.
SOCKET CreateTcpSocket();

// Resolves a host name or a dotted address to its first IPv4 address (network byte
// order). Returns false when the host is unknown.
bool ResolveIPv4(const char* host, std::uint32_t* address);

// Connects to address (network byte order) and port (host byte order).
// Returns 0, or kSocketError.
int Connect(SOCKET s, std::uint32_t address, std::uint16_t port);

// Sends up to len bytes; never raises SIGPIPE. Returns the bytes sent, or kSocketError.
int Send(SOCKET s, const char* data, int len);

// Receives up to len bytes. Returns the bytes received, 0 when the peer closed, or
// kSocketError (also when the receive time-out expired).
int Recv(SOCKET s, char* buffer, int len);

// Sets the receive time-out in milliseconds (0: wait for ever). Returns 0 or kSocketError.
int SetRecvTimeout(SOCKET s, int milliseconds);

// The same calls bounded by a deadline; each returns kSocketError once it has passed.
// Connect waits for the connection at most until then (its time-out).
int Connect(SOCKET s, std::uint32_t address, std::uint16_t port, Deadline deadline);
// Sends all len bytes. Returns len, or kSocketError (also when only a part left in time).
int Send(SOCKET s, const char* data, int len, Deadline deadline);
int Recv(SOCKET s, char* buffer, int len, Deadline deadline);
// Like Recv, but leaves the bytes in the socket for the next Recv.
int Peek(SOCKET s, char* buffer, int len, Deadline deadline);

// Closes the socket. Returns 0 or kSocketError.
int CloseSocket(SOCKET s);

// The local host name, NUL-terminated, in buffer of len bytes. Returns 0 or kSocketError.
int GetHostName(char* buffer, int len);

}  // namespace plat
