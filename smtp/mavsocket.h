// The TCP connection of one SMTP session.
#pragma once

#include <chrono>

#include <platform/socket.h>

class CMavSocket {
  public:
    CMavSocket() = default;
    CMavSocket(const CMavSocket&) = delete;
    CMavSocket& operator=(const CMavSocket&) = delete;
    virtual ~CMavSocket();

    bool IsOpen() const { return hSocket != plat::kInvalidSocket; }

    // Opens a new TCP stream socket. 1, or 0 when the system gives none.
    int Create();

    // Every later receive fails once this moment has passed.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) { m_deadline = deadline; }

    // 1 when a TCP connection to host (a name or a dotted address) and port was made.
    int Connect(const char* host, int port);

    // Bytes taken, or 0 or less on failure.
    int Send(const char* data, int len);

    // Bytes received, 0 when the peer closed, or kSocketError (also past the deadline).
    int Recv(char* buffer, int len);

    // Closes the socket if one is open. Always 1.
    int Close();

  private:
    plat::SOCKET hSocket = plat::kInvalidSocket;
    std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::time_point::max();
};
