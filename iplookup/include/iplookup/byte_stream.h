// What the HTTP client talks through: a connected socket, or anything else that hands out
// bytes like one (an encrypted channel over the socket, bytes held in memory).
#pragma once

#include "platform/socket.h"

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

// A connected TCP socket whose every call ends by the deadline. It does not own the
// socket.
class SocketStream : public ByteStream {
  public:
    SocketStream(plat::SOCKET sock, plat::Deadline deadline) : sock_(sock), deadline_(deadline) {}
    int send(const char* data, int len) override;
    int receive(char* buffer, int len) override;
    int peek(char* buffer, int len) override;

  private:
    plat::SOCKET sock_;
    plat::Deadline deadline_;
};
