// Mail over TLS: the server text of Connect chooses STARTTLS ("starttls://HOST") or TLS from
// the first byte ("smtps://HOST"). Real servers (aiosmtpd) with a certificate authority of
// the test's own for the sessions and their failures, scripted ones for the bytes a
// server without STARTTLS receives.
#include <gtest/gtest.h>

#include <smtp.h>

#include <memory>
#include <string>

#include "session.h"
#include "support/files.h"
#include "support/pki_suite.h"
#include "support/smtp_script.h"
#include "support/smtp_server.h"
#include "support/text.h"
#include "textmail.h"

namespace {

constexpr const char* kUser = "zembra";
constexpr const char* kPassword = "s3cret:pass";
constexpr int kTimeout = 10000;  // milliseconds for one whole session

std::string Ehlo() {
    return "EHLO " + LocalHostName() + "\r\n";
}

class MailOverTls : public PkiSuite {
  protected:
    std::unique_ptr<CSMTP> NewSession() {
        auto session = std::make_unique<CSMTP>();
        session->SetSessionTimeout(kTimeout);
        return session;
    }
};

// The whole session through the exports, the mail decoded by the server as over plain TCP.
TEST_F(MailOverTls, DeliversOverStartTlsAndOverTls) {
    struct Case {
        const char* name;
        SmtpServer::Tls mode;
        const char* server;
        bool refuseEhlo = false;
    };
    const Case cases[] = {
        {"STARTTLS", SmtpServer::Tls::kStartTls, "starttls://127.0.0.1"},
        {"STARTTLS by host name", SmtpServer::Tls::kStartTls, "starttls://localhost"},
        {"TLS from the first byte", SmtpServer::Tls::kImplicit, "smtps://127.0.0.1"},
        {"scheme in capitals", SmtpServer::Tls::kImplicit, "SMTPS://localhost"},
        {"TLS, a server that refuses EHLO gets HELO", SmtpServer::Tls::kImplicit,
         "smtps://127.0.0.1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        server.UseTls(c.mode, pki->loopback.certFile, pki->loopback.keyFile);
        if (c.refuseEhlo) {
            server.RefuseEhlo();
        }
        ASSERT_TRUE(server.Start(kUser, kPassword)) << server.Error();
        SMTP_HANDLE handle = SMTP_Create();
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(SMTP_Connect(handle, Wide(c.server).c_str(), server.port()), 1);
        ASSERT_EQ(SMTP_Login(handle, u"zembra", u"s3cret:pass"), 1);
        EXPECT_EQ(SMTP_SendTextMail(handle, u"IP地址变了", u"新地址：203.0.113.7\r\n",
                                    u"ip@example.cn", u"owner@example.cn"),
                  1);
        EXPECT_EQ(SMTP_Destroy(handle), 1);
        EXPECT_EQ(ReadBytes(server.dir() + "/1.envelope"),
                  "from ip@example.cn\n"
                  "to owner@example.cn\n"
                  "login zembra\n"
                  "subject IP地址变了\n");
        EXPECT_EQ(ReadBytes(server.dir() + "/1.body"), "新地址：203.0.113.7\r\n");
    }
}

// A certificate that cannot be trusted, or names another host, or a server that speaks no
// TLS at all: Connect fails with its reason, before any credential could go out.
TEST_F(MailOverTls, FailuresCarryTheirReason) {
    struct Case {
        const char* name;
        SmtpServer::Tls mode;
        const ServerCertificate* certificate;
        const char* server;
        const char16_t* error;
        const char16_t* reason;  // what the caller is told, in the IP query's words for TLS
        bool refuseEhlo = false;
    };
    const Case cases[] = {
        {"TLS, untrusted", SmtpServer::Tls::kImplicit, &pki->untrusted, "smtps://127.0.0.1",
         u"Server certificate not trusted", u"证书不受信任."},
        {"STARTTLS, untrusted", SmtpServer::Tls::kStartTls, &pki->untrusted, "starttls://127.0.0.1",
         u"Server certificate not trusted", u"证书不受信任."},
        {"TLS, another name", SmtpServer::Tls::kImplicit, &pki->nameOnly, "smtps://127.0.0.1",
         u"Server certificate doesn't match the server name", u"证书与主机名不符."},
        {"STARTTLS, another name", SmtpServer::Tls::kStartTls, &pki->nameOnly,
         "starttls://127.0.0.1", u"Server certificate doesn't match the server name",
         u"证书与主机名不符."},
        {"TLS to a plain server", SmtpServer::Tls::kNone, nullptr, "smtps://127.0.0.1",
         u"TLS handshake failed", u"TLS握手失败."},
        {"STARTTLS from a plain server", SmtpServer::Tls::kNone, nullptr, "starttls://127.0.0.1",
         u"SMTP server doesn't offer STARTTLS", u"SMTP server doesn't offer STARTTLS"},
        {"STARTTLS from a server that refuses EHLO", SmtpServer::Tls::kNone, nullptr,
         "starttls://127.0.0.1", u"SMTP server doesn't offer STARTTLS",
         u"SMTP server doesn't offer STARTTLS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        if (c.certificate != nullptr) {
            server.UseTls(c.mode, c.certificate->certFile, c.certificate->keyFile);
        }
        if (c.refuseEhlo) {
            server.RefuseEhlo();
        }
        ASSERT_TRUE(server.Start(kUser, kPassword)) << server.Error();
        auto session = NewSession();
        EXPECT_EQ(session->Connect(Wide(c.server).c_str(), server.port()), 0);
        EXPECT_EQ(session->GetLastError(), c.error) << Utf8(session->GetLastError());
        EXPECT_EQ(session->GetReason(), c.reason) << Utf8(session->GetReason());
        EXPECT_FALSE(session->IsConnected());
        EXPECT_EQ(session->Login(u"zembra", u"s3cret:pass"), 0);
    }
}

// What a server without STARTTLS receives in STARTTLS mode: the greeting's EHLO and QUIT,
// nothing else, whether it refuses EHLO (and so cannot offer STARTTLS), offers other extensions
// only, or refuses the STARTTLS it offered. The credentials never reach it.
TEST(StartTlsRequired, NoCredentialReachesAServerWithoutIt) {
    struct Case {
        const char* name;
        std::vector<Step> script;
        const char16_t* error;
        std::string sent;
    };
    const Case cases[] = {
        {"EHLO refused",
         {Say("220 old\r\n"), Hear(), Say("502 5.5.1 unknown\r\n"), Hear(), Say("221 Bye\r\n")},
         u"SMTP server doesn't offer STARTTLS",
         Ehlo() + "QUIT\r\n"},
        {"not offered",
         {Say("220 test\r\n"), Hear(), Say("250-test\r\n250-AUTH LOGIN\r\n250 STARTTLSX\r\n"),
          Hear(), Say("221 Bye\r\n")},
         u"SMTP server doesn't offer STARTTLS",
         Ehlo() + "QUIT\r\n"},
        {"offered, then refused",
         {Say("220 test\r\n"), Hear(), Say("250-test\r\n250-starttls\r\n250 AUTH LOGIN\r\n"),
          Hear(), Say("454 4.7.0 TLS not available\r\n"), Hear(), Say("221 Bye\r\n")},
         u"454:SMTP server refused STARTTLS",
         Ehlo() + "STARTTLS\r\nQUIT\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        {
            CSMTP session;
            session.SetSessionTimeout(kTimeout);
            EXPECT_EQ(session.Connect(u"starttls://127.0.0.1", server.port()), 0);
            EXPECT_EQ(session.GetLastError(), c.error) << Utf8(session.GetLastError());
            EXPECT_EQ(session.Login(u"zembra", u"s3cret:pass"), 0);
        }
        EXPECT_EQ(server.Received(), c.sent);
    }
}

// The program's calls through the exports against a server without STARTTLS.
TEST(StartTlsRequired, ExportsSendNoAuthLogin) {
    ScriptedServer server({Say("220 test\r\n"), Hear(), Say("250-test\r\n250 AUTH LOGIN\r\n"),
                           Hear(), Say("221 Bye\r\n")});
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(SMTP_Connect(handle, u"starttls://127.0.0.1", server.port()), 0);
    SMTP_CHAR reason[100] = {};
    EXPECT_EQ(SMTP_GetLastError(handle, reason, 100), 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reason)),
              u"SMTP server doesn't offer STARTTLS");
    EXPECT_EQ(SMTP_Login(handle, u"zembra", u"s3cret:pass"), 0);
    EXPECT_EQ(SMTP_SendTextMail(handle, u"s", u"b", u"ip@example.cn", u"a@example.cn"), 0);
    EXPECT_EQ(SMTP_Destroy(handle), 1);
    EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
}

}  // namespace
