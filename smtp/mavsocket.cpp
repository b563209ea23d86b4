/*
 * Carries one session's bytes over a TCP socket, through TLS once StartTls has set m_tls. Create
 * comes before Connect, and Connect before StartTls; Send and Recv choose their path by m_tls.
 * Close resets both handles, so Create can start again.
 */
#include "mavsocket.h"

#include <cstdint>

CMavSocket::~CMavSocket() {
    Close();
}

int CMavSocket::Create() {
    // Overwrites hSocket without closing it, so CSMTP::Connect calls this only when IsOpen is
    // false.
    hSocket = plat::CreateTcpSocket();
    return IsOpen() ? 1 : 0;
}

int CMavSocket::Connect(const char* host, int port) {
    if (host == nullptr || !IsOpen()) {
        return 0;
    }
    // A port that does not fit 16 bits would silently reach another service.
    if (port <= 0 || port > 65535) {
        // Cut to 16 bits by the cast below, 65561 would become 25.
        return 0;
    }
    std::uint32_t address = 0;
    if (!plat::ResolveIPv4(host, &address)) {
        return 0;
    }
    return plat::Connect(hSocket, address, static_cast<std::uint16_t>(port), m_deadline) == 0 ? 1
                                                                                              : 0;
}

int CMavSocket::StartTls(const char* host, plat::TlsError* error) {
    if (!IsOpen() || m_tls != nullptr) {
        *error = plat::TlsError::kHandshake;
        return 0;
    }
    m_tls = plat::TlsConnect(hSocket, host, error, m_deadline);
    return m_tls != nullptr ? 1 : 0;
}

int CMavSocket::Send(const char* data, int len) {
    if (!IsOpen()) {
        return plat::kSocketError;
    }
    return m_tls != nullptr ? plat::TlsSend(m_tls, data, len, m_deadline)
                            : plat::Send(hSocket, data, len, m_deadline);
}

int CMavSocket::Recv(char* buffer, int len) {
    if (!IsOpen()) {
        return plat::kSocketError;
    }
    return m_tls != nullptr ? plat::TlsRecv(m_tls, buffer, len, m_deadline)
                            : plat::Recv(hSocket, buffer, len, m_deadline);
}

int CMavSocket::Close() {
    // TLS ends first, while the socket it runs over is still open.
    plat::TlsClose(m_tls);
    m_tls = nullptr;
    if (IsOpen()) {
        plat::CloseSocket(hSocket);
        // Makes a repeated Close, such as the destructor's, skip the socket.
        hSocket = plat::kInvalidSocket;
    }
    return 1;
}
