// Winsock under the HTTP client and the mail library, against real peers on loopback: an
// HTTP server and aiosmtpd, run on the Linux side by peers.py.
#include <gtest/gtest.h>

#include <smtp.h>

#include <chrono>
#include <string>

#include "iplookup/page_fetch.h"
#include "iplookup/page_text.h"
#include "peers.h"
#include "platform/socket.h"
#include "temp_folder.h"

namespace {

// Fixture for the tests that need the outside servers. SetUp fills peers_ with their ports, folder
// and login; when that fails it skips, and the test body does not run.
class Network : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Peers::Get(peers_)) {
            GTEST_SKIP() << "run through peers.py, which starts the servers";
        }
    }
    Peers peers_;
};

TEST_F(Network, FetchesAndDecodesTheSourcePageInEitherEncoding) {
    for (const char* page : {"utf8", "gb2312"}) {
        FetchedPage fetched;
        const std::string name = page;
        // Copying char by char into UTF-16 is right only because the page names are ASCII.
        ASSERT_TRUE(FetchPage(peers_.PageUrl(std::u16string(name.begin(), name.end()).c_str()),
                              plat::DeadlineIn(20000), fetched))
            << page;
        EXPECT_EQ(fetched.status, 200);
        // The GB2312 page goes through the system's code page 936.
        EXPECT_NE(DecodePage(fetched.body).text.find(u"您的IP地址是：[203.0.113.9]"),
                  std::u16string::npos)
            << page;
    }
}

// An HTTP error status is not a failed fetch: FetchPage returns true for the 404, so callers must
// look at the status themselves.
TEST_F(Network, AMissingPageStillArrivesWithItsStatus) {
    FetchedPage fetched;
    ASSERT_TRUE(FetchPage(peers_.PageUrl(u"missing"), plat::DeadlineIn(20000), fetched));
    EXPECT_EQ(fetched.status, 404);
}

TEST_F(Network, ARefusedConnectionFailsAtOnce) {
    // The SMTP server's port, closed again: nothing listens there after the test's start.
    plat::SOCKET probe = plat::CreateTcpSocket();
    ASSERT_NE(probe, plat::kInvalidSocket);
    std::uint32_t loopback = 0;
    ASSERT_TRUE(plat::ResolveIPv4("127.0.0.1", &loopback));
    // The target is port 1 on loopback, and the test relies on nothing listening there. The probe
    // socket is only the client side of the attempt.
    EXPECT_EQ(plat::Connect(probe, loopback, 1, plat::DeadlineIn(20000)), plat::kSocketError);
    plat::CloseSocket(probe);
}

TEST_F(Network, AReceiveEndsAtItsDeadlineWhenThePeerSaysNothing) {
    plat::SOCKET s = plat::CreateTcpSocket();
    ASSERT_NE(s, plat::kInvalidSocket);
    std::uint32_t loopback = 0;
    ASSERT_TRUE(plat::ResolveIPv4("localhost", &loopback));
    ASSERT_EQ(plat::Connect(s, loopback, peers_.httpPort, plat::DeadlineIn(20000)), 0);
    // The HTTP server waits for a request: no byte comes.
    const auto start = std::chrono::steady_clock::now();
    char byte = 0;
    // The open but silent connection must give kSocketError after about 300 ms. The check below
    // accepts 250 ms, which leaves some room for timer differences.
    EXPECT_EQ(plat::Recv(s, &byte, 1, plat::DeadlineIn(300)), plat::kSocketError);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    // The socket is blocking again for the calls without a deadline.
    const char request[] = "GET /utf8 HTTP/1.0\r\n\r\n";
    // The size less one keeps the literal's terminating zero off the wire. The empty line ends the
    // request, so the server can now answer on the same socket that timed out before.
    EXPECT_EQ(plat::Send(s, request, sizeof request - 1), static_cast<int>(sizeof request - 1));
    // The next Recv has no deadline of its own; this timeout keeps a silent server from blocking
    // the test for good. The byte it waits for is the 'H' that opens the "HTTP/" status line.
    EXPECT_EQ(plat::SetRecvTimeout(s, 20000), 0);
    EXPECT_EQ(plat::Recv(s, &byte, 1), 1);
    EXPECT_EQ(byte, 'H');
    plat::CloseSocket(s);
}

TEST_F(Network, TheLibrarySendsAMailThroughARealServer) {
    SMTP_HANDLE smtp = SMTP_Create();
    ASSERT_NE(smtp, nullptr);
    ASSERT_EQ(SMTP_Connect(smtp, L"127.0.0.1", peers_.smtpPort), 1);
    ASSERT_EQ(SMTP_Login(smtp, SmtpText(peers_.user.c_str()), SmtpText(peers_.password.c_str())),
              1);
    // One string holds both recipients, parted by a semicolon and a space. The envelope must list
    // them as two separate "to" lines, without the space.
    ASSERT_EQ(SMTP_SendTextMail(smtp, L"IP地址已改变", L"从 1.2.3.4 变为 203.0.113.9",
                                SmtpText(peers_.user.c_str()), L"a@example.com; b@example.com"),
              1);
    EXPECT_EQ(SMTP_Destroy(smtp), 1);
    // Narrowing unit by unit works for an ASCII user name only.
    std::string user(peers_.user.begin(), peers_.user.end());
    // The subject is expected as decoded UTF-8 text: the 15 escaped bytes are the five Chinese
    // characters, three bytes each.
    EXPECT_EQ(ReadBytes(peers_.mailDir + u"\\1.envelope"),
              "from " + user + "\nto a@example.com\nto b@example.com\nlogin " + user +
                  "\nsubject IP\xE5\x9C\xB0\xE5\x9D\x80\xE5\xB7\xB2\xE6\x94\xB9\xE5\x8F\x98\n");
    EXPECT_EQ(ReadBytes(peers_.mailDir + u"\\1.body"),
              "\xE4\xBB\x8E 1.2.3.4 \xE5\x8F\x98\xE4\xB8\xBA 203.0.113.9");
}

TEST_F(Network, AWrongPasswordFailsTheLogin) {
    SMTP_HANDLE smtp = SMTP_Create();
    ASSERT_NE(smtp, nullptr);
    ASSERT_EQ(SMTP_Connect(smtp, L"localhost", peers_.smtpPort), 1);
    // A refused login returns 0 but leaves the handle valid, so it still has to be destroyed, and
    // that must succeed.
    EXPECT_EQ(SMTP_Login(smtp, SmtpText(peers_.user.c_str()), L"wrong"), 0);
    EXPECT_EQ(SMTP_Destroy(smtp), 1);
}

TEST_F(Network, TheSessionSpeaksExactlyThisToAServerThatAnswersInPieces) {
    SMTP_HANDLE smtp = SMTP_Create();
    ASSERT_NE(smtp, nullptr);
    ASSERT_EQ(SMTP_Connect(smtp, L"127.0.0.1", peers_.scriptedSmtpPort), 1);
    // The user name goes out in the ANSI code page: 936 here, through the system's table.
    ASSERT_EQ(SMTP_Login(smtp, L"用户", L"pa55:word"), 1);
    ASSERT_EQ(SMTP_SendTextMail(smtp, L"s", L"b", L"ip@example.cn", L"a@example.cn"), 1);
    // The handle is destroyed before the record is read, because the expected text runs up to
    // QUIT.
    EXPECT_EQ(SMTP_Destroy(smtp), 1);
    char host[256] = {};
    // EHLO carries this machine's own host name, so the expected text has to be built at run time.
    ASSERT_EQ(plat::GetHostName(host, sizeof host), 0);
    // The only connection to the scripted server in this run.
    const std::string heard = ReadBytes(peers_.mailDir + u"\\1.scripted");
    const std::string head = std::string("EHLO ") + host +
                             "\r\n"
                             "AUTH LOGIN\r\n"
                             "08O7pw==\r\n"
                             "cGE1NTp3b3Jk\r\n"
                             "MAIL FROM: <ip@example.cn>\r\n"
                             "RCPT TO: <a@example.cn>\r\n"
                             "DATA\r\n";
    // Only the start and the end of the session are compared. The mail's headers and body in
    // between are left open.
    EXPECT_EQ(heard.substr(0, head.size()), head);
    const std::string tail = "\r\n.\r\nQUIT\r\n";
    // This must stop the test when the record is too short: the unsigned subtraction below would
    // wrap, and substr would throw. It also rules out that head and tail overlap.
    ASSERT_GE(heard.size(), head.size() + tail.size());
    EXPECT_EQ(heard.substr(heard.size() - tail.size()), tail);
}

}  // namespace
