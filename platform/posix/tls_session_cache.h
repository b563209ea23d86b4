// The TLS sessions of the servers this process has spoken with, one for each name and
// port, so that a later connection resumes where the server offers it instead of making
// a whole handshake again. Bounded: a new server's session pushes out the oldest one.
// Safe to use from any thread.
#pragma once

#include <string>

#include "platform/socket.h"
#include "tls_openssl_api.h"

namespace plat::openssl {

// The key of a connection on s to host: the name or address it is verified against and
// the peer's port. Empty when the socket has no peer.
std::string SessionKey(SOCKET s, const char* host);

// Keeps session for key, taking over the caller's reference, in place of any before it.
void KeepSession(const Api& api, const std::string& key, SSL_SESSION* session);

// Sets the kept session of key, if there is one, on ssl for its handshake to resume.
void OfferSession(const Api& api, const std::string& key, SSL* ssl);

}  // namespace plat::openssl
