#include "mavsocket.h"

#include <cstdint>

CMavSocket::~CMavSocket() {
    Close();
}

int CMavSocket::Create() {
    hSocket = plat::CreateTcpSocket();
    return IsOpen() ? 1 : 0;
}

int CMavSocket::SetRecvTimeout(int milliseconds) {
    if (!IsOpen()) {
        return 0;
    }
    return plat::SetRecvTimeout(hSocket, milliseconds) == 0 ? 1 : 0;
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
    return plat::Recv(hSocket, buffer, len);
}

int CMavSocket::Close() {
    if (IsOpen()) {
        plat::CloseSocket(hSocket);
        hSocket = plat::kInvalidSocket;
    }
    return 1;
}
