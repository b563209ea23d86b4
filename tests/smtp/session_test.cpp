#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "session.h"
#include "support/free_port.h"
#include "support/smtp_script.h"
#include "support/text.h"
#include "textmail.h"

namespace {

constexpr int kShortTimeout = 1000;  // milliseconds for a whole session; stalls end quickly

class FixedDateMail : public CTextMail {
  public:
    std::u16string GetDate() override { return u"Mon, 1 Mar 2021 09:05:03 -0000"; }
    std::u16string MakeMessageId() override { return u"1.2@zembra.test"; }
};

// The greeting carries the name of the machine the test runs on, so the expected line is put
// together at run time.
std::string Ehlo() {
    return "EHLO " + LocalHostName() + "\r\n";
}

std::string Helo() {
    return "HELO " + LocalHostName() + "\r\n";
}

// Sets the limit before the caller can connect. The session is held by pointer so that a test can
// choose the moment of its destruction, and with it the moment of the QUIT.
std::unique_ptr<CSMTP> NewSession() {
    auto session = std::make_unique<CSMTP>();
    session->SetSessionTimeout(kShortTimeout);
    return session;
}

// The list may be empty, which makes a mail without RCPT TO lines. The result is the caller's own
// object, so a test can change the sender or subject before sending it.
FixedDateMail TestMail(std::vector<std::u16string> recipients) {
    FixedDateMail mail;
    mail.strFrom = u"ip@example.cn";
    mail.arrRecipients = std::move(recipients);
    mail.strMailSubject = u"IP地址变了";
    mail.strBody = u"新地址：1.2.3.4\r\n旧地址：0.0.0.0\r\n";
    return mail;
}

// Takes the mail by value, so Build works on a copy. The length is passed along so that the text
// does not depend on a terminating NUL. The result includes the closing dot line, as the expected
// records go straight from it to QUIT.
std::string Message(FixedDateMail mail) {
    mail.Build();
    return std::string(mail.GetData(), static_cast<std::size_t>(mail.GetLength()));
}

// Walks the whole successful path once: greeting, login, one mail to two recipients and QUIT. The
// record is compared as one string, so an extra, missing or reordered line fails the test.
TEST(Session, WholeConversationByteForByte) {
    // The 2 matches the two recipients of the mail below, which get one RCPT TO line each.
    ScriptedServer server(AcceptingSession(2));
    {
        auto session = NewSession();
        EXPECT_EQ(session->GetPort(), 25);
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1)
            << Utf8(session->GetLastError());
        EXPECT_TRUE(session->IsConnected());
        ASSERT_EQ(session->Login(u"用户", u"pa55:word"), 1) << Utf8(session->GetLastError());
        FixedDateMail mail = TestMail({u"a@example.cn", u"b@example.cn"});
        ASSERT_EQ(session->SendMail(&mail), 1) << Utf8(session->GetLastError());
        EXPECT_TRUE(session->IsConnected());
        EXPECT_EQ(session->Disconnect(), 1);
        EXPECT_FALSE(session->IsConnected());
        EXPECT_EQ(session->GetLastError(), u"OK");
        // Not connected any more: nothing is sent.
        EXPECT_EQ(session->Disconnect(), 1);
    }
    EXPECT_EQ(server.Received(), Ehlo() +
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
    const std::string auth = Ehlo() + "AUTH LOGIN\r\n";
    const std::string mailFrom = Ehlo() + "MAIL FROM: <ip@example.cn>\r\n";

    // A failed Connect still ends with QUIT once the server has greeted.
    const std::vector<Step> quit = {Hear(), Say("221 Bye\r\n")};
    auto then = [](std::vector<Step> script, const std::vector<Step>& more) {
        script.insert(script.end(), more.begin(), more.end());
        return script;
    };

    struct Case {
        const char* name;
        std::vector<Step> script;
        Run run;
        const char16_t* error;
        const char16_t* reason;  // what the caller is told: the refusing reply
        bool connected;
        std::string sent;  // QUIT of the destruction not included
    };
    const Case cases[] = {
        {"greeting refused", then({Say("554 no service\r\n")}, quit), nullptr,
         u"Server didn't respond.", u"554 no service", false, "QUIT\r\n"},
        // The HELO that follows a refused EHLO leaves the text of the failed greeting.
        {"EHLO and HELO refused",
         then({Say("220 test\r\n"), Hear(), Say("500 5.5.2 what\r\n"), Hear(),
               Say("501-who are\r\n501 you\x01\xE4\r\n")},
              quit),
         nullptr, u"501:SMTP server error", u"501-who are 501 you??", false,
         Ehlo() + Helo() + "QUIT\r\n"},
        {"replies without a code",
         then({Say("220 test\r\n"), Hear(), Say("hello\r\n"), Hear(), Say("hello\r\n")}, quit),
         nullptr, u"0:SMTP server error", u"hello", false, Ehlo() + Helo() + "QUIT\r\n"},
        {"AUTH LOGIN refused", after({Hear(), Say("502 5.5.1 not implemented\r\n")}), login,
         u"502:SMTP server didn't need to auth login.", u"502 5.5.1 not implemented", true, auth},
        {"user refused", after({Hear(), Say("334 VXNlcm5hbWU6\r\n"), Hear(), Say("500 no\r\n")}),
         login, u"500:SMTP user not exist.", u"500 no", true, auth + "dXNlcg==\r\n"},
        {"password refused",
         after({Hear(), Say("334 VXNlcm5hbWU6\r\n"), Hear(), Say("334 UGFzc3dvcmQ6\r\n"), Hear(),
                Say("535 5.7.8 Authentication credentials invalid\r\n")}),
         login, u"535:SMTP password error.", u"535 5.7.8 Authentication credentials invalid", true,
         auth + "dXNlcg==\r\nc2VjcmV0\r\n"},
        // A server that echoes what it was sent: the password never reaches the caller.
        {"password refused with an echo",
         after({Hear(), Say("334 VXNlcm5hbWU6\r\n"), Hear(), Say("334 UGFzc3dvcmQ6\r\n"), Hear(),
                Say("535 bad c2VjcmV0 (secret)\r\n")}),
         login, u"535:SMTP password error.", u"535 bad *** (***)", true,
         auth + "dXNlcg==\r\nc2VjcmV0\r\n"},
        {"sender refused", after({Hear(), Say("550 no\r\n")}), send, u"550:SMTP server error",
         u"550 no", true, mailFrom},
        {"recipient refused",
         after({Hear(), Say("250 OK\r\n"), Hear(), Say("550 no such user\r\n")}), send,
         u"550:SMTP server error", u"550 no such user", true,
         mailFrom + "RCPT TO: <a@example.cn>\r\n"},
        {"no recipients, DATA refused",
         after({Hear(), Say("250 OK\r\n"), Hear(), Say("503 5.5.1 need RCPT\r\n")}), sendToNobody,
         u"503:SMTP DATA error.", u"503 5.5.1 need RCPT", true, mailFrom + "DATA\r\n"},
        {"message refused",
         after({Hear(), Say("250 OK\r\n"), Hear(), Say("250 OK\r\n"), Hear(), Say("354 go\r\n"),
                HearMessage(), Say("554 spam\r\n")}),
         send, u"554:SMTP server error", u"554 spam", true,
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
            EXPECT_EQ(session->GetReason(), c.reason) << Utf8(session->GetReason());
            EXPECT_EQ(session->IsConnected(), c.connected);
        }
        EXPECT_EQ(server.Received(), c.sent + (c.connected ? "QUIT\r\n" : ""));
    }
}

// QUIT has to be answered with 221. A 250, though a success code elsewhere, makes Disconnect
// return 0 and leave a text, but the connection is closed all the same.
TEST(Session, QuitAnsweredWrongStillCloses) {
    ScriptedServer server(
        {Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("250 what\r\n")});
    auto session = NewSession();
    ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(session->Disconnect(), 0);
    EXPECT_EQ(session->GetLastError(), u"250:SMTP server didn't terminate session");
    EXPECT_FALSE(session->IsConnected());
    // The server sees the connection end, so its recording finishes.
    EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
    session.reset();
}

// No Disconnect is called here; the QUIT in the record comes from leaving the block.
TEST(Session, DestructionOfAConnectedSessionSendsQuit) {
    ScriptedServer server(
        {Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("221 Bye\r\n")});
    {
        auto session = NewSession();
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
    }
    EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
}

// Connect on a connected session returns 1 without looking at its arguments. The second call names
// another host and a refusing port, so an actual attempt would fail, and a stored port would show
// in GetPort.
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
    EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
}

// The server plays its script twice, once for each connection. The null server and port 0 of the
// second Connect stand for the values of the first, and the record holds both conversations in
// order.
TEST(Session, ReconnectKeepsServerAndPort) {
    ScriptedServer server(
        {Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("221 Bye\r\n")}, 2);
    auto session = NewSession();
    ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(session->Disconnect(), 1);
    ASSERT_EQ(session->Connect(nullptr, 0), 1) << Utf8(session->GetLastError());
    EXPECT_EQ(session->Disconnect(), 1);
    EXPECT_EQ(server.Accepted(), 2);
    EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n" + Ehlo() + "QUIT\r\n");
}

// Login and SendMail fail with a text of their own when there is no connection, while Disconnect
// counts as done and returns 1.
TEST(Session, NotConnected) {
    CSMTP session;
    EXPECT_EQ(session.GetLastError(), u"OK");
    EXPECT_EQ(session.Login(u"user", u"secret"), 0);
    EXPECT_EQ(session.GetLastError(), u"Must be connected");

    // A second, untouched session is needed here: the first already holds an error, so it could
    // not show that SendMail(nullptr) leaves the text at "OK".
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
        std::u16string error;
    };
    // Nothing answers the connection attempt, as with a host that is down: the attempt
    // ends with the session's time.
    const UnansweredPort unanswered;
    const std::u16string base = u"Unable to connect to server";
    const Case cases[] = {
        {u"127.0.0.1", RefusingPort(), base + u": connection refused"},
        {u"127.0.0.1", unanswered.port(), base + u": timed out"},
        {u"no-such-host.invalid", 25, base + u": name lookup failed"},
        {u"127.0.0.1", 70000, base},  // does not fit a port: must not reach 70000 - 65536
        {u"127.0.0.1", -25, base},
    };
    for (const Case& c : cases) {
        auto session = NewSession();
        EXPECT_EQ(session->Connect(c.server, c.port), 0) << c.port;
        EXPECT_EQ(session->GetLastError(), c.error) << c.port;
        EXPECT_FALSE(session->IsConnected());
    }
}

// Goes through the places where a server can fall silent, with a new server and session in each
// block because the time limit covers a whole session. What differs is the text that remains,
// whether the session still counts as connected and whether QUIT goes out.
TEST(Session, SilentServerEndsInAReceiveError) {
    // Silent right after the connection: the greeting's own text replaces the error.
    {
        // Both sides wait here: the server for a line, the client for the greeting that has to
        // come first. The client's time limit ends it.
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
        // Just the EHLO is recorded: a missing reply is not treated as a refusal, so no HELO
        // follows.
        EXPECT_EQ(server.Received(), Ehlo());
    }
    // Silent after DATA until the session's time is up: it stays connected, but its QUIT
    // is past the deadline and not sent; the connection is closed.
    {
        // The last step hears DATA and gives no 354, so the client never gets to send the message
        // and the record ends with the DATA line.
        ScriptedServer server({Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(),
                               Say("250 OK\r\n"), Hear(), Say("250 OK\r\n"), Hear()});
        auto session = NewSession();
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
        FixedDateMail mail = TestMail({u"a@example.cn"});
        EXPECT_EQ(session->SendMail(&mail), 0);
        EXPECT_EQ(session->GetLastError(), u"Socket Error");
        EXPECT_TRUE(session->IsConnected());
        // The earlier wait has used up the session's time. Disconnect therefore returns 0 without
        // sending QUIT, which is why the record below has none, yet it still closes the
        // connection.
        EXPECT_EQ(session->Disconnect(), 0);
        EXPECT_EQ(session->GetLastError(), u"Socket Error");
        EXPECT_EQ(server.Received(), Ehlo() +
                                         "MAIL FROM: <ip@example.cn>\r\n"
                                         "RCPT TO: <a@example.cn>\r\nDATA\r\n");
        EXPECT_FALSE(session->IsConnected());
    }
    // A server that trickles its EHLO reply, a byte at a time well within any wait for one
    // byte, is still bounded by the time of the whole session.
    {
        // The 25 characters with 100 ms after each would take about 2.5 s, against a limit of 1 s
        // for the session. A limit that started again with each byte would never run out here.
        std::vector<Step> script = {Say("220 test\r\n"), Hear()};
        for (char c : std::string("250-this reply never ends")) {
            script.push_back(Say(std::string(1, c)));
            script.push_back(Pause(100));
        }
        ScriptedServer server(script);
        auto session = NewSession();
        EXPECT_EQ(session->Connect(u"127.0.0.1", server.port()), 0);
        EXPECT_EQ(session->GetLastError(), u"Socket Error");
        // The client gave up while the server was still trickling.
        EXPECT_EQ(server.Received(), Ehlo());
        EXPECT_TRUE(server.ClosedDuringPause());
    }
    // A server that never answers QUIT: the session still ends, within its time.
    {
        // Unlike the DATA case above, time is left when Disconnect is called, so QUIT is sent and
        // recorded; the wait for its reply is what fails.
        ScriptedServer server({Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear()});
        auto session = NewSession();
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
        EXPECT_EQ(session->Disconnect(), 0);
        EXPECT_EQ(session->GetLastError(), u"Socket Error");
        EXPECT_FALSE(session->IsConnected());
        EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
    }
}

// The server hangs up after hearing AUTH LOGIN, so the login fails on a closed connection and not
// on a time-out. The code in the text is then 0.
TEST(Session, ServerClosingMidDialogue) {
    ScriptedServer server({Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Hangup()});
    auto session = NewSession();
    ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
    EXPECT_EQ(session->Login(u"user", u"secret"), 0);
    // The connection ended: no reply, so no code.
    EXPECT_EQ(session->GetLastError(), u"0:SMTP server didn't need to auth login.");
    EXPECT_EQ(server.Received(), Ehlo() + "AUTH LOGIN\r\n");
    // Writing into the closed connection fails without a signal ending the process.
    FixedDateMail mail = TestMail({u"a@example.cn"});
    // Either text is right, because TCP may accept the first write after the peer has closed. The
    // failure then shows up when the reply is read, otherwise already in the write.
    EXPECT_EQ(session->SendMail(&mail), 0);
    const std::u16string error = session->GetLastError();
    EXPECT_TRUE(error == u"0:SMTP server error" || error == u"Socket Error") << Utf8(error);
    // The 0 shows that the session still counted as connected and tried to say QUIT; an
    // unconnected one would return 1.
    EXPECT_EQ(session->Disconnect(), 0);
    EXPECT_FALSE(session->IsConnected());
}

// However a server cuts its replies into segments and lines, each step reads one whole
// reply, compares the code of its last line and leaves nothing behind for the next step:
// every connected case ends with a QUIT that must be answered in step.
TEST(Session, WholeRepliesAcrossSegmentsAndLines) {
    const std::string tooLong(5000, 'x');
    struct Case {
        const char* name;
        std::vector<Step> script;
        bool connected;
        const char16_t* error;
        std::string sent;  // QUIT not included
    };
    const Case cases[] = {
        {"code cut between two segments",
         {Say("2"), Pause(50), Say("20 test\r\n"), Hear(), Say("25"), Pause(50), Say("0 ok\r\n")},
         true,
         u"OK",
         Ehlo()},
        {"greeting of several lines in two segments",
         {Say("220-first line\r\n"), Pause(50), Say("220-second line\r\n220 last line\r\n"), Hear(),
          Say("250 ok\r\n")},
         true,
         u"OK",
         Ehlo()},
        {"EHLO reply cut inside its lines",
         {Say("220 test\r\n"), Hear(), Say("250-test greets you\r\n250-AU"), Pause(50),
          Say("TH LOGIN PLAIN\r\n250 8BIT"), Pause(50), Say("MIME\r\n")},
         true,
         u"OK",
         Ehlo()},
        {"lines ended by LF alone",
         {Say("220-a\n220 b\n"), Hear(), Say("250-x\n250 y\n")},
         true,
         u"OK",
         Ehlo()},
        {"a code without text ends the reply",
         {Say("220-a\r\n220\r\n"), Hear(), Say("250\r\n")},
         true,
         u"OK",
         Ehlo()},
        {"a long greeting",
         {Say("220 " + std::string(3000, 'x') + "\r\n"), Hear(), Say("250 ok\r\n")},
         true,
         u"OK",
         Ehlo()},
        // The first line says 250, the last one refuses: HELO follows.
        {"the code of the last line counts",
         {Say("220 test\r\n"), Hear(), Say("250-test\r\n502 not here\r\n"), Hear(),
          Say("250 test\r\n")},
         true,
         u"OK",
         Ehlo() + Helo()},
        {"a greeting refused on its last line",
         {Say("220-test\r\n554 no service\r\n"), Hear(), Say("221 Bye\r\n")},
         false,
         u"Server didn't respond.",
         "QUIT\r\n"},
        // A reply beyond the bound ends the conversation: nothing after it can be in step.
        {"a reply longer than any reply may be",
         {Say("220 test\r\n"), Hear(), Say("250-" + tooLong + "\r\n250 ok\r\n")},
         false,
         u"Socket Error",
         Ehlo()},
        {"closed in the middle of a reply",
         {Say("220 test\r\n"), Hear(), Say("250-test\r\n250 o"), Hangup()},
         false,
         u"0:SMTP server error",
         Ehlo()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> script = c.script;
        if (c.connected) {
            script.push_back(Hear());
            script.push_back(Say("221 Bye\r\n"));
        }
        ScriptedServer server(script);
        auto session = NewSession();
        EXPECT_EQ(session->Connect(u"127.0.0.1", server.port()), c.connected ? 1 : 0);
        EXPECT_EQ(session->GetLastError(), c.error);
        EXPECT_EQ(session->Disconnect(), 1) << Utf8(session->GetLastError());
        EXPECT_EQ(server.Received(), c.sent + (c.connected ? "QUIT\r\n" : ""));
    }
}

TEST(Session, ServerRefusingEhloIsGreetedWithHelo) {
    ScriptedServer server({Say("220 old server\r\n"), Hear(), Say("502 5.5.1 command unknown\r\n"),
                           Hear(), Say("250 old server\r\n"), Hear(), Say("334 VXNlcm5hbWU6\r\n"),
                           Hear(), Say("334 UGFzc3dvcmQ6\r\n"), Hear(), Say("235 OK\r\n"), Hear(),
                           Say("221 Bye\r\n")});
    {
        auto session = NewSession();
        ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1)
            << Utf8(session->GetLastError());
        EXPECT_EQ(session->Login(u"user", u"secret"), 1) << Utf8(session->GetLastError());
        EXPECT_EQ(session->GetLastError(), u"OK");
    }
    EXPECT_EQ(server.Received(),
              Ehlo() + Helo() + "AUTH LOGIN\r\ndXNlcg==\r\nc2VjcmV0\r\nQUIT\r\n");
}

// An address or subject holding a line break would end its command or header line and
// start one of the sender's choosing; such a mail is refused before anything is sent.
// The login follows what the reply to EHLO lists: LOGIN first, then PLAIN, and nothing at
// all, not even the user name, when it lists neither.
TEST(Session, LoginMechanismFollowsTheOffer) {
    const std::vector<Step> login = {Hear(), Say("334 VXNlcm5hbWU6\r\n"),
                                     Hear(), Say("334 UGFzc3dvcmQ6\r\n"),
                                     Hear(), Say("235 OK\r\n")};
    const std::vector<Step> plain = {Hear(), Say("334 \r\n"), Hear(), Say("235 OK\r\n")};
    const std::string loginSent = "AUTH LOGIN\r\ndXNlcg==\r\nc2VjcmV0\r\n";
    // Base64 of NUL, "user", NUL, "secret".
    const std::string plainSent = "AUTH PLAIN\r\nAHVzZXIAc2VjcmV0\r\n";
    struct Case {
        const char* name;
        std::string ehloReply;
        std::vector<Step> exchange;
        int result;
        const char16_t* reason;
        std::string sent;  // after EHLO, before QUIT
    };
    const Case cases[] = {
        {"none listed", "250-test\r\n250 SIZE 1000\r\n", login, 1, u"OK", loginSent},
        {"both", "250-test\r\n250 AUTH PLAIN LOGIN\r\n", login, 1, u"OK", loginSent},
        {"the older form", "250-test\r\n250 AUTH=LOGIN\r\n", login, 1, u"OK", loginSent},
        {"only PLAIN", "250-test\r\n250-AUTH CRAM-MD5 plain\r\n250 8BITMIME\r\n", plain, 1, u"OK",
         plainSent},
        {"PLAIN refused",
         "250-test\r\n250 AUTH PLAIN\r\n",
         {Hear(), Say("334 \r\n"), Hear(), Say("535 5.7.8 no\r\n")},
         0,
         u"535 5.7.8 no",
         plainSent},
        {"neither",
         "250-test\r\n250 AUTH CRAM-MD5 XOAUTH2\r\n",
         {},
         0,
         u"SMTP server offers no usable login",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Step> script = {Say("220 test\r\n"), Hear(), Say(c.ehloReply)};
        script.insert(script.end(), c.exchange.begin(), c.exchange.end());
        script.push_back(Hear());
        script.push_back(Say("221 Bye\r\n"));
        ScriptedServer server(script);
        {
            auto session = NewSession();
            ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
            EXPECT_EQ(session->Login(u"user", u"secret"), c.result);
            EXPECT_EQ(session->GetReason(), c.reason) << Utf8(session->GetReason());
        }
        EXPECT_EQ(server.Received(), Ehlo() + c.sent + "QUIT\r\n");
    }
}

// An address or subject holding a line break would end its command or header line and
// start one of the sender's choosing; such a mail is refused before anything is sent.
TEST(Session, LineBreaksInAddressesAndSubjectAreRefused) {
    struct Case {
        const char* name;
        std::u16string from;
        std::u16string recipient;
        std::u16string subject;
        const char16_t* error;
    };
    // Put into its command, the first sender would read as "MAIL FROM: <me@x>" followed by a
    // second line "RCPT TO:<evil@z>". The sender with a NUL is built with an explicit length,
    // because a string made from the pointer alone would stop after "me@x".
    const Case cases[] = {
        {"sender ending the command", u"me@x>\r\nRCPT TO:<evil@z", u"a@example.cn", u"s",
         u"CR, LF or NUL in the sender address"},
        {"sender with a NUL", std::u16string(u"me@x\0evil", 10), u"a@example.cn", u"s",
         u"CR, LF or NUL in the sender address"},
        {"recipient with LF alone", u"ip@example.cn", u"a@example.cn\nDATA", u"s",
         u"CR, LF or NUL in a recipient address"},
        {"recipient with CR alone", u"ip@example.cn", u"a@example.cn\r", u"s",
         u"CR, LF or NUL in a recipient address"},
        {"subject adding a header", u"ip@example.cn", u"a@example.cn", u"hi\r\nBcc: evil@z",
         u"CR, LF or NUL in the subject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the greeting the script knows nothing but QUIT, so a refused mail must not send
        // even its MAIL FROM.
        ScriptedServer server(
            {Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("221 Bye\r\n")});
        {
            auto session = NewSession();
            ASSERT_EQ(session->Connect(u"127.0.0.1", server.port()), 1);
            // The case's recipient comes second, behind a good one. The whole list has to be
            // checked before the first command, or MAIL FROM and one RCPT TO would already be out.
            FixedDateMail mail = TestMail({u"ok@example.cn", c.recipient});
            mail.strFrom = c.from;
            mail.strMailSubject = c.subject;
            EXPECT_EQ(session->SendMail(&mail), 0);
            EXPECT_EQ(session->GetLastError(), c.error);
            // The refusal is made by the client, so the conversation is still in step and the
            // session stays usable.
            EXPECT_TRUE(session->IsConnected());
        }
        EXPECT_EQ(server.Received(), Ehlo() + "QUIT\r\n");
    }
}

// Base64 turns 3 bytes into 4 characters: 381 characters make 127 groups and 508 characters, while
// 382 would need 128 groups and 512. The longest text that fits is used as the user name and the
// one just above the limit as the password.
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
        // The over-long password goes out as an empty line, not as a shortened one, which is the
        // lone CR LF before QUIT in the record. The scripted 535 then makes the login fail in the
        // ordinary way, with the connection kept.
        EXPECT_EQ(session->Login(fits.c_str(), tooLong.c_str()), 0);
        EXPECT_EQ(session->GetLastError(), u"535:SMTP password error.");
        EXPECT_TRUE(session->IsConnected());
    }
    EXPECT_EQ(server.Received(),
              Ehlo() + "AUTH LOGIN\r\n" + encodedFits + "\r\n" + "\r\n" + "QUIT\r\n");
}

}  // namespace
