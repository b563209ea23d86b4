#include "platform/stream.h"

#include <string>

namespace plat {

NetError NetStream::open(std::string_view host, std::uint16_t port, Family family) {
    close();
    if (port == 0) {
        return NetError::kRefused;  // port 0 names no service: a bad port in a URL ends here
    }
    std::vector<SocketAddress> addresses;
    NetError error = Lookup(host, port, family, deadline_, addresses);
    if (error == NetError::kNone) {
        sock_ = ConnectToAny(addresses, deadline_, &error);
    }
    return error;
}

bool NetStream::startTls(std::string_view host, TlsError* error) {
    if (!isOpen() || tls_ != nullptr) {
        *error = TlsError::kHandshake;
        return false;
    }
    const std::string name(HostWithoutBrackets(host));
    tls_ = TlsConnect(sock_, name.c_str(), error, deadline_);
    return tls_ != nullptr;
}

void NetStream::close() {
    // Our close_notify goes out while the socket is still open.
    TlsClose(tls_);
    tls_ = nullptr;
    if (isOpen()) {
        CloseSocket(sock_);
        sock_ = kInvalidSocket;
    }
}

int NetStream::send(const char* data, int len) {
    if (!isOpen()) {
        return kSocketError;
    }
    return tls_ ? TlsSend(tls_, data, len, deadline_) : Send(sock_, data, len, deadline_);
}

int NetStream::receive(char* buffer, int len) {
    if (!isOpen()) {
        return kSocketError;
    }
    return tls_ ? TlsRecv(tls_, buffer, len, deadline_) : Recv(sock_, buffer, len, deadline_);
}

int NetStream::peek(char* buffer, int len) {
    if (!isOpen()) {
        return kSocketError;
    }
    return tls_ ? TlsPeek(tls_, buffer, len, deadline_) : Peek(sock_, buffer, len, deadline_);
}

}  // namespace plat
