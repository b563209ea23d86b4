// The library against a real SMTP server (aiosmtpd) on loopback.
#include <gtest/gtest.h>

#include <smtp.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <platform/socket.h>

#include "session.h"
#include "support/net_namespace.h"
#include "support/smtp_server.h"

namespace {

constexpr const char* kUser = "zembra";
constexpr const char* kPassword = "s3cret:pass";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::chrono::sys_seconds Now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Whether date is the Date header value of a second from first to last.
bool DatedBetween(const std::string& date, std::chrono::sys_seconds first,
                  std::chrono::sys_seconds last) {
    for (auto t = first; t <= last; t += std::chrono::seconds{1}) {
        const std::u16string text = CMail::FormatDate(t);
        if (date == std::string(text.begin(), text.end())) {
            return true;
        }
    }
    return false;
}

std::u16string Reason(SMTP_HANDLE handle) {
    SMTP_CHAR reason[256] = {};
    EXPECT_EQ(SMTP_GetLastError(handle, reason, 256), 1);
    return reinterpret_cast<const char16_t*>(reason);
}

// The real server, started for each test and stopped by its pid.
class RealServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start(kUser, kPassword)) << server_.Error();
        dir_ = server_.dir();
        port_ = server_.port();
    }

    SmtpServer server_;
    std::filesystem::path dir_;
    int port_ = 0;
};

TEST_F(RealServer, DeliversAChineseMail) {
    const char16_t* subject = u"IP地址变了：主机 zembra";
    // Long enough for several Base64 lines of the body.
    const std::u16string body =
        u"主机 zembra 的外网地址已经改变。\r\n新地址：203.0.113.7\r\n旧地址：198.51.100.2\r\n"
        u"这封邮件由 Zembra 自动发送，请勿回复。\r\n";

    const auto before = Now();
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", port_), 1);
    ASSERT_EQ(SMTP_Login(handle, u"zembra", u"s3cret:pass"), 1);
    ASSERT_EQ(SMTP_SendTextMail(handle, subject, body.c_str(), u"ip@example.cn",
                                u"owner@example.cn;second@example.cn"),
              1);
    EXPECT_EQ(SMTP_Destroy(handle), 1);
    const auto after = Now();

    EXPECT_EQ(ReadFile(dir_ / "1.envelope"),
              "from ip@example.cn\n"
              "to owner@example.cn\n"
              "to second@example.cn\n"
              "login zembra\n"
              "subject IP地址变了：主机 zembra\n");
    EXPECT_EQ(ReadFile(dir_ / "1.body"),
              "主机 zembra 的外网地址已经改变。\r\n新地址：203.0.113.7\r\n旧地址：198.51.100.2\r\n"
              "这封邮件由 Zembra 自动发送，请勿回复。\r\n");
    const std::string raw = ReadFile(dir_ / "1.eml");
    // The mail is dated the moment it went out.
    ASSERT_EQ(raw.rfind("Date: ", 0), 0u) << raw;
    const std::string date = raw.substr(6, raw.find("\r\n") - 6);
    EXPECT_TRUE(DatedBetween(date, before, after)) << date;
    EXPECT_NE(raw.find("\r\nFrom: <ip@example.cn>\r\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find("\r\nTo: <owner@example.cn>,<second@example.cn>\r\n"), std::string::npos)
        << raw;
    EXPECT_NE(raw.find("\r\nContent-Type:text/plain; charset=GB2312\r\n"), std::string::npos);
    EXPECT_EQ(raw.find("\r\nMessage-ID: <"), raw.find("\r\n")) << raw;
}

// Characters GB2312 lacks arrive as they were written, under the GB18030 label.
TEST_F(RealServer, DeliversTextBeyondGb2312) {
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", port_), 1);
    ASSERT_EQ(SMTP_Login(handle, u"zembra", u"s3cret:pass"), 1);
    ASSERT_EQ(SMTP_SendTextMail(handle, u"朱镕基 €", u"价格 €5 😀\r\n", u"ip@example.cn",
                                u"owner@example.cn"),
              1);
    EXPECT_EQ(SMTP_Destroy(handle), 1);
    EXPECT_EQ(ReadFile(dir_ / "1.body"), "价格 €5 😀\r\n");
    const std::string envelope = ReadFile(dir_ / "1.envelope");
    EXPECT_NE(envelope.find("\nsubject 朱镕基 €\n"), std::string::npos) << envelope;
    EXPECT_NE(ReadFile(dir_ / "1.eml").find("\r\nContent-Type:text/plain; charset=GB18030\r\n"),
              std::string::npos);
}

TEST_F(RealServer, WrongPasswordFails) {
    SMTP_HANDLE handle = SMTP_Create();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", port_), 1);
    EXPECT_EQ(SMTP_Login(handle, u"zembra", u"wrong"), 0);
    EXPECT_EQ(Reason(handle), u"535 5.7.8 Authentication credentials invalid");
    // Still connected: QUIT goes out and is answered.
    EXPECT_EQ(SMTP_Disconnect(handle), 1);
    EXPECT_EQ(SMTP_Destroy(handle), 1);

    // The session class shows the server's refusal; a silent server would show
    // "Socket Error" after the short time-out instead.
    CSMTP session;
    session.SetSessionTimeout(5000);
    ASSERT_EQ(session.Connect(u"127.0.0.1", port_), 1);
    EXPECT_EQ(session.Login(u"zembra", u"s3cret:pas"), 0);
    EXPECT_EQ(session.GetLastError(), u"535:SMTP password error.");
    EXPECT_EQ(session.Login(u"zembr", u"s3cret:pass"), 0);
    EXPECT_EQ(session.GetLastError(), u"535:SMTP password error.");
    EXPECT_EQ(session.Disconnect(), 1);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "1.eml"));
}

// The server takes AUTH only after EHLO, as Exim and OpenSMTPD do: a client that greets
// with HELO is refused, the session (which greets with EHLO) logs in.
TEST_F(RealServer, AuthLoginAfterEhloWhereHeloIsNotEnough) {
    const plat::SOCKET s = plat::CreateTcpSocket();
    ASSERT_NE(s, plat::kInvalidSocket);
    const plat::Deadline deadline = plat::DeadlineIn(10000);
    ASSERT_EQ(plat::Connect(s, htonl(INADDR_LOOPBACK), static_cast<std::uint16_t>(port_), deadline),
              0);
    // One line per reply here: the greeting and these refusals are single lines.
    auto replyTo = [&](const std::string& command) {
        if (!command.empty()) {
            plat::Send(s, command.data(), static_cast<int>(command.size()), deadline);
        }
        std::string line;
        char c = 0;
        while (line.find('\n') == std::string::npos && plat::Recv(s, &c, 1, deadline) == 1) {
            line += c;
        }
        return line;
    };
    EXPECT_EQ(replyTo("").substr(0, 4), "220 ");
    EXPECT_EQ(replyTo("HELO client\r\n").substr(0, 4), "250 ");
    EXPECT_EQ(replyTo("AUTH LOGIN\r\n").substr(0, 1), "5");
    plat::CloseSocket(s);

    CSMTP session;
    session.SetSessionTimeout(10000);
    ASSERT_EQ(session.Connect(u"127.0.0.1", port_), 1);
    EXPECT_EQ(session.Login(u"zembra", u"s3cret:pass"), 1);
    EXPECT_EQ(session.Disconnect(), 1);
}

// Which login a server gets depends on what it offers, and a relay that takes mail from
// anyone gets none when the caller does not log in.
TEST(RealServerLogins, WhatTheServerOffersDecides) {
    struct Case {
        const char* name;
        SmtpServer::Auth auth;
        const char16_t* password;  // null: no SMTP_Login call
        int loggedIn;
        const char16_t* reason;  // after a failed login
        const char* login;       // as the server recorded it with the mail
    };
    const Case cases[] = {
        {"relay, no login", SmtpServer::Auth::kNone, nullptr, 1, nullptr, ""},
        {"relay, a login it cannot take", SmtpServer::Auth::kNone, u"s3cret:pass", 0,
         u"535 5.7.8 Authentication credentials invalid", nullptr},
        {"only PLAIN", SmtpServer::Auth::kPlainOnly, u"s3cret:pass", 1, nullptr, "zembra"},
        {"only PLAIN, wrong password", SmtpServer::Auth::kPlainOnly, u"wrong", 0,
         u"535 5.7.8 Authentication credentials invalid", nullptr},
        {"LOGIN and PLAIN", SmtpServer::Auth::kLoginAndPlain, u"s3cret:pass", 1, nullptr, "zembra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpServer server;
        server.OfferAuth(c.auth);
        ASSERT_TRUE(server.Start(kUser, kPassword)) << server.Error();
        SMTP_HANDLE handle = SMTP_Create();
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(SMTP_Connect(handle, u"127.0.0.1", server.port()), 1);
        if (c.password != nullptr) {
            ASSERT_EQ(SMTP_Login(handle, u"zembra", c.password), c.loggedIn);
        }
        if (c.loggedIn) {
            EXPECT_EQ(SMTP_SendTextMail(handle, u"s", u"b", u"ip@example.cn", u"owner@example.cn"),
                      1)
                << std::string(Reason(handle).begin(), Reason(handle).end());
        } else {
            EXPECT_EQ(Reason(handle), c.reason);
        }
        EXPECT_EQ(SMTP_Destroy(handle), 1);
        server.Stop();
        if (c.login != nullptr) {
            EXPECT_EQ(ReadFile(std::filesystem::path(server.dir()) / "1.envelope"),
                      "from ip@example.cn\n"
                      "to owner@example.cn\n"
                      "login " +
                          std::string(c.login) + "\nsubject s\n");
        } else {
            EXPECT_EQ(server.MailCount(), 0);
        }
    }
}

}  // namespace

namespace {

// One mail through the library to server, ending with the server's count of mails.
int DeliverOne(const char16_t* server, int port) {
    SMTP_HANDLE handle = SMTP_Create();
    const bool sent = handle != nullptr && SMTP_Connect(handle, server, port) == 1 &&
                      SMTP_Login(handle, u"zembra", u"s3cret:pass") == 1 &&
                      SMTP_SendTextMail(handle, u"IP", u"203.0.113.7", u"ip@example.cn",
                                        u"owner@example.cn") == 1;
    if (handle != nullptr) {
        SMTP_Destroy(handle);
    }
    return sent ? 1 : 0;
}

// A server on ::1 only: reached by its address with and without brackets.
TEST(RealServerOverIPv6, TheAddressIsTakenInBracketsOrBare) {
    SmtpServer server;
    server.ListenOn("::1");
    ASSERT_TRUE(server.Start(kUser, kPassword)) << server.Error();
    EXPECT_EQ(DeliverOne(u"[::1]", server.port()), 1);
    EXPECT_EQ(DeliverOne(u"::1", server.port()), 1);
    EXPECT_EQ(server.MailCount(), 2);
    // Not over IPv4, where nobody listens on the port.
    EXPECT_EQ(DeliverOne(u"127.0.0.1", server.port()), 0);
}

// A name of both families whose IPv4 address refuses: the mail goes over IPv6.
TEST(RealServerOverIPv6, ANameOfBothFamiliesReachesTheServerOnIPv6) {
    const int result = RunInOwnNetwork(
        OwnNetwork{"127.0.0.1 localhost\n127.0.0.1 mail.test\n::1 mail.test\n"}, [] {
            SmtpServer server;
            server.ListenOn("::1");
            if (!server.Start(kUser, kPassword)) {
                std::fprintf(stderr, "%s\n", server.Error().c_str());
                return 2;
            }
            return DeliverOne(u"mail.test", server.port()) == 1 && server.MailCount() == 1 ? 0 : 1;
        });
    if (result < 0) {
        GTEST_SKIP() << "no network namespace of our own could be made";
    }
    EXPECT_EQ(result, 0);
}

}  // namespace
