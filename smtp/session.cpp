#include "session.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

#include <platform/socket.h>
#include <platform/tls.h>
#include <platform/tls_texts.h>
#include <textcodec/ascii_case.h>
#include <textcodec/base64.h>
#include <textcodec/textcodec.h>

#include "reply.h"

namespace {

// One whole reply, however many lines and segments, must fit; a longer one fails its step.
constexpr int kReplySize = 4096;
constexpr int kCredentialSize = 512;  // one encoded credential line, CR LF and NUL
constexpr int kHostNameSize = 256;
constexpr int kReceiveFailed = -1;          // no reply: receive error, time-out, or too long
constexpr std::size_t kReasonLength = 200;  // a server's reply as the reason, in characters

constexpr char kAuthLogin[] = "AUTH LOGIN\r\n";
constexpr char kAuthPlain[] = "AUTH PLAIN\r\n";
constexpr char kData[] = "DATA\r\n";
constexpr char kQuit[] = "QUIT\r\n";
constexpr char kStartTlsCommand[] = "STARTTLS\r\n";

constexpr const char16_t* kServerError = u"SMTP server error";
constexpr const char16_t* kMustBeConnected = u"Must be connected";
constexpr const char16_t* kSocketError = u"Socket Error";
constexpr const char16_t* kPasswordError = u"SMTP password error.";

struct ExpectedReply {
    int code;
    const char16_t* message;
};

// In the order of CSMTP::Reply, which is the order of the conversation.
constexpr ExpectedReply kExpected[] = {
    {220, u"SMTP server not available"},
    {250, kServerError},
    {250, kServerError},
    {220, u"SMTP server refused STARTTLS"},
    {334, u"SMTP server didn't need to auth login."},
    {334, u"SMTP server refused AUTH PLAIN"},
    {334, u"SMTP user not exist."},
    {235, kPasswordError},
    {235, kPasswordError},
    {250, kServerError},
    {250, kServerError},
    {354, u"SMTP DATA error."},
    {250, kServerError},
    {221, u"SMTP server didn't terminate session"},
};
static_assert(std::size(kExpected) == static_cast<std::size_t>(CSMTP::Reply::Quit) + 1);

std::u16string Widen(const std::string& ascii) {
    return {ascii.begin(), ascii.end()};
}

// The local host name for EHLO and HELO; a failed lookup leaves it empty and the server's
// reply decides.
std::u16string LocalHostName() {
    char host[kHostNameSize] = {};
    plat::GetHostName(host, kHostNameSize - 1);
    return AnsiToWide(host);
}

// How the server text asks for the connection to be protected.
enum class Security { kPlain, kStartTls, kImplicitTls };

struct ServerText {
    Security security;
    std::u16string host;
};

// "smtps://HOST": TLS from the first byte; "starttls://HOST": STARTTLS or nothing; a bare
// host: the plain session. The scheme's letter case does not matter.
ServerText SplitServerText(const std::u16string& text) {
    constexpr std::pair<std::u16string_view, Security> kSchemes[] = {
        {u"smtps://", Security::kImplicitTls},
        {u"starttls://", Security::kStartTls},
    };
    for (const auto& [scheme, security] : kSchemes) {
        if (text.size() >= scheme.size() &&
            EqualsIgnoringAsciiCase(std::u16string_view(text).substr(0, scheme.size()), scheme)) {
            return {security, text.substr(scheme.size())};
        }
    }
    return {Security::kPlain, text};
}

const char16_t* TlsFailureText(plat::TlsError error) {
    switch (error) {
        case plat::TlsError::kUnavailable:
            return u"TLS library not available";
        case plat::TlsError::kUntrusted:
            return u"Server certificate not trusted";
        case plat::TlsError::kNameMismatch:
            return u"Server certificate doesn't match the server name";
        case plat::TlsError::kNone:
        case plat::TlsError::kHandshake:
            break;
    }
    return u"TLS handshake failed";
}

// Base64 of bytes on one line, or nothing when the line with its CR LF and NUL would not
// fit the credential buffer (382 bytes and more).
std::string Base64Line(const std::string& bytes) {
    char line[kCredentialSize] = {};
    CBase64 base64;
    base64.Encode(line, reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()), kCredentialSize - 3, 0);
    return line;
}

void ReplaceAll(std::u16string& text, const std::u16string& word, std::u16string_view by) {
    if (word.empty()) {
        return;
    }
    for (std::size_t at = text.find(word); at != std::u16string::npos;
         at = text.find(word, at + by.size())) {
        text.replace(at, word.size(), by);
    }
}

bool HoldsLineBreakOrNul(const std::u16string& text) {
    return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos;
}

// Why the connection failed, as the session's last error: the transport's reason where it
// has one (a port that does not fit 16 bits is never tried).
const char16_t* ConnectFailureText(plat::NetError failure, bool portFits) {
    if (!portFits) {
        return u"Unable to connect to server";
    }
    switch (failure) {
        case plat::NetError::kNoSocket:
            return u"Unable to create the socket.";
        case plat::NetError::kNameNotFound:
            return u"Unable to connect to server: name lookup failed";
        case plat::NetError::kRefused:
            return u"Unable to connect to server: connection refused";
        case plat::NetError::kUnreachable:
            return u"Unable to connect to server: network unreachable";
        case plat::NetError::kTimedOut:
            return u"Unable to connect to server: timed out";
        default:
            return u"Unable to connect to server";
    }
}

}  // namespace

CSMTP::~CSMTP() {
    // A failed allocation while composing a text must not end the process from here.
    try {
        Disconnect();
    } catch (...) {
    }
    conn.close();
}

int CSMTP::Connect(const char16_t* server, int port) {
    if (bConnected) {
        return 1;
    }
    if (server != nullptr) {
        strServer = server;
    }
    if (port != 0) {
        nPort = port;
    }
    BeginOperation();

    pBuffer.reset(new (std::nothrow) char[kReplySize]);
    nBuffered = 0;
    if (!pBuffer) {
        strLastError = u"Not enough memory";
        return 0;
    }
    conn.setDeadline(plat::DeadlineIn(nSessionTimeout));
    const ServerText target = SplitServerText(strServer);
    const std::string host = WideToAnsi(target.host.c_str());
    // A port that does not fit 16 bits would silently reach another service.
    const plat::NetError failure =
        nPort > 0 && nPort <= 65535
            ? conn.open(host, static_cast<std::uint16_t>(nPort), plat::Family::kAny)
            : plat::NetError::kRefused;
    if (failure != plat::NetError::kNone) {
        strLastError = ConnectFailureText(failure, nPort > 0 && nPort <= 65535);
        Drop();
        return 0;
    }
    if (target.security == Security::kImplicitTls && !StartTls(host)) {
        Drop();
        return 0;
    }
    if (!CheckResponse(Reply::Greeting)) {
        strLastError = u"Server didn't respond.";
        QuitAndDrop();
        return 0;
    }
    if (!(target.security == Security::kStartTls ? GreetOverStartTls(host) : Greet())) {
        QuitAndDrop();
        return 0;
    }
    bConnected = 1;
    return 1;
}

int CSMTP::SendEhlo(const std::u16string& host) {
    SendText(u"EHLO " + host + u"\r\n");
    const int code = ReceiveReply();
    if (code == kReceiveFailed) {
        strLastError = kSocketError;
    }
    return code;
}

int CSMTP::Greet() {
    const std::u16string host = LocalHostName();
    const int code = SendEhlo(host);
    if (code == kExpected[static_cast<int>(Reply::Ehlo)].code) {
        authOffer = OfferedAuth(lastReply);
        return 1;
    }
    if (code == kReceiveFailed) {
        return 0;
    }
    // A server of the old protocol refuses EHLO and is greeted as it expects; the HELO
    // check leaves the text of a failed greeting.
    authOffer = {};
    SendText(u"HELO " + host + u"\r\n");
    return CheckResponse(Reply::Helo);
}

int CSMTP::GreetOverStartTls(const std::string& host) {
    const std::u16string name = LocalHostName();
    // The offer is read from the reply, which a server that refuses EHLO cannot make; the
    // credentials never go out in clear either way.
    bOffersStartTls = 0;
    const int code = SendEhlo(name);
    if (code == kReceiveFailed) {
        return 0;
    }
    if (code != kExpected[static_cast<int>(Reply::Ehlo)].code || !bOffersStartTls) {
        strLastError = u"SMTP server doesn't offer STARTTLS";
        return 0;
    }
    conn.send(kStartTlsCommand, sizeof kStartTlsCommand - 1);
    if (!CheckResponse(Reply::StartTls)) {
        return 0;
    }
    // Bytes that came in clear after the go-ahead are not the protected server's words.
    nBuffered = 0;
    if (!StartTls(host)) {
        return 0;
    }
    // What the server offers is asked anew over TLS; what it said before may be forged.
    SendText(u"EHLO " + name + u"\r\n");
    if (!CheckResponse(Reply::Ehlo)) {
        return 0;
    }
    authOffer = OfferedAuth(lastReply);
    return 1;
}

int CSMTP::StartTls(const std::string& host) {
    plat::TlsError error = plat::TlsError::kHandshake;
    if (conn.startTls(host, &error)) {
        return 1;
    }
    strLastError = TlsFailureText(error);
    tlsError = error;
    // Whatever the stream holds now, it carries no command: no QUIT follows.
    bAnswered = 0;
    return 0;
}

int CSMTP::Login(const char16_t* user, const char16_t* password) {
    BeginOperation();
    if (!bConnected) {
        strLastError = kMustBeConnected;
        return 0;
    }
    const std::string userBytes = WideToAnsi(user);
    const std::string passwordBytes = WideToAnsi(password);
    if (authOffer.listed && !authOffer.login) {
        if (!authOffer.plain) {
            strLastError = u"SMTP server offers no usable login";
            return 0;
        }
        return LoginPlain(userBytes, passwordBytes);
    }
    conn.send(kAuthLogin, sizeof kAuthLogin - 1);
    if (!CheckResponse(Reply::AuthLogin)) {
        return 0;
    }
    SendCredential(userBytes);
    if (!CheckResponse(Reply::User)) {
        return 0;
    }
    SendCredential(passwordBytes);
    const int result = CheckResponse(Reply::Password);
    HideSecret(passwordBytes);
    return result;
}

int CSMTP::LoginPlain(const std::string& user, const std::string& password) {
    // The credential follows the server's go-ahead, as with AUTH LOGIN, rather than the
    // command: a server that refuses AUTH PLAIN never sees it.
    conn.send(kAuthPlain, sizeof kAuthPlain - 1);
    if (!CheckResponse(Reply::AuthPlain)) {
        return 0;
    }
    std::string credential(1, '\0');
    credential += user;
    credential += '\0';
    credential += password;
    SendCredential(credential);
    const int result = CheckResponse(Reply::PlainCredentials);
    HideSecret(credential);
    HideSecret(password);
    return result;
}

void CSMTP::HideSecret(const std::string& secret) {
    if (strRefusal.empty() || secret.empty()) {
        return;
    }
    constexpr std::u16string_view kHidden = u"***";
    ReplaceAll(strRefusal, ReplyAsLine(Base64Line(secret), kCredentialSize), kHidden);
    ReplaceAll(strRefusal, ReplyAsLine(secret, kCredentialSize), kHidden);
}

std::u16string CSMTP::GetReason() const {
    if (!strRefusal.empty()) {
        return strRefusal;
    }
    if (tlsError != plat::TlsError::kNone) {
        std::u16string_view line = TlsFailureLine(tlsError);
        return std::u16string(line.substr(0, line.find(u'\r')));
    }
    return strLastError;
}

void CSMTP::BeginOperation() {
    strRefusal.clear();
    tlsError = plat::TlsError::kNone;
}

void CSMTP::QuitAndDrop() {
    if (bAnswered && conn.isOpen()) {
        // The QUIT's own reply is not the reason the session ended.
        const std::u16string error = strLastError;
        const std::u16string refusal = strRefusal;
        conn.send(kQuit, sizeof kQuit - 1);
        ReceiveReply();
        strLastError = error;
        strRefusal = refusal;
    }
    Drop();
}

int CSMTP::SendMail(CMail* mail) {
    if (mail == nullptr) {
        return 0;
    }
    BeginOperation();
    if (!bConnected) {
        strLastError = kMustBeConnected;
        return 0;
    }
    if (!CheckHeaderTexts(*mail)) {
        return 0;
    }
    SendText(u"MAIL FROM: <" + mail->GetFrom() + u">\r\n");
    if (!CheckResponse(Reply::MailFrom)) {
        return 0;
    }
    int position = 0;
    for (std::u16string recipient = mail->GetFirstRecipient(position); !recipient.empty();
         recipient = mail->GetNextRecipient(position)) {
        SendText(u"RCPT TO: <" + recipient + u">\r\n");
        if (!CheckResponse(Reply::RcptTo)) {
            return 0;
        }
    }
    conn.send(kData, sizeof kData - 1);
    if (!CheckResponse(Reply::Data)) {
        return 0;
    }

    // Built only now, so the Date header is the time the server took the mail.
    mail->Build();
    const char* data = mail->GetData();
    const int length = mail->GetLength();
    int sent = 0;
    while (sent < length) {
        const int n = conn.send(data + sent, length - sent);
        if (n <= 0) {
            break;
        }
        sent += n;
    }
    if (sent < length) {
        return 0;
    }
    return CheckResponse(Reply::End);
}

int CSMTP::CheckHeaderTexts(CMail& mail) {
    if (HoldsLineBreakOrNul(mail.GetFrom())) {
        strLastError = u"CR, LF or NUL in the sender address";
        return 0;
    }
    int position = 0;
    for (std::u16string recipient = mail.GetFirstRecipient(position); !recipient.empty();
         recipient = mail.GetNextRecipient(position)) {
        if (HoldsLineBreakOrNul(recipient)) {
            strLastError = u"CR, LF or NUL in a recipient address";
            return 0;
        }
    }
    if (HoldsLineBreakOrNul(mail.GetSubject())) {
        strLastError = u"CR, LF or NUL in the subject";
        return 0;
    }
    return 1;
}

int CSMTP::Disconnect() {
    if (!bConnected) {
        return 1;
    }
    BeginOperation();
    conn.send(kQuit, sizeof kQuit - 1);
    const int result = CheckResponse(Reply::Quit);
    Drop();
    bConnected = 0;
    return result;
}

int CSMTP::CheckResponse(Reply row) {
    const ExpectedReply& expected = kExpected[static_cast<int>(row)];
    const int code = ReceiveReply();
    if (code == expected.code) {
        return 1;
    }
    if (code != kReceiveFailed) {
        strRefusal = ReplyAsLine(lastReply, kReasonLength);
    }
    strLastError = code == kReceiveFailed ? std::u16string(kSocketError)
                                          : Widen(std::to_string(code)) + u":" + expected.message;
    return 0;
}

int CSMTP::ReceiveReply() {
    // Bytes are taken until they hold one whole reply; what follows it stays for the next.
    bAnswered = 0;
    lastReply.clear();
    std::size_t length = WholeReplyLength({pBuffer.get(), static_cast<std::size_t>(nBuffered)});
    while (length == 0) {
        if (nBuffered == kReplySize) {
            // Too long to be a reply; whatever follows could not be told apart from the
            // next one, so the conversation ends here.
            conn.close();
            nBuffered = 0;
            return kReceiveFailed;
        }
        const int n = conn.receive(pBuffer.get() + nBuffered, kReplySize - nBuffered);
        if (n < 0) {
            nBuffered = 0;
            return kReceiveFailed;
        }
        if (n == 0) {
            // Closed before the reply was whole: there is no reply, so no code.
            nBuffered = 0;
            return kNoReplyCode;
        }
        nBuffered += n;
        length = WholeReplyLength({pBuffer.get(), static_cast<std::size_t>(nBuffered)});
    }
    const std::string_view reply(pBuffer.get(), length);
    const int code = ReplyCode(reply);
    bOffersStartTls = OffersExtension(reply, "STARTTLS") ? 1 : 0;
    lastReply.assign(reply);
    bAnswered = 1;
    nBuffered -= static_cast<int>(length);
    std::memmove(pBuffer.get(), pBuffer.get() + length, static_cast<std::size_t>(nBuffered));
    return code;
}

void CSMTP::SendText(const std::u16string& command) {
    // A command that did not go out shows up in the check of its reply.
    const std::string bytes = WideToAnsi(command.c_str());
    conn.send(bytes.data(), static_cast<int>(bytes.size()));
}

void CSMTP::SendCredential(const std::string& credential) {
    // A credential too long for its line goes out as an empty line; the reply decides.
    const std::string line = Base64Line(credential) + "\r\n";
    conn.send(line.data(), static_cast<int>(line.size()));
}

void CSMTP::Drop() {
    conn.close();
    pBuffer.reset();
    nBuffered = 0;
}
