// A minimal blocking HTTP/1.1 client for one GET over one TCP connection. It logs
// nothing: it reports through its results and its caller turns them into log lines.
#pragma once

#include <cstdint>

#include "iplookup/byte_buffer.h"
#include "iplookup/http_request.h"
#include "platform/address.h"
#include "platform/socket.h"
#include "platform/stream.h"

class HttpClient {
  public:
    // The caller's body buffer must hold this many bytes.
    static constexpr std::int32_t kBodyBlock = 10240;
    static constexpr std::int32_t kMaxHead = 1024;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // host: a host name, a dotted address or an IPv6 address (with or without brackets),
    // of which only the addresses of family are used. The lookup and the connection end
    // by deadline; from then on the client talks through the connection. False with the
    // reason in connectError.
    bool connect(const char* host, std::uint16_t port);
    // Talks through stream from now on, as over a connection (bytes from elsewhere). The
    // stream must outlive the client's use of it.
    void attach(plat::ByteStream& stream);
    // After connect: talks TLS over the connection from now on, the certificate verified
    // for host. False, with the reason in *error, when no session could be made.
    bool startTls(const char* host, plat::TlsError* error);
    // Builds the request for path and host into request; returns its bytes, their number
    // in *size.
    const char* buildRequest(const char* path, const char* host, std::int32_t* size);
    // The same with the method, header lines and body asked; the plain GET above is this
    // with nothing asked. Null, and nothing built, when a header line is unusable.
    const char* buildRequest(const char* path, const char* host, const HttpRequest& asked,
                             std::int32_t* size);
    // Sends the built request whole. False when it could not.
    bool sendRequest();
    // Reads the head up to its empty line and not one byte further, so the body starts
    // with the next receive. False also for a head whose Content-Length fields are no
    // numbers or differ.
    bool receiveHead();
    // The three digits after the protocol version, or -1 without a head.
    int statusCode();
    // Copies the value of the field name (any letter case, "Name: value") into destination
    // of at least 256 bytes. Returns its length; -1 not found, -2 name of 256 or more
    // characters, -3 no head received.
    int headerValue(const char* name, char* destination);
    // Puts the next body bytes at the start of buffer (kBodyBlock bytes) and returns their
    // number; 0 when the body has ended, negative for a failed receive. Once it has ended,
    // bodyComplete says whether it ended where its framing said.
    int receiveBody(char* buffer);

    // Ends the connection: the socket is closed and the stream let go.
    bool closeSocket();
    bool reset();

    // Every wait of the connect, the request and the response ends by it.
    plat::Deadline deadline = plat::Deadline::max();
    ByteBuffer request;
    ByteBuffer head;
    std::int32_t port = 80;
    // The scheme's own port, which the Host field leaves out: 80, or 443 over TLS.
    std::int32_t defaultPort = 80;
    bool connected = false;
    // The addresses connect may use, and why the last connect failed.
    plat::Family family = plat::Family::kIPv4;
    plat::NetError connectError = plat::NetError::kNone;
    bool headComplete = false;
    // The body came whole: all of its Content-Length, or up to the last chunk, or (with
    // neither) up to the server's close of the connection.
    bool bodyComplete = false;
    std::int32_t contentLength = 0;
    std::int32_t bodyReceived = 0;
    bool chunked = false;
    std::int32_t chunkConsumed = 0;
    std::int32_t chunkSize = 0;
    ByteBuffer chunkLine;
    // 0 or 1 size line, 2 chunk data, 3 carriage return expected, 4 line feed expected.
    std::int32_t chunkState = 0;

  private:
    // How many of n bytes seen after the head so far still belong to it: up to and
    // including its empty line, or all n when it is not among them.
    std::int32_t headPart(const char* seen, std::int32_t n) const;
    // The complete head's fields that decide how the body is framed; false when they
    // contradict each other or are no numbers.
    bool readFraming();
    bool readContentLength();
    int receivePlain(char* buffer);
    int receiveChunked(char* buffer);
    // One step of the chunk decoder over n bytes; returns the bytes consumed and sets
    // *isData when they are body data.
    std::int32_t decodeStep(const char* bytes, std::int32_t n, bool* isData);
    std::int32_t decodeSizeLine(const char* bytes, std::int32_t n);

    plat::NetStream net_;
    plat::ByteStream* stream_ = nullptr;
};
