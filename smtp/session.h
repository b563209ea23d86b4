// One SMTP conversation over one blocking TCP connection: HELO, AUTH LOGIN, one mail
// per SendMail, QUIT. Every step waits for one reply and checks its three-digit code.
#pragma once

#include <memory>
#include <string>

#include "mail.h"
#include "mavsocket.h"

class CSMTP {
  public:
    // The steps of the conversation, each with the reply code it expects.
    enum class Reply {
        Greeting,
        Helo,
        AuthLogin,
        User,
        Password,
        MailFrom,
        RcptTo,
        Data,
        End,
        Quit
    };

    // How long one reply may take by default; a server that accepts and then goes
    // silent must not hold a mail worker for ever.
    static constexpr int kDefaultReplyTimeout = 60000;

    CSMTP() = default;
    CSMTP(const CSMTP&) = delete;
    CSMTP& operator=(const CSMTP&) = delete;
    // QUIT when connected, then close.
    virtual ~CSMTP();

    // Connects and completes greeting and HELO. A null server keeps the last one, port 0
    // keeps the last port. 1 at once when already connected.
    int Connect(const char16_t* server, int port);
    int Login(const char16_t* user, const char16_t* password);
    int SendMail(CMail* mail);
    // QUIT and close; 1 when not connected.
    int Disconnect();

    const std::u16string& GetLastError() const { return strLastError; }
    bool IsConnected() const { return bConnected != 0; }
    int GetPort() const { return nPort; }

    // Time-out of one reply in milliseconds, used from the next Connect on.
    void SetReplyTimeout(int milliseconds) { nReplyTimeout = milliseconds; }

  private:
    // Receives one reply and compares its code with the one the step expects.
    int CheckResponse(Reply row);
    void SendText(const std::u16string& command);
    // Sends the credential's Base64 on one line; its reply decides the step.
    void SendCredential(const char16_t* credential);
    // Closes the socket and frees the reply buffer after a failed Connect or on QUIT.
    void Drop();

    int nPort = 25;
    std::u16string strServer;
    std::u16string strLastError = u"OK";
    int bConnected = 0;
    std::unique_ptr<char[]> pBuffer;
    CMavSocket conn;
    int nReplyTimeout = kDefaultReplyTimeout;
};
