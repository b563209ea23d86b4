/*
 * Passes the byte stream calls on to the platform's TLS functions, with the handle and the single
 * deadline that open stores for them.
 */
#include "iplookup/tls_stream.h"

bool TlsStream::open(plat::SOCKET sock, const char* host, plat::Deadline deadline,
                     plat::TlsError* error) {
    // Ends a channel left from an earlier open, whose handle would otherwise be lost below.
    close();
    deadline_ = deadline;
    tls_ = plat::TlsConnect(sock, host, error, deadline);
    return tls_ != nullptr;
}

void TlsStream::close() {
    plat::TlsClose(tls_);
    // Keeps a later close, such as the destructor's, from passing the old handle again.
    tls_ = nullptr;
}

int TlsStream::send(const char* data, int len) {
    return plat::TlsSend(tls_, data, len, deadline_);
}

int TlsStream::receive(char* buffer, int len) {
    return plat::TlsRecv(tls_, buffer, len, deadline_);
}

int TlsStream::peek(char* buffer, int len) {
    return plat::TlsPeek(tls_, buffer, len, deadline_);
}
