#include "session.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>

#include <platform/socket.h>
#include <platform/tls.h>
#include <textcodec/ascii_case.h>
#include <textcodec/base64.h>
#include <textcodec/textcodec.h>

#include "reply.h"

namespace {

// One whole reply, however many lines and segments, must fit; a longer one fails its step.
constexpr int kReplySize = 4096;
constexpr int kCredentialSize = 512;  // one encoded credential line, CR LF and NUL
constexpr int kHostNameSize = 256;
constexpr int kReceiveFailed = -1;  // no reply: receive error, time-out, or too long

constexpr char kAuthLogin[] = "AUTH LOGIN\r\n";
constexpr char kData[] = "DATA\r\n";
constexpr char kQuit[] = "QUIT\r\n";
constexpr char kStartTlsCommand[] = "STARTTLS\r\n";

constexpr const char16_t* kServerError = u"SMTP server error";
constexpr const char16_t* kMustBeConnected = u"Must be connected";
constexpr const char16_t* kSocketError = u"Socket Error";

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
    {334, u"SMTP user not exist."},
    {235, u"SMTP password error."},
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

bool HoldsLineBreakOrNul(const std::u16string& text) {
    return text.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string::npos;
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
        strLastError = failure == plat::NetError::kNoSocket ? u"Unable to create the socket."
                                                            : u"Unable to connect to server";
        Drop();
        return 0;
    }
    if (target.security == Security::kImplicitTls && !StartTls(host)) {
        Drop();
        return 0;
    }
    if (!CheckResponse(Reply::Greeting)) {
        strLastError = u"Server didn't respond.";
        Drop();
        return 0;
    }
    if (!(target.security == Security::kStartTls ? GreetOverStartTls(host) : Greet())) {
        Drop();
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
        return 1;
    }
    if (code == kReceiveFailed) {
        return 0;
    }
    // A server of the old protocol refuses EHLO and is greeted as it expects; the HELO
    // check leaves the text of a failed greeting.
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
    return CheckResponse(Reply::Ehlo);
}

int CSMTP::StartTls(const std::string& host) {
    plat::TlsError error = plat::TlsError::kHandshake;
    if (conn.startTls(host, &error)) {
        return 1;
    }
    strLastError = TlsFailureText(error);
    return 0;
}

int CSMTP::Login(const char16_t* user, const char16_t* password) {
    if (!bConnected) {
        strLastError = kMustBeConnected;
        return 0;
    }
    conn.send(kAuthLogin, sizeof kAuthLogin - 1);
    if (!CheckResponse(Reply::AuthLogin)) {
        return 0;
    }
    SendCredential(user);
    if (!CheckResponse(Reply::User)) {
        return 0;
    }
    SendCredential(password);
    return CheckResponse(Reply::Password);
}

int CSMTP::SendMail(CMail* mail) {
    if (mail == nullptr) {
        return 0;
    }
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
    strLastError = code == kReceiveFailed ? std::u16string(kSocketError)
                                          : Widen(std::to_string(code)) + u":" + expected.message;
    return 0;
}

int CSMTP::ReceiveReply() {
    // Bytes are taken until they hold one whole reply; what follows it stays for the next.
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
    nBuffered -= static_cast<int>(length);
    std::memmove(pBuffer.get(), pBuffer.get() + length, static_cast<std::size_t>(nBuffered));
    return code;
}

void CSMTP::SendText(const std::u16string& command) {
    // A command that did not go out shows up in the check of its reply.
    const std::string bytes = WideToAnsi(command.c_str());
    conn.send(bytes.data(), static_cast<int>(bytes.size()));
}

void CSMTP::SendCredential(const char16_t* credential) {
    char line[kCredentialSize] = {};
    const std::string bytes = WideToAnsi(credential);
    CBase64 base64;
    // Room is left for CR LF and the NUL; a credential too long for that (382 bytes and
    // more) is not encoded at all and goes out as an empty line.
    base64.Encode(line, reinterpret_cast<const unsigned char*>(bytes.data()),
                  static_cast<int>(bytes.size()), kCredentialSize - 3, 0);
    std::size_t length = std::strlen(line);
    line[length++] = '\r';
    line[length++] = '\n';
    conn.send(line, static_cast<int>(length));
}

void CSMTP::Drop() {
    conn.close();
    pBuffer.reset();
    nBuffered = 0;
}
