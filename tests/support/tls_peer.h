// A scripted TLS server for the tests (tls_peer.py, run with Debian's Python): one
// connection, a reply after the handshake, then close_notify, a cut connection or a stall,
// and a report of how the client ended the session. It stops by itself.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class TlsPeer {
  public:
    enum class End { kNotify, kCut, kStall, kAnswer };

    TlsPeer() = default;
    ~TlsPeer();
    TlsPeer(const TlsPeer&) = delete;
    TlsPeer& operator=(const TlsPeer&) = delete;

    // Serves with this certificate and key (PEM files). False, with the reason in Error(),
    // when the server does not come up.
    bool Start(const std::string& certFile, const std::string& keyFile, const std::string& reply,
               End end);

    std::uint16_t port() const { return port_; }
    const std::string& Error() const { return error_; }

    // Waits until the connection is over: how the client ended it ("close_notify", "cut",
    // "handshake-failed", "none"), and the bytes it sent.
    std::string ClientEnd();
    std::string Received();

  private:
    std::string dir_;
    int out_ = -1;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
    std::string clientEnd_;
    bool ended_ = false;
    std::string error_;
};
