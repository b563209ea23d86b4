#include "session.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include <platform/socket.h>
#include <textcodec/base64.h>
#include <textcodec/textcodec.h>

namespace {

constexpr int kReplySize = 1024;      // one reply is received into this many bytes
constexpr int kCredentialSize = 512;  // one encoded credential line, CR LF and NUL
constexpr int kHostNameSize = 256;
constexpr int kNoCode = 0;  // shown when a reply carries no readable code

constexpr char kAuthLogin[] = "AUTH LOGIN\r\n";
constexpr char kData[] = "DATA\r\n";
constexpr char kQuit[] = "QUIT\r\n";

constexpr const char16_t* kServerError = u"SMTP server error";
constexpr const char16_t* kMustBeConnected = u"Must be connected";

struct ExpectedReply {
    int code;
    const char16_t* message;
};

// In the order of CSMTP::Reply, which is the order of the conversation.
constexpr ExpectedReply kExpected[] = {
    {220, u"SMTP server not available"},
    {250, kServerError},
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

}  // namespace

CSMTP::~CSMTP() {
    Disconnect();
    conn.Close();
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
    if (!pBuffer) {
        strLastError = u"Not enough memory";
        return 0;
    }
    // Without a bound on each reply a silent server would block a mail worker for ever,
    // so a socket that cannot take the time-out is not used.
    if ((!conn.IsOpen() && !conn.Create()) || !conn.SetRecvTimeout(nReplyTimeout)) {
        strLastError = u"Unable to create the socket.";
        Drop();
        return 0;
    }
    if (!conn.Connect(WideToAnsi(strServer.c_str()).c_str(), nPort)) {
        strLastError = u"Unable to connect to server";
        Drop();
        return 0;
    }
    if (!CheckResponse(Reply::Greeting)) {
        strLastError = u"Server didn't respond.";
        Drop();
        return 0;
    }

    // A failed lookup leaves the name empty; the server's reply to HELO decides.
    char host[kHostNameSize] = {};
    plat::GetHostName(host, kHostNameSize - 1);
    SendText(u"HELO " + AnsiToWide(host) + u"\r\n");
    if (!CheckResponse(Reply::Helo)) {
        Drop();
        return 0;
    }
    bConnected = 1;
    return 1;
}

int CSMTP::Login(const char16_t* user, const char16_t* password) {
    if (!bConnected) {
        strLastError = kMustBeConnected;
        return 0;
    }
    conn.Send(kAuthLogin, sizeof kAuthLogin - 1);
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
    conn.Send(kData, sizeof kData - 1);
    if (!CheckResponse(Reply::Data)) {
        return 0;
    }

    // Built only now, so the Date header is the time the server took the mail.
    mail->Build();
    const char* data = mail->GetData();
    const int length = mail->GetLength();
    int sent = 0;
    while (sent < length) {
        const int n = conn.Send(data + sent, length - sent);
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

int CSMTP::Disconnect() {
    if (!bConnected) {
        return 1;
    }
    conn.Send(kQuit, sizeof kQuit - 1);
    const int result = CheckResponse(Reply::Quit);
    Drop();
    bConnected = 0;
    return result;
}

int CSMTP::CheckResponse(Reply row) {
    const ExpectedReply& expected = kExpected[static_cast<int>(row)];
    std::memset(pBuffer.get(), 0, kReplySize);
    if (conn.Recv(pBuffer.get(), kReplySize) < 0) {
        strLastError = u"Socket Error";
        return 0;
    }
    // Only the code of the first line counts; continuation lines are not read.
    const char head[4] = {pBuffer[0], pBuffer[1], pBuffer[2], '\0'};
    int code = kNoCode;
    if (std::sscanf(head, "%d", &code) != 1) {
        code = kNoCode;
    }
    if (code == expected.code) {
        return 1;
    }
    strLastError = Widen(std::to_string(code)) + u":" + expected.message;
    return 0;
}

void CSMTP::SendText(const std::u16string& command) {
    // A command that did not go out shows up in the check of its reply.
    const std::string bytes = WideToAnsi(command.c_str());
    conn.Send(bytes.data(), static_cast<int>(bytes.size()));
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
    conn.Send(line, static_cast<int>(length));
}

void CSMTP::Drop() {
    conn.Close();
    pBuffer.reset();
}
