// One SMTP conversation over one blocking TCP connection: EHLO (HELO for a server that
// refuses it), AUTH LOGIN (or AUTH PLAIN for a server that offers only that), one mail per
// SendMail, QUIT. Every step waits for one whole reply and checks the three-digit code of
// its last line; a session that got as far as the server's greeting always ends in QUIT. The server
// text chooses TLS from the first byte ("smtps://HOST") or STARTTLS ("starttls://HOST").
#pragma once

#include <memory>
#include <string>

#include <platform/stream.h>

#include "mail.h"
#include "reply.h"

class CSMTP {
  public:
    // The steps of the conversation, each with the reply code it expects.
    enum class Reply {
        Greeting,
        Ehlo,
        Helo,
        StartTls,
        AuthLogin,
        AuthPlain,
        User,
        PlainCredentials,
        Password,
        MailFrom,
        RcptTo,
        Data,
        End,
        Quit
    };

    // How long one session may take, from the start of Connect to the end of QUIT: a
    // server that accepts and then goes silent or trickles must not hold a mail worker.
    static constexpr int kDefaultSessionTimeout = 60000;

    CSMTP() = default;
    CSMTP(const CSMTP&) = delete;
    CSMTP& operator=(const CSMTP&) = delete;
    // QUIT when connected, then close.
    virtual ~CSMTP();

    // Connects and completes greeting and EHLO (or HELO). A null server keeps the last
    // one, port 0 keeps the last port. 1 at once when already connected.
    int Connect(const char16_t* server, int port);
    // AUTH LOGIN, or AUTH PLAIN when the reply to EHLO lists PLAIN but not LOGIN; fails
    // before any credential is sent when it lists neither. A server that lists no
    // mechanism (or was greeted with HELO) gets AUTH LOGIN.
    int Login(const char16_t* user, const char16_t* password);
    // Refuses, before anything is sent, a mail whose addresses or subject hold CR, LF or
    // NUL: they would end the command or header line and start another one.
    int SendMail(CMail* mail);
    // QUIT and close; 1 when not connected.
    int Disconnect();

    const std::u16string& GetLastError() const { return strLastError; }
    // Why the last operation failed, for the user: the server's reply when it refused a
    // step, the TLS failure when no encrypted connection came about, otherwise the last
    // error text. Never a credential.
    std::u16string GetReason() const;
    bool IsConnected() const { return bConnected != 0; }
    int GetPort() const { return nPort; }

    // The time one session may take in milliseconds, used from the next Connect on.
    void SetSessionTimeout(int milliseconds) { nSessionTimeout = milliseconds; }

  private:
    // Forgets the reason of an earlier operation.
    void BeginOperation();
    // Sends QUIT after a failed Connect that got as far as the greeting, leaving the
    // reason of the failure as it is, then closes.
    void QuitAndDrop();
    // AUTH PLAIN: the go-ahead, then user and password in one credential.
    int LoginPlain(const std::string& user, const std::string& password);
    // Receives one whole reply and compares its code with the one the step expects.
    int CheckResponse(Reply row);
    // The code of the next whole reply, or a negative number when none could be read.
    int ReceiveReply();
    // Sends EHLO and returns the code of its reply, negative (with the text set) when none
    // came.
    int SendEhlo(const std::u16string& host);
    // EHLO, then HELO when EHLO is refused.
    int Greet();
    // EHLO, STARTTLS, the handshake and EHLO again; fails when STARTTLS is not offered.
    int GreetOverStartTls(const std::string& host);
    // The TLS handshake for host, with the reason of a failure in strLastError.
    int StartTls(const std::string& host);
    // Whether the mail's addresses and subject can go into command and header lines.
    int CheckHeaderTexts(CMail& mail);
    void SendText(const std::u16string& command);
    // Sends the credential's Base64 on one line; its reply decides the step.
    void SendCredential(const std::string& credential);
    // Removes from the refusal anything a server may have echoed of the credential.
    void HideSecret(const std::string& secret);
    // Closes the socket and frees the reply buffer after a failed Connect or on QUIT.
    void Drop();

    int nPort = 25;
    std::u16string strServer;
    std::u16string strLastError = u"OK";
    int bConnected = 0;
    std::unique_ptr<char[]> pBuffer;  // received bytes not yet taken as a reply
    int nBuffered = 0;
    int bAnswered = 0;          // the last reply came whole: the stream can carry a QUIT
    int bOffersStartTls = 0;    // whether the last reply named the STARTTLS extension
    std::string lastReply;      // the last whole reply, for what a server offers or refuses
    AuthOffer authOffer;        // the login mechanisms the reply to the last EHLO listed
    std::u16string strRefusal;  // the server's reply that failed the operation
    plat::TlsError tlsError = plat::TlsError::kNone;  // why TLS failed in the operation
    plat::NetStream conn;  // every call bounded by the session's deadline
    int nSessionTimeout = kDefaultSessionTimeout;
};
