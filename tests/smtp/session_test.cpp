#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "session.h"
#include "smtp_script.h"
#include "textmail.h"

namespace {

constexpr int kShortTimeout = 300;  // milliseconds; lets the stall cases end quickly

class FixedDateMail : public CTextMail {
  public:
    std::u16string GetDate() override { return u"Mon, 1 Mar 2021 09:05:03 -0000"; }
};

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

std::string Helo() {
    return "HELO " + LocalHostName() + "\r\n";
}

std::unique_ptr<CSMTP> NewSession() {
    auto session = std::make_unique<CSMTP>();
    session->SetReplyTimeout(kShortTimeout);
    return session;
}

FixedDateMail TestMail(std::vector<std::u16string> recipients) {
    FixedDateMail mail;
    mail.strFrom = u"ip@example.cn";
    mail.arrRecipients = std::move(recipients);
    mail.strMailSubject = u"IP地址变了";
    mail.strBody = u"新地址：1.2.3.4\r\n旧地址：0.0.0.0\r\n";
    return mail;
}

std::string Message(FixedDateMail mail) {
    mail.Build();
    return std::string(mail.GetData(), static_cast<std::size_t>(mail.GetLength()));
}

TEST(Session, WholeConversationByteForByte) {
    ScriptedServer server(AcceptingSession(2));
    {
        auto session = NewSession();
        EXPECT_EQ(session->GetPort(), 25);
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1)
            << Narrow(session->GetLastError());
        EXPECT_TRUE(session->IsConnected());
        ASSERT_EQ(session->Login(u"用户", u"pa55:word"), 1) << Narrow(session->GetLastError());
        FixedDateMail mail = TestMail({u"a@example.cn", u"b@example.cn"});
        ASSERT_EQ(session->SendMail(&mail), 1) << Narrow(session->GetLastError());
        EXPECT_TRUE(session->IsConnected());
        EXPECT_EQ(session->Disconnect(), 1);
        EXPECT_FALSE(session->IsConnected());
        EXPECT_EQ(session->GetLastError(), u"OK");
        // Not connected any more: nothing is sent.
        EXPECT_EQ(session->Disconnect(), 1);
    }
    EXPECT_EQ(server.Received(), Helo() +
                                     "AUTH LOGIN\r\n"
                                     "08O7pw==\r\n"
                                     "cGE1NTp3b3Jk\r\n"
                                     "MAIL FROM: <ip@example.cn>\r\n"
                                     "RCPT TO: <a@example.cn>\r\n"
                                     "RCPT TO: <b@example.cn>\r\n"
                                     "DATA\r\n" +
                                     Message(TestMail({u"a@example.cn", u"b@example.cn"})) +
                                     "QUIT\r\n");
}

// One failing reply per step of the conversation: the text it leaves, whether the
// session is still connected and what the client sent up to there.
TEST(Session, EveryRejectedReplyLeavesItsText) {
    using Run = std::function<int(CSMTP&)>;
    const Run connect = [](CSMTP&) { return 1; };  // Connect itself is the step under test
    const Run login = [](CSMTP& s) { return s.Login(u"user", u"secret"); };
    const Run send = [](CSMTP& s) {
        FixedDateMail mail = TestMail({u"a@example.cn"});
        return s.SendMail(&mail);
    };
    const Run sendToNobody = [](CSMTP& s) {
        FixedDateMail mail = TestMail({});
        return s.SendMail(&mail);
    };
    const std::vector<Step> greeted = {Say("220 test\r\n"), Hear(), Say("250 test\r\n")};
    auto after = [&](std::vector<Step> more) {
        std::vector<Step> script = greeted;
        script.insert(script.end(), more.begin(), more.end());
        return script;
    };
    const std::string auth = Helo() + "AUTH LOGIN\r\n";
    const std::string mailFrom = Helo() + "MAIL FROM: <ip@example.cn>\r\n";

    struct Case {
        const char* name;
        std::vector<Step> script;
        Run run;
        const char16_t* error;
        bool connected;
        std::string sent;  // QUIT of the destruction not included
    };
    const Case cases[] = {
        {"greeting refused",
         {Say("554 no service\r\n")},
         nullptr,
         u"Server didn't respond.",
         false,
         ""},
        {"HELO refused",
         {Say("220 test\r\n"), Hear(), Say("501 who are you\r\n")},
         nullptr,
         u"501:SMTP server error",
         false,
         Helo()},
        // The later greeting lines come in a second segment, after HELO went out, and
        // are taken as the reply to HELO.
        {"greeting lines in two segments",
         {Say("220-first line\r\n"), Hear(), Say("220-second line\r\n220 last line\r\n")},
         nullptr,
         u"220:SMTP server error",
         false,
         Helo()},
        {"reply without a code",
         {Say("220 test\r\n"), Hear(), Say("hello\r\n")},
         nullptr,
         u"0:SMTP server error",
         false,
         Helo()},
        {"AUTH LOGIN refused", after({Hear(), Say("502 5.5.1 not implemented\r\n")}), login,
         u"502:SMTP server didn't need to auth login.", true, auth},
        {"user refused", after({Hear(), Say("334 VXNlcm5hbWU6\r\n"), Hear(), Say("500 no\r\n")}),
         login, u"500:SMTP user not exist.", true, auth + "dXNlcg==\r\n"},
        {"password refused",
         after({Hear(), Say("334 VXNlcm5hbWU6\r\n"), Hear(), Say("334 UGFzc3dvcmQ6\r\n"), Hear(),
                Say("535 5.7.8 Authentication credentials invalid\r\n")}),
         login, u"535:SMTP password error.", true, auth + "dXNlcg==\r\nc2VjcmV0\r\n"},
        {"sender refused", after({Hear(), Say("550 no\r\n")}), send, u"550:SMTP server error", true,
         mailFrom},
        {"recipient refused",
         after({Hear(), Say("250 OK\r\n"), Hear(), Say("550 no such user\r\n")}), send,
         u"550:SMTP server error", true, mailFrom + "RCPT TO: <a@example.cn>\r\n"},
        {"no recipients, DATA refused",
         after({Hear(), Say("250 OK\r\n"), Hear(), Say("503 5.5.1 need RCPT\r\n")}), sendToNobody,
         u"503:SMTP DATA error.", true, mailFrom + "DATA\r\n"},
        {"message refused",
         after({Hear(), Say("250 OK\r\n"), Hear(), Say("250 OK\r\n"), Hear(), Say("354 go\r\n"),
                HearMessage(), Say("554 spam\r\n")}),
         send, u"554:SMTP server error", true,
         mailFrom + "RCPT TO: <a@example.cn>\r\nDATA\r\n" + Message(TestMail({u"a@example.cn"}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> script = c.script;
        if (c.connected) {
            script.push_back(Hear());  // the QUIT of the destruction
            script.push_back(Say("221 Bye\r\n"));
        }
        ScriptedServer server(script);
        {
            auto session = NewSession();
            const int connected = session->Connect(u"127.0.0.1", server.port());
            EXPECT_EQ(connected, c.run ? 1 : 0);
            if (c.run) {
                EXPECT_EQ(c.run(*session), 0);
            }
            EXPECT_EQ(session->GetLastError(), c.error);
            EXPECT_EQ(session->IsConnected(), c.connected);
        }
        EXPECT_EQ(server.Received(), c.sent + (c.connected ? "QUIT\r\n" : ""));
    }
}

TEST(Session, QuitAnsweredWrongStillCloses) {
    ScriptedServer server(
        {Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("250 what\r\n")});
    auto session = NewSession();
    ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(session->Disconnect(), 0);
    EXPECT_EQ(session->GetLastError(), u"250:SMTP server didn't terminate session");
    EXPECT_FALSE(session->IsConnected());
    // The server sees the connection end, so its recording finishes.
    EXPECT_EQ(server.Received(), Helo() + "QUIT\r\n");
    session.reset();
}

TEST(Session, DestructionOfAConnectedSessionSendsQuit) {
    ScriptedServer server(
        {Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("221 Bye\r\n")});
    {
        auto session = NewSession();
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
    }
    EXPECT_EQ(server.Received(), Helo() + "QUIT\r\n");
}

TEST(Session, ConnectWhenConnectedSendsNothing) {
    ScriptedServer server(
        {Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("221 Bye\r\n")});
    {
        auto session = NewSession();
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
        EXPECT_EQ(session->Connect(u"192.0.2.1", RefusingPort()), 1);
        EXPECT_EQ(session->GetPort(), server.port());
    }
    EXPECT_EQ(server.Accepted(), 1);
    EXPECT_EQ(server.Received(), Helo() + "QUIT\r\n");
}

TEST(Session, ReconnectKeepsServerAndPort) {
    ScriptedServer server(
        {Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("221 Bye\r\n")}, 2);
    auto session = NewSession();
    ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(session->Disconnect(), 1);
    ASSERT_EQ(session->Connect(nullptr, 0), 1) << Narrow(session->GetLastError());
    EXPECT_EQ(session->Disconnect(), 1);
    EXPECT_EQ(server.Accepted(), 2);
    EXPECT_EQ(server.Received(), Helo() + "QUIT\r\n" + Helo() + "QUIT\r\n");
}

TEST(Session, NotConnected) {
    CSMTP session;
    EXPECT_EQ(session.GetLastError(), u"OK");
    EXPECT_EQ(session.Login(u"user", u"secret"), 0);
    EXPECT_EQ(session.GetLastError(), u"Must be connected");

    CSMTP other;
    FixedDateMail mail = TestMail({u"a@example.cn"});
    EXPECT_EQ(other.SendMail(nullptr), 0);
    EXPECT_EQ(other.GetLastError(), u"OK");  // no mail: the text is left alone
    EXPECT_EQ(other.SendMail(&mail), 0);
    EXPECT_EQ(other.GetLastError(), u"Must be connected");
    EXPECT_EQ(other.Disconnect(), 1);
}

TEST(Session, UnreachableServer) {
    struct Case {
        const char16_t* server;
        int port;
    };
    const Case cases[] = {
        {u"127.0.0.1", RefusingPort()},
        {u"127.0.0.1", 70000},  // does not fit a port: must not reach 70000 - 65536
        {u"127.0.0.1", -25},
    };
    for (const Case& c : cases) {
        CSMTP session;
        EXPECT_EQ(session.Connect(c.server, c.port), 0) << c.port;
        EXPECT_EQ(session.GetLastError(), u"Unable to connect to server") << c.port;
        EXPECT_FALSE(session.IsConnected());
    }
}

TEST(Session, SilentServerEndsInAReceiveError) {
    // Silent right after the connection: the greeting's own text replaces the error.
    {
        ScriptedServer server({Hear()});
        auto session = NewSession();
        EXPECT_EQ(session->Connect(u"127.0.0.1", server.port()), 0);
        EXPECT_EQ(session->GetLastError(), u"Server didn't respond.");
    }
    // Silent after HELO.
    {
        ScriptedServer server({Say("220 test\r\n"), Hear()});
        auto session = NewSession();
        EXPECT_EQ(session->Connect(u"127.0.0.1", server.port()), 0);
        EXPECT_EQ(session->GetLastError(), u"Socket Error");
        EXPECT_FALSE(session->IsConnected());
        EXPECT_EQ(server.Received(), Helo());
    }
    // Silent after DATA: the session stays connected; its QUIT meets silence as well.
    {
        ScriptedServer server({Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(),
                               Say("250 OK\r\n"), Hear(), Say("250 OK\r\n"), Hear()});
        auto session = NewSession();
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
        FixedDateMail mail = TestMail({u"a@example.cn"});
        EXPECT_EQ(session->SendMail(&mail), 0);
        EXPECT_EQ(session->GetLastError(), u"Socket Error");
        EXPECT_TRUE(session->IsConnected());
        EXPECT_EQ(session->Disconnect(), 0);
        EXPECT_EQ(session->GetLastError(), u"Socket Error");
        EXPECT_EQ(server.Received(), Helo() +
                                         "MAIL FROM: <ip@example.cn>\r\n"
                                         "RCPT TO: <a@example.cn>\r\nDATA\r\nQUIT\r\n");
    }
}

TEST(Session, ServerClosingMidDialogue) {
    ScriptedServer server({Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Hangup()});
    auto session = NewSession();
    ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(session->Login(u"user", u"secret"), 0);
    // The connection ended: no reply, so no code.
    EXPECT_EQ(session->GetLastError(), u"0:SMTP server didn't need to auth login.");
    EXPECT_EQ(server.Received(), Helo() + "AUTH LOGIN\r\n");
    // Writing into the closed connection fails without a signal ending the process.
    FixedDateMail mail = TestMail({u"a@example.cn"});
    EXPECT_EQ(session->SendMail(&mail), 0);
    const std::u16string error = session->GetLastError();
    EXPECT_TRUE(error == u"0:SMTP server error" || error == u"Socket Error") << Narrow(error);
    EXPECT_EQ(session->Disconnect(), 0);
    EXPECT_FALSE(session->IsConnected());
}

TEST(Session, LongRepliesStayInsideTheBuffer) {
    // 3000 bytes of greeting: the rest beyond one receive is taken as the HELO reply.
    ScriptedServer server(
        {Say("220 " + std::string(3000, 'x') + "\r\n"), Hear(), Say("250 test\r\n")});
    auto session = NewSession();
    EXPECT_EQ(session->Connect(u"127.0.0.1", server.port()), 0);
    EXPECT_EQ(session->GetLastError(), u"0:SMTP server error");
}

TEST(Session, CredentialLengthLimit) {
    const std::u16string fits(381, u'x');
    const std::u16string tooLong(382, u'x');
    std::string encodedFits;
    for (int i = 0; i < 127; ++i) {
        encodedFits += "eHh4";  // Base64 of "xxx"
    }
    ScriptedServer server({Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(),
                           Say("334 VXNlcm5hbWU6\r\n"), Hear(), Say("334 UGFzc3dvcmQ6\r\n"), Hear(),
                           Say("535 no\r\n"), Hear(), Say("221 Bye\r\n")});
    {
        auto session = NewSession();
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
        EXPECT_EQ(session->Login(fits.c_str(), tooLong.c_str()), 0);
        EXPECT_EQ(session->GetLastError(), u"535:SMTP password error.");
        EXPECT_TRUE(session->IsConnected());
    }
    EXPECT_EQ(server.Received(),
              Helo() + "AUTH LOGIN\r\n" + encodedFits + "\r\n" + "\r\n" + "QUIT\r\n");
}

}  // namespace
