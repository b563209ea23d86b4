// An encrypted channel over the client's connected socket, as a byte stream: the server's
// certificate verified for the host, every call bounded by the deadline.
#pragma once

#include "iplookup/byte_stream.h"
#include "platform/tls.h"

class TlsStream : public ByteStream {
  public:
    TlsStream() = default;
    ~TlsStream() override { close(); }
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // The handshake over sock for host. False with the reason in *error.
    bool open(plat::SOCKET sock, const char* host, plat::Deadline deadline, plat::TlsError* error);
    // Says goodbye (close_notify); the socket is the caller's to close after it.
    void close();

    int send(const char* data, int len) override;
    int receive(char* buffer, int len) override;
    int peek(char* buffer, int len) override;

  private:
    plat::TLS tls_ = nullptr;
    plat::Deadline deadline_ = plat::Deadline::max();
};
