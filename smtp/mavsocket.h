// The TCP connection of one SMTP session, plain or, once StartTls succeeded, over TLS.
// Every call is bounded by the session's deadline.
#pragma once

#include <platform/socket.h>
#include <platform/tls.h>

class CMavSocket {
  public:
    CMavSocket() = default;
    CMavSocket(const CMavSocket&) = delete;
    CMavSocket& operator=(const CMavSocket&) = delete;
    virtual ~CMavSocket();

    bool IsOpen() const { return hSocket != plat::kInvalidSocket; }

    // Opens a new TCP stream socket. 1, or 0 when the system gives none.
    int Create();

    // The moment by which every later call must be over; each fails once it has passed.
    void SetDeadline(plat::Deadline deadline) { m_deadline = deadline; }

    // 1 when a TCP connection to host (a name or a dotted address) and port was made.
    int Connect(const char* host, int port);

    // Runs the TLS handshake for host over the connection; from then on every byte goes
    // through TLS. 1, or 0 with the reason in *error.
    int StartTls(const char* host, plat::TlsError* error);

    // Sends all len bytes: len, or kSocketError.
    int Send(const char* data, int len);

    // Bytes received, 0 when the peer closed, or kSocketError (also past the deadline).
    int Recv(char* buffer, int len);

    // Ends TLS if it runs and closes the socket if one is open. Always 1.
    int Close();

  private:
    plat::SOCKET hSocket = plat::kInvalidSocket;
    plat::TLS m_tls = nullptr;
    plat::Deadline m_deadline = plat::Deadline::max();
};
