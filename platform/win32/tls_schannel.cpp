// The TLS backend on Windows: Schannel through SSPI. Certificates are checked by the
// system's own chain engine against its trusted roots and the peer's name; Schannel's own
// check is turned off so the reason of a failure can be told apart.
#define SECURITY_WIN32
// SCH_CREDENTIALS, the structure that reaches TLS 1.3, and what it is made of.
#define SCHANNEL_USE_BLACKLISTS
#include <windows.h>

#include <subauth.h>

#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <string>

#include "platform/address.h"
#include "platform/codepage.h"
#include "platform/tls.h"

namespace plat {

struct TlsSession {
    SOCKET sock = kInvalidSocket;
    CredHandle cred{};
    bool haveCred = false;
    CtxtHandle ctx{};
    bool haveCtx = false;
    SecPkgContext_StreamSizes sizes{};
    std::wstring host;  // the peer's name, for messages after the handshake; empty for an address
    std::string incoming;  // received, not yet decrypted
    std::string plain;     // decrypted, not yet delivered
    // The deadline of the last call, which also bounds the close_notify.
    Deadline deadline = Deadline::max();
    // Once set it stays set: sending and receiving return kSocketError at once, and TlsClose skips
    // its close_notify.
    bool failed = false;
    bool ended = false;  // the peer's close_notify came
};

namespace {

// How long TlsClose waits for the peer's close_notify, and how many reads of what comes
// before it it makes at most.
constexpr int kCloseNotifyWait = 1000;
constexpr int kCloseNotifyReads = 16;

// ISC_REQ_ALLOCATE_MEMORY makes SSPI allocate the output tokens, which is why the out buffers
// start as null and SendToken releases them with FreeContextBuffer.
constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;

bool SendAll(const TlsSession& session, const char* data, DWORD len) {
    if (len == 0) {
        return true;
    }
    // With a deadline a single Send must take the whole length, and a shorter count is a failure.
    // Without one, the loop below carries on after partial sends.
    if (session.deadline != Deadline::max()) {
        return Send(session.sock, data, static_cast<int>(len), session.deadline) ==
               static_cast<int>(len);
    }
    DWORD done = 0;
    while (done < len) {
        int n = Send(session.sock, data + done, static_cast<int>(len - done));
        if (n <= 0) {
            return false;
        }
        done += static_cast<DWORD>(n);
    }
    return true;
}

// Appends what the socket has to session.incoming; false when it failed or closed.
bool ReceiveMore(TlsSession& session) {
    char buffer[16 * 1024];
    int n = session.deadline == Deadline::max()
                ? Recv(session.sock, buffer, sizeof buffer)
                : Recv(session.sock, buffer, sizeof buffer, session.deadline);
    // Zero, a connection closed by the peer, is treated like an error.
    if (n <= 0) {
        return false;
    }
    // Appending may move the string's storage, so Handshake and Fill build their SecBuffers anew
    // on each pass instead of keeping pointers into it.
    session.incoming.append(buffer, static_cast<size_t>(n));
    return true;
}

// Sends the token an SSPI call produced, and frees it.
bool SendToken(TlsSession& session, SecBuffer& token) {
    bool ok = true;
    // A step that produced no token counts as success. A token is freed whether or not it could be
    // sent.
    if (token.pvBuffer != nullptr) {
        ok = SendAll(session, static_cast<const char*>(token.pvBuffer), token.cbBuffer);
        ::FreeContextBuffer(token.pvBuffer);
        token.pvBuffer = nullptr;
    }
    return ok;
}

constexpr DWORD kCredFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;

bool AcquireWith(TlsSession& session, void* cred) {
    TimeStamp expiry{};
    SECURITY_STATUS status = ::AcquireCredentialsHandleW(
        nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, cred, nullptr,
        nullptr, &session.cred, &expiry);
    session.haveCred = status == SEC_E_OK;
    return session.haveCred;
}

// TLS 1.3 where the system offers it, TLS 1.2 as the floor. Only the newer credentials
// structure reaches TLS 1.3; a system that does not know it gets TLS 1.2 alone.
bool Acquire(TlsSession& session) {
    TLS_PARAMETERS parameters{};
    parameters.grbitDisabledProtocols =
        ~static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT);
    SCH_CREDENTIALS modern{};
    modern.dwVersion = SCH_CREDENTIALS_VERSION;
    modern.dwFlags = kCredFlags;
    modern.cTlsParameters = 1;
    modern.pTlsParameters = &parameters;
    if (AcquireWith(session, &modern)) {
        return true;
    }
    SCHANNEL_CRED older{};
    older.dwVersion = SCHANNEL_CRED_VERSION;
    older.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    older.dwFlags = kCredFlags;
    return AcquireWith(session, &older);
}

// A post-handshake message of TLS 1.3 (a session ticket, a key update): Schannel takes it
// back through InitializeSecurityContext. Its reply, if any, goes out; bytes after it stay.
bool TakePostHandshake(TlsSession& session) {
    SecBuffer in[2] = {
        {static_cast<unsigned long>(session.incoming.size()), SECBUFFER_TOKEN,
         session.incoming.data()},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
    DWORD flags = 0;
    TimeStamp expiry{};
    SECURITY_STATUS status = ::InitializeSecurityContextW(
        &session.cred, &session.ctx, session.host.empty() ? nullptr : session.host.data(),
        kContextFlags, 0, 0, &inDesc, 0, nullptr, &outDesc, &flags, &expiry);
    if (!SendToken(session, out) || (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED)) {
        return false;
    }
    if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
        session.incoming.erase(0, session.incoming.size() - in[1].cbBuffer);
    } else {
        session.incoming.clear();
    }
    return true;
}

// An address is no name for SNI: for one, the handshake names no target (the
// certificate's IP entries are checked after it).
bool Handshake(TlsSession& session, std::wstring& host, bool literal) {
    wchar_t* target = literal ? nullptr : host.data();
    SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
    DWORD flags = 0;
    TimeStamp expiry{};
    SECURITY_STATUS status =
        ::InitializeSecurityContextW(&session.cred, nullptr, target, kContextFlags, 0, 0, nullptr,
                                     0, &session.ctx, &outDesc, &flags, &expiry);
    if (status != SEC_I_CONTINUE_NEEDED) {
        return false;
    }
    session.haveCtx = true;
    if (!SendToken(session, out)) {
        return false;
    }
    bool needData = true;
    for (;;) {
        if (needData && !ReceiveMore(session)) {
            return false;
        }
        SecBuffer in[2] = {
            {static_cast<unsigned long>(session.incoming.size()), SECBUFFER_TOKEN,
             session.incoming.data()},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
        out = SecBuffer{0, SECBUFFER_TOKEN, nullptr};
        status = ::InitializeSecurityContextW(&session.cred, &session.ctx, target, kContextFlags, 0,
                                              0, &inDesc, 0, nullptr, &outDesc, &flags, &expiry);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            needData = true;
            continue;
        }
        if (!SendToken(session, out)) {
            return false;
        }
        if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
            session.incoming.erase(0, session.incoming.size() - in[1].cbBuffer);
        } else {
            session.incoming.clear();
        }
        if (status == SEC_E_OK) {
            return ::QueryContextAttributesW(&session.ctx, SECPKG_ATTR_STREAM_SIZES,
                                             &session.sizes) == SEC_E_OK;
        }
        if (status != SEC_I_CONTINUE_NEEDED && status != SEC_I_INCOMPLETE_CREDENTIALS) {
            return false;
        }
        // A server that asks for a client certificate gets none.
        needData = status == SEC_I_CONTINUE_NEEDED && session.incoming.empty();
    }
}

// The peer's chain against the trusted roots, and its name or address against host.
TlsError Verify(TlsSession& session, std::wstring& host) {
    PCCERT_CONTEXT cert = nullptr;
    if (::QueryContextAttributesW(&session.ctx, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &cert) !=
            SEC_E_OK ||
        cert == nullptr) {
        return TlsError::kUntrusted;
    }
    // A writable array, since the usage list takes LPSTR and not a pointer to const. The chain is
    // then built for server authentication.
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuth};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // Starts as a refusal, so a call that fails below leaves the peer untrusted.
    TlsError result = TlsError::kUntrusted;
    // The certificate's own store is passed as an additional one because it holds the
    // intermediates the peer sent.
    if (::CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &para, 0, nullptr,
                                  &chain)) {
        HTTPSPolicyCallbackData extra{};
        extra.cbStruct = sizeof extra;
        extra.dwAuthType = AUTHTYPE_SERVER;
        extra.pwszServerName = host.data();
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.pvExtraPolicyPara = &extra;
        CERT_CHAIN_POLICY_STATUS verdict{};
        verdict.cbSize = sizeof verdict;
        // The chain's own verdict first: Wine's SSL policy lets a chain that ends short of
        // a trusted root pass. Unknown revocation is no reason to refuse (no list is asked).
        constexpr DWORD kNotRevocation = ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                                             CERT_TRUST_IS_OFFLINE_REVOCATION);
        // A status holding only the two revocation bits becomes 0 under the mask and passes; an
        // untrusted root or an expired certificate leaves a bit set. Such a chain is reported as
        // kUntrusted even if the name is wrong as well.
        bool chained = (chain->TrustStatus.dwErrorStatus & kNotRevocation) == 0;
        if (chained &&
            ::CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict)) {
            // A true return only means that the policy could be evaluated; the answer itself is in
            // dwError.
            if (verdict.dwError == 0) {
                result = TlsError::kNone;
            } else if (verdict.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) {
                result = TlsError::kNameMismatch;
            }
        }
        ::CertFreeCertificateChain(chain);
    }
    ::CertFreeCertificateContext(cert);
    return result;
}

// Releases a session in any state of completion, the context before the credentials it was made
// with. It sends nothing; the close_notify is the work of TlsClose.
void Free(TlsSession* session) {
    if (session->haveCtx) {
        ::DeleteSecurityContext(&session->ctx);
    }
    if (session->haveCred) {
        ::FreeCredentialsHandle(&session->cred);
    }
    delete session;
}

// Decrypts what has come in until there is plain text, the peer's end, or a failure.
// 1: plain text ready, 0: the peer ended the session, -1: failed.
int Fill(TlsSession& session) {
    while (session.plain.empty()) {
        if (session.ended) {
            return 0;
        }
        SECURITY_STATUS status = SEC_E_INCOMPLETE_MESSAGE;
        SecBuffer buffers[4] = {};
        // An alert record (content type 21): Windows reports the peer's close_notify as
        // an expired context, Wine as a record without data.
        const bool alert = !session.incoming.empty() && session.incoming[0] == 21;
        if (!session.incoming.empty()) {
            buffers[0] = {static_cast<unsigned long>(session.incoming.size()), SECBUFFER_DATA,
                          session.incoming.data()};
            for (int i = 1; i < 4; ++i) {
                buffers[i] = {0, SECBUFFER_EMPTY, nullptr};
            }
            SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
            status = ::DecryptMessage(&session.ctx, &desc, 0, nullptr);
        }
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            if (!ReceiveMore(session)) {
                return -1;  // failed, or closed without close_notify
            }
            continue;
        }
        if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED && status != SEC_I_RENEGOTIATE) {
            return -1;
        }
        std::string extra;
        for (const SecBuffer& b : buffers) {
            if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
                session.plain.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
            } else if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0) {
                extra.assign(session.incoming.end() - b.cbBuffer, session.incoming.end());
            }
        }
        session.incoming = std::move(extra);
        if (status == SEC_I_RENEGOTIATE) {
            if (!TakePostHandshake(session)) {
                return -1;
            }
            continue;
        }
        if (status == SEC_I_CONTEXT_EXPIRED || (alert && session.plain.empty())) {
            session.ended = true;
        }
    }
    return 1;
}

// The common body of TlsRecv and TlsPeek. A return of 0 means the peer's orderly end, or a len of
// 0. A failure in Fill marks the session as failed for good.
int Receive(TLS tls, char* buffer, int len, Deadline deadline, bool peek) {
    if (tls == nullptr || tls->failed || buffer == nullptr || len < 0) {
        return kSocketError;
    }
    if (len == 0) {
        return 0;
    }
    tls->deadline = deadline;
    int state = Fill(*tls);
    if (state < 0) {
        tls->failed = true;
        return kSocketError;
    }
    if (state == 0) {
        return 0;
    }
    // Gives what is there instead of waiting to fill the buffer. With 5000 bytes in plain and a
    // len of 4096, the call returns 4096 and the next returns 904 without touching the socket.
    size_t n = std::min(tls->plain.size(), static_cast<size_t>(len));
    tls->plain.copy(buffer, n);
    if (!peek) {
        tls->plain.erase(0, n);
    }
    return static_cast<int>(n);
}

// A short wait for the peer's close_notify after ours: closing with its bytes unread would
// end the connection in a reset. Whatever comes before it is dropped.
void AwaitCloseNotify(TlsSession& session) {
    session.deadline = std::min(session.deadline, DeadlineIn(kCloseNotifyWait));
    for (int reads = 0; reads < kCloseNotifyReads && !session.ended; ++reads) {
        session.plain.clear();
        if (Fill(session) <= 0) {
            return;
        }
    }
}

}  // namespace

TLS TlsConnect(SOCKET s, const char* host, TlsError* error, Deadline deadline) {
    TlsError unused = TlsError::kNone;
    TlsError& reason = error != nullptr ? *error : unused;
    reason = TlsError::kNone;
    if (s == kInvalidSocket || host == nullptr || *host == '\0') {
        reason = TlsError::kHandshake;
        return nullptr;
    }
    std::u16string name = FromCodePage(kCpUtf8, host);
    std::wstring wideHost(name.begin(), name.end());
    auto* session = new TlsSession;
    session->sock = s;
    const bool literal = sys::IsAddressLiteral(host);
    session->host = literal ? std::wstring() : wideHost;
    session->deadline = deadline;
    if (!Acquire(*session)) {
        Free(session);
        reason = TlsError::kUnavailable;
        return nullptr;
    }
    if (!Handshake(*session, wideHost, literal)) {
        Free(session);
        reason = TlsError::kHandshake;
        return nullptr;
    }
    reason = Verify(*session, wideHost);
    if (reason != TlsError::kNone) {
        session->failed = true;  // no close_notify to a peer that is not trusted
        Free(session);
        return nullptr;
    }
    return session;
}

// Sends all of data or fails: a partial count is never returned. Each chunk is encrypted in place
// between room for its header and trailer. A len of 0 sends nothing and returns 0.
int TlsSend(TLS tls, const char* data, int len, Deadline deadline) {
    if (tls == nullptr || tls->failed || data == nullptr || len < 0) {
        return kSocketError;
    }
    tls->deadline = deadline;
    const SecPkgContext_StreamSizes& sizes = tls->sizes;
    std::string record;
    int done = 0;
    while (done < len) {
        // With a cbMaximumMessage of 16384, for example, 40000 bytes go out as 16384, 16384 and
        // 7232.
        DWORD chunk = std::min(static_cast<DWORD>(len - done), sizes.cbMaximumMessage);
        record.assign(sizes.cbHeader + chunk + sizes.cbTrailer, '\0');
        record.replace(sizes.cbHeader, chunk, data + done, chunk);
        SecBuffer buffers[4] = {
            {sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
            {chunk, SECBUFFER_DATA, record.data() + sizes.cbHeader},
            {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes.cbHeader + chunk},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
        // EncryptMessage sets the real lengths, and the trailer may be shorter than the room
        // reserved, so the sum of the buffers is sent and not record.size().
        if (::EncryptMessage(&tls->ctx, 0, &desc, 0) != SEC_E_OK ||
            !SendAll(*tls, record.data(),
                     buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer)) {
            tls->failed = true;
            return kSocketError;
        }
        done += static_cast<int>(chunk);
    }
    return len;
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
        // Our close_notify: the shutdown token, then a short wait for the peer's.
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer control{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
        if (::ApplyControlToken(&tls->ctx, &controlDesc) == SEC_E_OK) {
            SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
            SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
            DWORD flags = 0;
            TimeStamp expiry{};
            SECURITY_STATUS status =
                ::InitializeSecurityContextW(&tls->cred, &tls->ctx, nullptr, kContextFlags, 0, 0,
                                             nullptr, 0, nullptr, &outDesc, &flags, &expiry);
            if (status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) {
                if (SendToken(*tls, out)) {
                    AwaitCloseNotify(*tls);
                }
            } else if (out.pvBuffer != nullptr) {
                ::FreeContextBuffer(out.pvBuffer);
            }
        }
    }
    Free(tls);
}

}  // namespace plat
