// A byte stream bounded by a deadline: the one connection both the HTTP client and the
// mail session talk through, plain or, once TLS has started, encrypted.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/address.h"
#include "platform/socket.h"
#include "platform/tls.h"

namespace plat {

// What a client talks through: a connection, or anything else that hands out bytes like
// one (bytes held in memory, for tests).
class ByteStream {
  public:
    virtual ~ByteStream() = default;
    // Sends all len bytes. Returns len, or a negative value.
    virtual int send(const char* data, int len) = 0;
    // Takes up to len bytes, waiting for at least one. Returns their number, 0 when the
    // peer has closed, or a negative value for a failure (an error, the deadline).
    virtual int receive(char* buffer, int len) = 0;
    // Like receive, but leaves the bytes in the stream for the next receive.
    virtual int peek(char* buffer, int len) = 0;
};

class NetStream final : public ByteStream {
  public:
    NetStream() = default;
    ~NetStream() override { close(); }
    NetStream(const NetStream&) = delete;
    NetStream& operator=(const NetStream&) = delete;

    // Every later call, the connect and TLS included, ends by the deadline.
    void setDeadline(Deadline deadline) { deadline_ = deadline; }
    Deadline deadline() const { return deadline_; }

    // Connects to host (a name, a dotted IPv4 address, an IPv6 address with or without
    // brackets) and port over the addresses of the family, closing an earlier connection
    // first. kNone, or why not (port 0 is refused).
    NetError open(std::string_view host, std::uint16_t port, Family family);
    // From now on every byte goes through TLS, the certificate checked for host (brackets
    // allowed; an address is checked against the certificate's IP entries). False with the
    // reason in *error.
    bool startTls(std::string_view host, TlsError* error);
    // Says goodbye over TLS (close_notify) if it runs, and closes the connection.
    void close();
    bool isOpen() const { return sock_ != kInvalidSocket; }

    int send(const char* data, int len) override;
    int receive(char* buffer, int len) override;
    int peek(char* buffer, int len) override;

  private:
    SOCKET sock_ = kInvalidSocket;
    TLS tls_ = nullptr;
    Deadline deadline_ = Deadline::max();
};

}  // namespace plat
