// A real SMTP server for the tests: aiosmtpd (smtp_server.py, run with Debian's Python)
// on a free loopback port, taking AUTH LOGIN and PLAIN (or only PLAIN, or no login at all)
// for one user, writing every mail it takes
// into a temporary folder, and stopped by its pid.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

class SmtpServer {
  public:
    enum class Tls {
        kNone,      // plain, AUTH LOGIN without TLS
        kStartTls,  // STARTTLS offered and required before any other command but EHLO
        kImplicit,  // TLS from the first byte
    };

    SmtpServer() = default;
    // Stops the server and removes its folder.
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    // Before Start: speak TLS with this certificate and key (PEM files).
    void UseTls(Tls mode, const std::string& certFile, const std::string& keyFile);
    enum class Auth {
        kLoginAndPlain,  // AUTH LOGIN and AUTH PLAIN offered
        kPlainOnly,      // only AUTH PLAIN offered
        kNone,           // no AUTH at all: a relay that takes mail without a login
    };
    // Before Start: which logins the server offers.
    void OfferAuth(Auth auth) { auth_ = auth; }
    // Before Start: a server of the old protocol, which refuses EHLO and takes AUTH after HELO.
    void RefuseEhlo() { refuseEhlo_ = true; }
    // Before Start: the loopback address to listen on ("127.0.0.1" unless told, or "::1").
    void ListenOn(const std::string& host) { host_ = host; }
    // False, with the reason in Error(), when the server does not come up.
    bool Start(const std::string& user, const std::string& password);
    // Ends the server process by its pid; the mails it took stay readable.
    void Stop();

    int port() const { return port_; }
    const std::string& dir() const { return dir_; }
    const std::string& Error() const { return error_; }

    // How many mails the server has taken so far.
    int MailCount() const;
    // Mail n (from 1): "from", "to" lines, "login", "subject" (UTF-8); the decoded body
    // (UTF-8); the raw bytes as they came after DATA.
    std::string Envelope(int n) const;
    std::string Body(int n) const;
    std::string Raw(int n) const;

  private:
    std::string ReadFile(const std::string& name) const;

    std::string dir_;
    Tls tls_ = Tls::kNone;
    bool refuseEhlo_ = false;
    std::string host_ = "127.0.0.1";
    Auth auth_ = Auth::kLoginAndPlain;
    std::string certFile_;
    std::string keyFile_;
    int port_ = 0;
    pid_t pid_ = -1;
    std::string error_;
};
