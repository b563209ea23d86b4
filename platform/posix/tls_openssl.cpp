// The TLS backend on Linux: OpenSSL 3, loaded when the first session is made.

#include <algorithm>
#include <string>

#include "platform/address.h"
#include "platform/tls.h"
#include "tls_openssl_api.h"
#include "tls_session_cache.h"

namespace plat {

struct TlsSession {
    const openssl::Api* api = nullptr;
    SSL* ssl = nullptr;
    // The server's name or address and port, under which its session is kept.
    std::string key;
    SOCKET sock = kInvalidSocket;
    // The deadline of the call under way, for the BIO below it.
    Deadline deadline = Deadline::max();
    // After a fatal error OpenSSL must not be asked for anything more, close_notify
    // included.
    bool failed = false;
};

namespace {

// How long TlsClose waits for the peer's close_notify, and how many reads of what comes
// before it it makes at most.
constexpr int kCloseNotifyWait = 1000;
constexpr int kCloseNotifyReads = 16;

// The BIO under every session: the platform's own Send and Recv on the session's socket,
// so a TLS call keeps every rule of a plain one.
int BioWrite(BIO* bio, const char* data, int len) {
    const auto* session = static_cast<TlsSession*>(openssl::Load()->BIO_get_data(bio));
    return session->deadline == Deadline::max() ? Send(session->sock, data, len)
                                                : Send(session->sock, data, len, session->deadline);
}

int BioRead(BIO* bio, char* buffer, int len) {
    const auto* session = static_cast<TlsSession*>(openssl::Load()->BIO_get_data(bio));
    return session->deadline == Deadline::max()
               ? Recv(session->sock, buffer, len)
               : Recv(session->sock, buffer, len, session->deadline);
}

long BioCtrl(BIO*, int cmd, long, void*) {
    // Nothing is buffered here, so a flush always succeeds; nothing else is supported.
    return cmd == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD* SocketBioMethod(const openssl::Api& api) {
    static BIO_METHOD* const method = [&api]() -> BIO_METHOD* {
        BIO_METHOD* m =
            api.BIO_meth_new(api.BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zembra socket");
        if (m == nullptr || api.BIO_meth_set_write(m, BioWrite) != 1 ||
            api.BIO_meth_set_read(m, BioRead) != 1 || api.BIO_meth_set_ctrl(m, BioCtrl) != 1) {
            return nullptr;
        }
        return m;
    }();
    return method;
}

// Where OpenSSL hands over a session the server offers to resume: kept under the key of
// the connection it came on.
int OnNewSession(SSL* ssl, SSL_SESSION* offered) {
    const openssl::Api* api = openssl::Load();
    const auto* session = static_cast<TlsSession*>(api->SSL_get_ex_data(ssl, 0));
    if (session == nullptr || session->key.empty()) {
        return 0;  // not taken: OpenSSL frees it
    }
    openssl::KeepSession(*api, session->key, offered);
    return 1;
}

// The one context of the process, made with its first session: verification of the chain
// against the default roots (read then, once), TLS 1.2 and above, no renegotiation, and
// the sessions servers offer handed to the cache above. Null when it cannot be made.
SSL_CTX* SharedContext(const openssl::Api& api) {
    static SSL_CTX* const context = [&api]() -> SSL_CTX* {
        SSL_CTX* ctx = api.SSL_CTX_new(api.TLS_client_method());
        if (ctx == nullptr) {
            return nullptr;
        }
        api.SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        if (api.SSL_CTX_set_default_verify_paths(ctx) != 1 ||
            api.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr) != 1) {
            api.SSL_CTX_free(ctx);
            return nullptr;
        }
        api.SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
        api.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_SESS_CACHE_MODE,
                         SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE, nullptr);
        api.SSL_CTX_sess_set_new_cb(ctx, OnNewSession);
        return ctx;
    }();
    return context;
}

// A session of the shared context, verifying the peer's name or address, and resuming
// the server's last session for that name and port when one is kept.
bool Configure(const openssl::Api& api, TlsSession& session, const char* host) {
    SSL_CTX* ctx = SharedContext(api);
    if (ctx == nullptr) {
        return false;
    }
    session.ssl = api.SSL_new(ctx);
    if (session.ssl == nullptr || api.SSL_set_ex_data(session.ssl, 0, &session) != 1) {
        return false;
    }
    session.key = openssl::SessionKey(session.sock, host);
    if (!session.key.empty()) {
        openssl::OfferSession(api, session.key, session.ssl);
    }
    X509_VERIFY_PARAM* param = api.SSL_get0_param(session.ssl);
    if (sys::IsAddressLiteral(host)) {
        // An address is checked against the certificate's IP entries and is no name for
        // SNI.
        return api.X509_VERIFY_PARAM_set1_ip_asc(param, host) == 1;
    }
    return api.X509_VERIFY_PARAM_set1_host(param, host, 0) == 1 &&
           api.SSL_ctrl(session.ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                        const_cast<char*>(host)) == 1;
}

TlsError HandshakeFailure(const openssl::Api& api, const TlsSession& session) {
    const long verdict = api.SSL_get_verify_result(session.ssl);
    if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || verdict == X509_V_ERR_IP_ADDRESS_MISMATCH) {
        return TlsError::kNameMismatch;
    }
    return verdict == X509_V_OK ? TlsError::kHandshake : TlsError::kUntrusted;
}

void Free(TlsSession* session) {
    if (session->ssl != nullptr) {
        session->api->SSL_free(session->ssl);  // frees the BIO with it
    }
    delete session;
}

// SSL_read or SSL_peek with the socket's rules, the end and the failures told apart.
int Receive(TLS tls, char* buffer, int len, Deadline deadline, bool peek) {
    if (tls == nullptr || tls->failed || buffer == nullptr || len < 0) {
        return kSocketError;
    }
    if (len == 0) {
        return 0;
    }
    tls->deadline = deadline;
    tls->api->ERR_clear_error();
    const int n = peek ? tls->api->SSL_peek(tls->ssl, buffer, len)
                       : tls->api->SSL_read(tls->ssl, buffer, len);
    if (n > 0) {
        return n;
    }
    const int why = tls->api->SSL_get_error(tls->ssl, n);
    tls->api->ERR_clear_error();
    if (why == SSL_ERROR_ZERO_RETURN) {
        return 0;  // close_notify: the session may still be closed with ours
    }
    tls->failed = true;
    return kSocketError;
}

}  // namespace

TLS TlsConnect(SOCKET s, const char* host, TlsError* error, Deadline deadline) {
    TlsError unused = TlsError::kNone;
    TlsError& reason = error != nullptr ? *error : unused;
    reason = TlsError::kNone;
    const openssl::Api* api = openssl::Load();
    BIO_METHOD* method = api != nullptr ? SocketBioMethod(*api) : nullptr;
    if (method == nullptr) {
        reason = TlsError::kUnavailable;
        return nullptr;
    }
    if (s == kInvalidSocket || host == nullptr || *host == '\0') {
        reason = TlsError::kHandshake;
        return nullptr;
    }
    api->ERR_clear_error();
    auto* session = new TlsSession;
    session->api = api;
    session->sock = s;
    session->deadline = deadline;
    if (!Configure(*api, *session, host)) {
        Free(session);
        reason = TlsError::kHandshake;
        return nullptr;
    }
    BIO* bio = api->BIO_new(method);
    if (bio == nullptr) {
        Free(session);
        reason = TlsError::kHandshake;
        return nullptr;
    }
    api->BIO_set_data(bio, session);
    api->BIO_set_init(bio, 1);
    api->SSL_set_bio(session->ssl, bio, bio);
    if (api->SSL_connect(session->ssl) != 1) {
        reason = HandshakeFailure(*api, *session);
        api->ERR_clear_error();
        Free(session);
        return nullptr;
    }
    return session;
}

int TlsSend(TLS tls, const char* data, int len, Deadline deadline) {
    if (tls == nullptr || tls->failed || data == nullptr || len < 0) {
        return kSocketError;
    }
    if (len == 0) {
        return 0;
    }
    tls->deadline = deadline;
    tls->api->ERR_clear_error();
    const int n = tls->api->SSL_write(tls->ssl, data, len);
    if (n <= 0) {
        tls->failed = true;
        tls->api->ERR_clear_error();
        return kSocketError;
    }
    return n;
}

int TlsRecv(TLS tls, char* buffer, int len, Deadline deadline) {
    return Receive(tls, buffer, len, deadline, false);
}

int TlsPeek(TLS tls, char* buffer, int len, Deadline deadline) {
    return Receive(tls, buffer, len, deadline, true);
}

void TlsClose(TLS tls) {
    if (tls == nullptr) {
        return;
    }
    if (!tls->failed) {
        // Our close_notify, then a short wait for the peer's: closing with its bytes unread
        // would end the connection in a reset. Whatever comes before it is dropped.
        tls->deadline = std::min(tls->deadline, DeadlineIn(kCloseNotifyWait));
        if (tls->api->SSL_shutdown(tls->ssl) == 0) {
            char discard[1024];
            for (int reads = 0; reads < kCloseNotifyReads; ++reads) {
                if (tls->api->SSL_read(tls->ssl, discard, sizeof discard) <= 0) {
                    break;
                }
            }
        }
        tls->api->ERR_clear_error();
    }
    Free(tls);
}

}  // namespace plat
