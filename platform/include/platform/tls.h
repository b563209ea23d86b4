// TLS over a connected socket, as a client, with the meanings of the plain socket at its
// interface (bytes or kSocketError, 0 when the peer closed), so callers treat both alike
// and each platform keeps its own backend behind it.
//
// Certificates are always verified: against the system's trusted roots (on Linux the
// TLS library's default paths, so SSL_CERT_FILE and SSL_CERT_DIR apply), and against the
// host name given to TlsConnect, or its address when it is an IPv4 or IPv6 address (an
// address is sent for no SNI). TLS 1.2 is the lowest version spoken. There is no way to turn
// verification off.
//
// Every byte of the session, the handshake included, goes through Send and Recv of
// socket.h, so the rules of a plain call hold for a TLS one: with a deadline, the
// deadline calls of socket.h; without one (Deadline::max()), the plain calls and the
// socket's receive time-out.
#pragma once

#include "platform/socket.h"

namespace plat {

// Why a TLS session could not be set up.
enum class TlsError {
    kNone,
    kUnavailable,   // the TLS library could not be loaded
    kHandshake,     // the handshake failed: no TLS peer, no common version, closed, time-out
    kUntrusted,     // the certificate chain leads to no trusted root (or is out of date)
    kNameMismatch,  // the certificate is valid but names another host
};

struct TlsSession;
using TLS = TlsSession*;

// Runs the client handshake over s (connected, owned by the caller, who closes it after
// TlsClose) for host: the name sent for SNI and checked against the certificate.
// Returns the session, or nullptr with the reason in *error.
TLS TlsConnect(SOCKET s, const char* host, TlsError* error, Deadline deadline = Deadline::max());

// Sends all len bytes. Returns len, or kSocketError.
int TlsSend(TLS tls, const char* data, int len, Deadline deadline = Deadline::max());

// Receives up to len bytes, waiting for at least one. Returns the bytes received, 0 when
// the peer ended the session, or kSocketError (also for a time-out, a passed deadline, or
// a connection cut without the peer's close_notify). After a failure the session only
// fails.
int TlsRecv(TLS tls, char* buffer, int len, Deadline deadline = Deadline::max());

// Like TlsRecv, but leaves the bytes in the session for the next TlsRecv.
int TlsPeek(TLS tls, char* buffer, int len, Deadline deadline = Deadline::max());

// Sends close_notify and waits a short while (at most a second, and never past the
// deadline of the last call) for the peer's, so the connection ends without a reset; then
// frees the session; the socket stays open and is closed after it. Null is
// ignored.
void TlsClose(TLS tls);

// A short English name of the reason, for logs and the mail library's last error.
const char* TlsErrorText(TlsError error);

}  // namespace plat
