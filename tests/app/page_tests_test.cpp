// The three tests of the settings page, run with what the page holds, saved or not:
// the IP source on nginx, the test mail through aiosmtpd, the command a recording script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "resources.h"
#include "settings/setting_page.h"
#include "support/free_port.h"
#include "support/test_ca.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace app_testing {
namespace {

using PageTests = AppTest;

// The test mail's body ends with this, after kSignature. The two leading line ends set it apart
// from the text, and the body is compared byte for byte, so any change to the wording must be made
// here too.
const std::u16string kNote = u"\r\n\r\n(注:实际运行时,会用真实的IP地址代替0.0.0.0.)\r\n";

// Only the page's controls get the source and format. The saved settings keep their own values, so
// finding the address shows that the test reads the controls.
TEST_F(PageTests, IpSourceTestRunsTheUnsavedSourceAndChangesNothing) {
    StartIpSource();
    Config config;
    config.lastIP = "198.51.100.2";
    Start(config);
    // Taken after Start, so anything the start itself writes is already in it and only the test's
    // own writes could make the later comparison fail.
    const std::string ini = Ini();
    Page()->SetDlgItemTextW(IDC_IP_SOURCE, Wide(SourceUrl()));
    Page()->SetDlgItemTextW(IDC_IP_FORMAT, u"IP:[*]");

    ui.ClickButton(Page(), IDC_TEST_IP_SOURCE);
    EXPECT_TRUE(LogPage()->IsWindowVisible());
    // Read before WaitTests: the click itself opens the log and writes the first line, while the
    // result comes later.
    EXPECT_EQ(Lines().front(), u"开始测试IP源...\r\n");
    ASSERT_TRUE(WaitTests(1));
    EXPECT_TRUE(testResults_[0]);
    EXPECT_EQ(Lines().back(), u"测试结束:成功.\r\n");
    EXPECT_TRUE(Mentioned(u"203.0.113.7"));
    // A check of the cycle logs this text when it compares the new address with the reported one;
    // its absence shows that the test stops before that step.
    EXPECT_FALSE(Mentioned(u"最新IP"));
    EXPECT_EQ(Ini(), ini);
    EXPECT_EQ(Title(), std::u16string(u"198.51.100.2 - ") + kCaption);
    EXPECT_EQ(ui.Tray().balloons, 0);

    // A source that does not answer ends the test as failed.
    Page()->SetDlgItemTextW(IDC_IP_SOURCE,
                            u"http://127.0.0.1:" + Wide(std::to_string(RefusingPort())) + u"/");
    ui.ClickButton(Page(), IDC_TEST_IP_SOURCE);
    ASSERT_TRUE(WaitTests(2));
    EXPECT_FALSE(testResults_[1]);
    EXPECT_EQ(Lines().back(), u"测试结束:失败.\r\n");
}

// One row: the two texts typed into the page and the whole log line expected when they are
// refused.
struct IpRefusal {
    const char16_t* source;
    const char16_t* fmt;
    const char16_t* line;  // null: accepted
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IpRefusal; without it a failing row is shown as raw bytes. It leaves out the line, which may be
// null.
void PrintTo(const IpRefusal& c, std::ostream* out) {
    *out << Utf8(c.source) << " " << Utf8(c.fmt);
}

class IpRefusals : public AppTest, public ::testing::WithParamInterface<IpRefusal> {};

TEST_P(IpRefusals, RefusedBeforeAnyQuery) {
    const IpRefusal& c = GetParam();
    Start(Config{});
    Page()->SetDlgItemTextW(IDC_IP_SOURCE, c.source);
    Page()->SetDlgItemTextW(IDC_IP_FORMAT, c.fmt);
    ui.ClickButton(Page(), IDC_TEST_IP_SOURCE);
    ASSERT_TRUE(WaitTests(1));
    // Comparing the whole log also proves that nothing was logged between the opening line and the
    // refusal.
    if (c.line) {
        // Refused at once, before any worker could have logged.
        EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"开始测试IP源...\r\n", c.line}));
        EXPECT_FALSE(testResults_[0]);
    } else {
        // The space after the colon matters: refusals are written with it, while the ordinary end
        // of a test, "测试结束:失败.", has none. An accepted source may therefore still fail its query
        // without failing this row.
        EXPECT_FALSE(Mentioned(u"测试结束: "));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IpRefusals,
    ::testing::Values(
        IpRefusal{u"", u"[*]", u"测试结束: IP源或格式字符串不能为空.\r\n"},
        IpRefusal{u"http://127.0.0.1/", u"", u"测试结束: IP源或格式字符串不能为空.\r\n"},
        IpRefusal{u"ftp://127.0.0.1/", u"[*]", u"测试结束: IP源要包含\"http://\" .\r\n"},
        IpRefusal{u"http://127.0.0.1/", u"[?]",
                  u"测试结束: 格式字符串中至少应该包含一个 \"*\" 字符.\r\n"},
        // The scheme in capitals, https, or "http://" anywhere, passes.
        IpRefusal{u"HTTP://127.0.0.1:1/", u"*", nullptr},
        IpRefusal{u"Https://127.0.0.1:1/", u"*", nullptr},
        IpRefusal{u"see http://127.0.0.1:1/", u"*", nullptr}));

// The page's address check, ticked and not saved, holds for the IP source test too.
TEST_F(PageTests, IpSourceTestAppliesTheUnsavedAddressCheck) {
    StartIpSource("10.1.2.3");
    Config config;
    config.source = SourceUrl();
    Start(config);
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        ForgetLines();
        ui.ClickButton(Page(), IDC_TEST_IP_SOURCE);
        // WaitTests takes the total since the start, not the number still to come, hence tests_ +
        // 1 in a loop.
        ASSERT_TRUE(WaitTests(tests_ + 1));
        EXPECT_EQ(testResults_.back(), !checked);
        EXPECT_EQ(Logged(u"IP地址检查失败: [10.1.2.3] 是私有地址, 不予采用.\r\n"), checked);
        EXPECT_EQ(Logged(u"测试结束:失败.\r\n"), checked);
        ui.ClickButton(Page(), IDC_CHECK_IP);
    }
    // Covers both passes: even the test that accepted the address did not store it.
    EXPECT_EQ(StoredIP(), "(none)");
}

TEST_F(PageTests, TestMailGoesOutWithTheNoteAndChangesNothing) {
    StartMailServer();
    Config config;
    config.lastIP = "198.51.100.2";
    Start(config);
    const std::string ini = Ini();
    // Unsaved values on the page; the subject empty.
    Page()->SetDlgItemTextW(IDC_SMTP, u"127.0.0.1");
    Page()->SetDlgItemTextW(IDC_PORT, Wide(std::to_string(mail_->port())));
    Page()->SetDlgItemTextW(IDC_RECV_NAME, u"a@example.cn,b@example.cn");
    Page()->SetDlgItemTextW(IDC_SUBJECT, u"");
    Page()->SetDlgItemTextW(IDC_CONTENT, u"@HOSTNAME @OLDIP @NEWIP");

    ui.ClickButton(Page(), IDC_TEST_MAIL);
    EXPECT_TRUE(LogPage()->IsWindowVisible());
    ASSERT_TRUE(WaitTests(1));
    EXPECT_TRUE(testResults_[0]);
    // The user name is not set on the page here, so the login and sender lines show the one loaded
    // from the settings.
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{
                           u"开始测试邮件...\r\n",
                           u"连接到SMTP服务器:127.0.0.1...\r\n",
                           u"成功连接到 127.0.0.1.\r\n",
                           u"登录成功 " + Wide(kUser) + u" ...\r\n",
                           u"邮件发送成功," + Wide(kUser) + u" -> a@example.cn,b@example.cn.\r\n",
                           u"邮件测试结束: 成功.\r\n",
                       }));
    // Stops the test here if no mail came, since the body and envelope of mail 1 are read next;
    // mails are counted from 1.
    ASSERT_EQ(mail_->MailCount(), 1);
    // The recorded address and the newest one as they stand: nothing delivered yet.
    EXPECT_EQ(mail_->Body(1), HostName() + " 198.51.100.2 0.0.0.0" + kSignature + Utf8(kNote));
    // The one comma-separated field becomes two recipients, and the empty subject is still
    // recorded, as a line with nothing after its name.
    EXPECT_EQ(mail_->Envelope(1), "from " + std::string(kUser) +
                                      "\nto a@example.cn\nto b@example.cn\nlogin " + kUser +
                                      "\nsubject \n");
    EXPECT_EQ(Ini(), ini);
    EXPECT_EQ(Title(), std::u16string(u"198.51.100.2 - ") + kCaption);
    EXPECT_EQ(ui.Tray().balloons, 0);
}

// The security chosen on the page, unsaved, decides how the test mail connects: TLS from
// the first byte, STARTTLS, or a STARTTLS that the server does not offer (no credential
// is sent then, and the test fails).
TEST_F(PageTests, TestMailConnectsWithTheChosenSecurity) {
    TestCa ca;
    ServerCertificate certificate;
    ASSERT_TRUE(ca.Create() && ca.IssueLoopback(&certificate)) << ca.Error();
    // Issued by a CA the system does not trust.
    TestCa stranger;
    ServerCertificate untrusted;
    ASSERT_TRUE(stranger.Create() && stranger.IssueLoopback(&untrusted)) << stranger.Error();
    // OpenSSL takes its trusted authorities from the file this variable names. Only the first CA
    // is in it, so the two loopback certificates differ in whether their issuer is trusted.
    ScopedEnv trust("SSL_CERT_FILE", ca.caFile());
    // One row: how the server speaks TLS, its certificate (null for plain text), the button
    // clicked on the page, and the reason expected in the log.
    struct Case {
        SmtpServer::Tls server;
        const ServerCertificate* certificate;
        int radio;
        const char16_t* reason;  // null: sent
    } const cases[] = {
        {SmtpServer::Tls::kImplicit, &certificate, IDC_SECURITY_TLS, nullptr},
        {SmtpServer::Tls::kStartTls, &certificate, IDC_SECURITY_STARTTLS, nullptr},
        {SmtpServer::Tls::kNone, nullptr, IDC_SECURITY_STARTTLS,
         u"SMTP server doesn't offer STARTTLS\r\n"},
        {SmtpServer::Tls::kImplicit, &untrusted, IDC_SECURITY_TLS, u"证书不受信任.\r\n"},
        {SmtpServer::Tls::kStartTls, &untrusted, IDC_SECURITY_STARTTLS, u"证书不受信任.\r\n"},
    };
    // Started once for all rows, so the page keeps the previous row's values and the test count
    // grows; each row sets its own server, port and security again.
    Start(Config{});
    const std::string ini = Ini();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        const bool sent = c.reason == nullptr;
        // A new server for each row, so its mail count starts at zero and its port can be told
        // apart in the reason line.
        SmtpServer server;
        if (c.certificate != nullptr) {
            server.UseTls(c.server, c.certificate->certFile, c.certificate->keyFile);
        }
        ASSERT_TRUE(server.Start(kUser, kPassword)) << server.Error();
        Page()->SetDlgItemTextW(IDC_SMTP, u"127.0.0.1");
        Page()->SetDlgItemTextW(IDC_PORT, Wide(std::to_string(server.port())));
        ui.ClickButton(Page(), c.radio);
        ForgetLines();
        ui.ClickButton(Page(), IDC_TEST_MAIL);
        ASSERT_TRUE(WaitTests(tests_ + 1));
        EXPECT_EQ(testResults_.back(), sent);
        EXPECT_EQ(server.MailCount(), sent ? 1 : 0);
        // The log names the server as the user wrote it.
        EXPECT_EQ(Count(u"连接到SMTP服务器:127.0.0.1...\r\n"), 1);
        // In the failing rows this also shows that the session ended before a login succeeded.
        EXPECT_EQ(Logged(u"登录成功 " + Wide(kUser) + u" ...\r\n"), sent);
        if (!sent) {
            const std::vector<std::u16string> lines = Lines();
            // Guards the end() - 3 below, which would be out of range on a shorter log.
            ASSERT_GE(lines.size(), 3u);
            // Only the tail is compared. The reason texts in the table carry their own line end,
            // so none is added after c.reason.
            EXPECT_EQ(std::vector<std::u16string>(lines.end() - 3, lines.end()),
                      (std::vector<std::u16string>{u"邮件发送失败:无法连接到: 127.0.0.1.\r\n",
                                                   u"原因: 连接 [127.0.0.1:" +
                                                       Wide(std::to_string(server.port())) +
                                                       u"] 失败: " + c.reason,
                                                   u"邮件测试结束: 失败.\r\n"}));
        }
    }
    EXPECT_EQ(Ini(), ini) << "a test saves nothing";
}

// Nothing is typed on the page here: the port and the wrong password reach it from the saved
// settings.
TEST_F(PageTests, TestMailThatFailsSaysSo) {
    StartMailServer();
    Config config;
    config.port = mail_->port();
    config.password = "wrong";
    Start(config);
    ui.ClickButton(Page(), IDC_TEST_MAIL);
    ASSERT_TRUE(WaitTests(1));
    EXPECT_FALSE(testResults_[0]);
    // The designed line, then the server's own words.
    const std::vector<std::u16string> lines = Lines();
    EXPECT_EQ(
        std::vector<std::u16string>(lines.end() - 3, lines.end()),
        (std::vector<std::u16string>{u"邮件发送失败:登录失败.\r\n",
                                     u"原因: 535 5.7.8 Authentication credentials invalid\r\n",
                                     u"邮件测试结束: 失败.\r\n"}));
    EXPECT_EQ(mail_->MailCount(), 0);
}

TEST_F(PageTests, TestMailWithoutPasswordSendsWithoutLogin) {
    StartMailServer(SmtpServer::Auth::kNone);
    Config config;
    config.port = mail_->port();
    config.password = "";
    Start(config);
    ui.ClickButton(Page(), IDC_TEST_MAIL);
    ASSERT_TRUE(WaitTests(1));
    EXPECT_TRUE(testResults_[0]);
    const std::vector<std::u16string> lines = Lines();
    EXPECT_EQ(
        std::vector<std::u16string>(lines.end() - 3, lines.end()),
        (std::vector<std::u16string>{u"未设置密码,不登录直接发送.\r\n",
                                     u"邮件发送成功," + Wide(kUser) + u" -> owner@example.cn.\r\n",
                                     u"邮件测试结束: 成功.\r\n"}));
    ASSERT_EQ(mail_->MailCount(), 1);
    // The line ends on both sides pin the whole line: the login name is empty, so the client never
    // authenticated.
    EXPECT_NE(mail_->Envelope(1).find("\nlogin \n"), std::string::npos) << mail_->Envelope(1);
}

// The parameter is the id of the control to empty; the other fields keep the values of a default
// Config.
class MailRefusals : public AppTest, public ::testing::WithParamInterface<int> {};

TEST_P(MailRefusals, AnEmptyRequiredFieldIsRefused) {
    Start(Config{});
    Page()->SetDlgItemTextW(GetParam(), u"");
    ui.ClickButton(Page(), IDC_TEST_MAIL);
    ASSERT_TRUE(WaitTests(1));
    EXPECT_FALSE(testResults_[0]);
    // No connection line may appear: the refusal comes before the server is contacted.
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{
                           u"开始测试邮件...\r\n",
                           u"测试邮件结束: SMTP服务器地址/发件人/收件人/密码/内容 不能为空.\r\n"}));
}

// Subject and password are not among the required fields: the tests above send a mail with each of
// them empty.
INSTANTIATE_TEST_SUITE_P(Fields, MailRefusals,
                         ::testing::Values(IDC_SMTP, IDC_USER_NAME, IDC_RECV_NAME, IDC_CONTENT));

TEST_F(PageTests, CommandTestRunsTheUnsavedCommandWithTestIpTxt) {
    Config config;
    config.exec = true;
    config.command = "xdg-open";
    Start(config);
    const std::string ini = Ini();
    Page()->SetDlgItemTextW(IDC_EXEC_COMMAND, Wide(CommandScript()));
    ui.ClickButton(Page(), IDC_TEST_COMMAND);
    EXPECT_TRUE(LogPage()->IsWindowVisible());
    // No WaitTests here: unlike the other two tests, this one has its result by the time the click
    // returns, as it reports the start of the command and not its end.
    ASSERT_EQ(tests_, 1);
    EXPECT_TRUE(testResults_[0]);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"测试结束:运行成功.\r\n"});
    // The script runs on its own after the result is in, so its records can be read only after
    // this wait.
    ASSERT_TRUE(WaitCommandRuns(1));
    // A record is the number of arguments, then the first one: here a single argument, the full
    // path of TESTIP.TXT.
    EXPECT_EQ(CommandArgs(), std::vector<std::string>{"1|" + File("TESTIP.TXT")});
    EXPECT_EQ(ReadBytes(File("copy.bin")), AddressFileBytes("0.0.0.0"));
    EXPECT_EQ(ReadBytes(File("TESTIP.TXT")).size(), 16u);
    // IP.TXT belongs to real reports; the test writes under its own name and so cannot disturb
    // one.
    EXPECT_FALSE(Exists(File("IP.TXT")));
    EXPECT_EQ(Ini(), ini);

    // While the cycle runs as well.
    ui.ClickButton(Main(), plat::kIdOk);
    ui.ClickButton(Page(), IDC_TEST_COMMAND);
    EXPECT_TRUE(testResults_.back());
    ASSERT_TRUE(WaitCommandRuns(2));
}

// A quoted program takes the words typed after it, before the path of TESTIP.TXT.
TEST_F(PageTests, CommandTestGivesAQuotedProgramItsArguments) {
    Start(Config{});
    // The quotes end the program's name, so --flag is not taken as part of the path.
    Page()->SetDlgItemTextW(IDC_EXEC_COMMAND, Wide("\"" + CommandScript() + "\" --flag"));
    ui.ClickButton(Page(), IDC_TEST_COMMAND);
    EXPECT_EQ(Lines().back(), u"测试结束:运行成功.\r\n");
    ASSERT_TRUE(WaitCommandRuns(1));
    // Two arguments were passed; the record shows only the first, so --flag came before the file's
    // path.
    EXPECT_EQ(CommandArgs(), std::vector<std::string>{"2|--flag"});
}

// Three ways to fail, in the order the steps run into them: no command, a program that cannot be
// started, a file that cannot be made. Each counts as a failed test.
TEST_F(PageTests, CommandTestRefusesAnEmptyCommandAndReportsOneThatFails) {
    Start(Config{});
    Page()->SetDlgItemTextW(IDC_EXEC_COMMAND, u"");
    ui.ClickButton(Page(), IDC_TEST_COMMAND);
    EXPECT_EQ(Lines().back(), u"测试命令行结束,空白命令,在运行时将只保存文件IP.TXT.\r\n");
    EXPECT_FALSE(Exists(File("TESTIP.TXT")));

    Page()->SetDlgItemTextW(IDC_EXEC_COMMAND, WFile("missing program"));
    ui.ClickButton(Page(), IDC_TEST_COMMAND);
    EXPECT_EQ(Lines().back(), u"测试结束:运行失败.\r\n");
    // The file is written before the program is started, so it stays behind when the start fails.
    EXPECT_EQ(ReadBytes(File("TESTIP.TXT")), AddressFileBytes("0.0.0.0"));

    // The file left by the previous step has to go first, or the folder could not take its name. A
    // folder blocks the file even for root, whom permissions would not stop.
    std::filesystem::remove(File("TESTIP.TXT"));
    std::filesystem::create_directory(File("TESTIP.TXT"));
    ui.ClickButton(Page(), IDC_TEST_COMMAND);
    EXPECT_EQ(Lines().back(), u"测试结束:无法创建文件: " + WFile("TESTIP.TXT") + u".\r\n");
    EXPECT_EQ(testResults_, (std::vector<bool>{false, false, false}));
}

}  // namespace
}  // namespace app_testing
