#include "mavsocket.h"

#include <cstdint>

namespace {

// The longest wait one receive asks for, for a socket given no nearer deadline.
constexpr long long kMaxWait = 60 * 60 * 1000;

}  // namespace

CMavSocket::~CMavSocket() {
    Close();
}

int CMavSocket::Create() {
    hSocket = plat::CreateTcpSocket();
    return IsOpen() ? 1 : 0;
}

int CMavSocket::Connect(const char* host, int port) {
    if (host == nullptr || !IsOpen()) {
        return 0;
    }
    // A port that does not fit 16 bits would silently reach another service.
    if (port <= 0 || port > 65535) {
        return 0;
    }
    std::uint32_t address = 0;
    if (!plat::ResolveIPv4(host, &address)) {
        return 0;
    }
    return plat::Connect(hSocket, address, static_cast<std::uint16_t>(port)) == 0 ? 1 : 0;
}

int CMavSocket::Send(const char* data, int len) {
    if (!IsOpen()) {
        return plat::kSocketError;
    }
    return plat::Send(hSocket, data, len);
}

int CMavSocket::Recv(char* buffer, int len) {
    if (!IsOpen()) {
        return plat::kSocketError;
    }
    // The receive may wait only for what is left of the time; 0 would mean for ever.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return plat::kSocketError;
    }
    const int wait = left.count() < kMaxWait ? static_cast<int>(left.count()) : kMaxWait;
    if (plat::SetRecvTimeout(hSocket, wait) != 0) {
        return plat::kSocketError;
    }
    return plat::Recv(hSocket, buffer, len);
}

int CMavSocket::Close() {
    if (IsOpen()) {
        plat::CloseSocket(hSocket);
        hSocket = plat::kInvalidSocket;
    }
    return 1;
}
