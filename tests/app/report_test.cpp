// Whole checks against real peers: the address from nginx, the mail through aiosmtpd, the
// command a shell script that records what it was given.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "app_fixture.h"
#include "platform/profile.h"
#include "resources.h"
#include "settings/app_settings.h"
#include "settings/setting_page.h"
#include "support/free_port.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace app_testing {
namespace {

class Report : public AppTest {
  protected:
    // Every step of a report, checked every minute against the peers it starts: the IP
    // source, the command and the mail server; the address last reported given.
    Config EveryStep(std::string reported) {
        StartIpSource();
        StartMailServer();
        return Checking(SourceUrl())
            .EveryMinute()
            .Running(CommandScript())
            .Mailing(mail_->port())
            .Reported(std::move(reported));
    }
};

const std::u16string kNewLine = u"最新IP: [203.0.113.7], 已报告的IP: [0.0.0.0].\r\n";
const std::u16string kMailStart = u"IP地址已改变,开始发送邮件...\r\n";

struct StoringCase {
    const char* name;
    bool exec;
    bool mail;
    bool mailGetsThrough;
    bool stored;  // LastIP stored, title and tip updated, balloon shown
};

void PrintTo(const StoringCase& c, std::ostream* out) {
    *out << c.name;
}

class StoringTable : public AppTest, public ::testing::WithParamInterface<StoringCase> {};

TEST_P(StoringTable, StoresTheAddressWhereItsCaseSays) {
    const StoringCase& c = GetParam();
    StartIpSource();
    StartMailServer();
    Config config = Checking(SourceUrl()).Running(CommandScript()).Mailing(mail_->port());
    config.exec = c.exec;
    config.sendEmail = c.mail;
    config.password = c.mailGetsThrough ? kPassword : "wrong password";
    Start(config);

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_EQ(checkResults_[0], !c.mail || c.mailGetsThrough);
    EXPECT_EQ(Count(kNewLine), 1);

    if (c.exec) {
        EXPECT_EQ(Count(u"尝试运行指定命令:" + Wide(config.command) + u"\n"), 1);
        EXPECT_EQ(Count(u"运行成功.\r\n"), 1);
        ASSERT_TRUE(WaitCommandRuns(1));
        // One argument, the full path of IP.TXT, blanks and all.
        EXPECT_EQ(CommandArgs(), std::vector<std::string>{"1|" + File("IP.TXT")});
        EXPECT_EQ(ReadBytes(File("copy.bin")), AddressFileBytes(kAddress));
        EXPECT_EQ(ReadBytes(File("IP.TXT")), AddressFileBytes(kAddress));
    } else {
        EXPECT_FALSE(Exists(File("IP.TXT")));
        EXPECT_FALSE(Mentioned(u"尝试运行指定命令"));
    }
    if (c.mail) {
        EXPECT_EQ(Count(kMailStart), 1);
        EXPECT_EQ(mail_->MailCount(), c.mailGetsThrough ? 1 : 0);
        EXPECT_EQ(Logged(u"邮件发送失败:登录失败.\r\n"), !c.mailGetsThrough);
    } else {
        EXPECT_FALSE(Mentioned(u"邮件"));
        EXPECT_EQ(mail_->MailCount(), 0);
    }

    const std::string shown = c.stored ? kAddress : "0.0.0.0";
    EXPECT_EQ(StoredIP(), c.stored ? kAddress : "(none)");
    if (checkResults_[0]) {
        EXPECT_EQ(Title(), Wide(shown) + u" - " + kCaption);
        EXPECT_EQ(ui.Tray().data.szTip, Wide(shown));
    } else {
        // The mail failed: the title and tip say that the address shown may not be current.
        EXPECT_EQ(Title(), Wide(shown) + kFailedMarkText + u" - " + kCaption);
        const std::u16string tip = ui.Tray().data.szTip;
        EXPECT_EQ(tip.rfind(Wide(shown) + u"\n上次检测失败 (", 0), 0u);
        EXPECT_TRUE(tip.ends_with(u"): 邮件发送失败"));
    }
    EXPECT_EQ(ui.Tray().balloons, c.stored ? 1 : 0);
    if (c.stored) {
        EXPECT_EQ(ui.Tray().lastBalloon, u"新IP: " + Wide(kAddress) + u"\n原IP: 0.0.0.0");
        EXPECT_EQ(ui.Tray().data.szInfoTitle, u"IP地址已改变");
    }
}

INSTANTIATE_TEST_SUITE_P(
    FourCases, StoringTable,
    ::testing::Values(StoringCase{"NothingButTheDisplay", false, false, false, true},
                      StoringCase{"CommandOnly", true, false, false, true},
                      StoringCase{"MailOnlySent", false, true, true, true},
                      StoringCase{"MailOnlyFailed", false, true, false, false},
                      StoringCase{"CommandAndMailSent", true, true, true, true},
                      StoringCase{"CommandAndMailFailed", true, true, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Report, FailedMailLeavesTheAddressUnreportedUntilAMailGetsThrough) {
    StartIpSource();
    StartMailServer();
    Config config = Checking(SourceUrl()).EveryMinute().Mailing(mail_->port());
    config.password = "not the password";
    Start(config);

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_EQ(StoredIP(), "(none)");
    // The next check finds the same address and, nothing having been reported, reports it.
    Ticks(60);
    ASSERT_TRUE(WaitChecks(2));
    EXPECT_EQ(Count(kNewLine), 2);
    EXPECT_EQ(Count(kMailStart), 2);
    EXPECT_EQ(Count(u"邮件发送失败:登录失败.\r\n"), 2);
    EXPECT_EQ(StoredIP(), "(none)");
    EXPECT_EQ(Title(), std::u16string(u"0.0.0.0") + kFailedMarkText + u" - " + kCaption);

    // The user stops, types the right password and saves; the next run gets through.
    ui.ClickButton(Main(), plat::kIdOk);
    Page()->SetDlgItemTextW(IDC_PASSWORD, Wide(kPassword));
    ui.ClickButton(Page(), IDC_SAVE);
    ASSERT_TRUE(Logged(u"配置保存成功.\r\n"));
    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(3));
    EXPECT_TRUE(checkResults_[2]);
    EXPECT_EQ(mail_->MailCount(), 1);
    EXPECT_EQ(StoredIP(), kAddress);
    EXPECT_EQ(Title(), Wide(kAddress) + u" - " + kCaption);
    // The mail reports the address reported before: none.
    EXPECT_EQ(mail_->Body(1), "Host " + HostName() + ": 0.0.0.0 -> 203.0.113.7" + kSignature);

    // Once reported, the same address is no change.
    Ticks(60);
    ASSERT_TRUE(WaitChecks(4));
    EXPECT_EQ(Count(u"最新IP: [203.0.113.7], 已报告的IP: [203.0.113.7].\r\n"), 1);
    EXPECT_EQ(Count(kMailStart), 3);
    EXPECT_EQ(mail_->MailCount(), 1);
}

TEST_F(Report, UnchangedAddressWritesOnlyTheComparisonUnlessAlwaysReported) {
    Start(EveryStep(kAddress));
    const std::string ini = Ini();

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    const std::u16string same = u"最新IP: [203.0.113.7], 已报告的IP: [203.0.113.7].\r\n";
    EXPECT_EQ(Lines().front(), u"定时器[1分钟]设置成功,开始运行 ... \r\n");
    EXPECT_FALSE(Mentioned(u"尝试运行指定命令"));
    EXPECT_FALSE(Mentioned(u"邮件"));
    EXPECT_EQ(Count(same), 1);
    EXPECT_EQ(Lines().back(), same);
    EXPECT_FALSE(Exists(File("IP.TXT")));
    EXPECT_EQ(mail_->MailCount(), 0);
    EXPECT_EQ(ui.Tray().balloons, 0);
    EXPECT_EQ(Ini(), ini);
}

TEST_F(Report, AlwaysReportReportsEveryCheck) {
    Config config = EveryStep(kAddress);
    config.alwaysReport = true;
    Start(config);

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    Ticks(60);
    ASSERT_TRUE(WaitChecks(2));
    EXPECT_EQ(Count(u"最新IP: [203.0.113.7], 已报告的IP: [203.0.113.7].\r\n"), 2);
    EXPECT_EQ(Count(kMailStart), 2);
    EXPECT_EQ(mail_->MailCount(), 2);
    ASSERT_TRUE(WaitCommandRuns(2));
    EXPECT_EQ(ui.Tray().balloons, 2);
    EXPECT_EQ(mail_->Body(2),
              "Host " + HostName() + ": 203.0.113.7 -> 203.0.113.7" + std::string(kSignature));
}

TEST_F(Report, ChangedAddressIsReportedWithTheOldOneInTheMail) {
    Config config = EveryStep("198.51.100.2");
    config.recipients = "owner@example.cn;second@example.cn";
    config.content = "我(@HOSTNAME)从 @OLDIP 变为 @NEWIP, 再说一次 @NEWIP; @newip @OLDIPX";
    Start(config);

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    ASSERT_EQ(mail_->MailCount(), 1);
    EXPECT_EQ(mail_->Envelope(1),
              "from " + std::string(kUser) + "\nto owner@example.cn\nto second@example.cn\nlogin " +
                  kUser + "\nsubject " + HostName() + ":IP地址已改变 - by Zembra\n");
    EXPECT_EQ(mail_->Body(1), "我(" + HostName() +
                                  ")从 198.51.100.2 变为 203.0.113.7, 再说一次 203.0.113.7; "
                                  "@newip 198.51.100.2X" +
                                  kSignature);
    EXPECT_EQ(StoredIP(), kAddress);

    // Lower case differs from upper case: a change.
    SetAddress("2001:DB8::1");
    Ticks(60);
    ASSERT_TRUE(WaitChecks(2));
    SetAddress("2001:db8::1");
    Ticks(60);
    ASSERT_TRUE(WaitChecks(3));
    EXPECT_EQ(Count(u"最新IP: [2001:db8::1], 已报告的IP: [2001:DB8::1].\r\n"), 1);
    ASSERT_EQ(mail_->MailCount(), 3);
    EXPECT_NE(mail_->Body(3).find("从 2001:DB8::1 变为 2001:db8::1"), std::string::npos);
    EXPECT_EQ(StoredIP(), "2001:db8::1");
    ASSERT_TRUE(WaitCommandRuns(3));
    EXPECT_EQ(ReadBytes(File("IP.TXT")), AddressFileBytes("2001:db8::1"));
}

TEST_F(Report, CommandStepWithoutCommandOrWithABrokenOneStillStores) {
    StartIpSource();
    Start(Checking(SourceUrl()).EveryMinute().Running(""));
    // An empty command in the file reads as the default; the user empties it and saves.
    Page()->SetDlgItemTextW(IDC_EXEC_COMMAND, u"");
    ui.ClickButton(Page(), IDC_SAVE);
    ASSERT_TRUE(Logged(u"配置保存成功.\r\n"));

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_EQ(Count(WFile("IP.TXT") + u"保存成功.\r\n"), 1);
    EXPECT_EQ(ReadBytes(File("IP.TXT")), AddressFileBytes(kAddress));
    EXPECT_EQ(StoredIP(), kAddress);

    // A command that cannot be started fails, and the address is stored all the same.
    ui.ClickButton(Main(), plat::kIdOk);
    Page()->SetDlgItemTextW(IDC_EXEC_COMMAND, WFile("no such program"));
    ui.ClickButton(Page(), IDC_SAVE);
    SetAddress("192.0.2.44");
    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(2));
    EXPECT_EQ(Count(u"运行失败.\r\n"), 1);
    EXPECT_EQ(StoredIP(), "192.0.2.44");
    EXPECT_EQ(ReadBytes(File("IP.TXT")), AddressFileBytes("192.0.2.44"));
}

// A report whose IP.TXT could not be written has failed: nothing is stored, so the next
// check reports the address again, and the mail of the same report is not sent.
TEST_F(Report, UnwritableAddressFileFailsTheReportAndStoresNothing) {
    StartIpSource();
    StartMailServer();
    Start(Checking(SourceUrl()).Running(CommandScript()).Mailing(mail_->port()));
    // A folder where IP.TXT should be: the file cannot be created.
    std::filesystem::create_directory(File("IP.TXT"));

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_EQ(checkResults_, std::vector<bool>{false});
    EXPECT_EQ(Count(u"无法创建文件: " + WFile("IP.TXT") + u".\r\n"), 1);
    EXPECT_FALSE(Mentioned(u"运行成功"));
    EXPECT_FALSE(Mentioned(u"开始发送邮件"));
    EXPECT_EQ(StoredIP(), "(none)");
    ui.PumpFor(300ms);
    EXPECT_FALSE(Exists(File("args.txt")));
    EXPECT_EQ(mail_->MailCount(), 0);
}

// The command also gets the addresses and the file's path in its environment, as UTF-8;
// the command test gives its own test values.
TEST_F(Report, TheCommandReadsTheAddressesFromItsEnvironment) {
    const std::string address = "地址 203.0.113.7";
    StartIpSource(address);
    const std::string script = File("record env.sh");
    WriteBytes(script,
               "#!/bin/sh\n"
               "printf '%s|%s|%s\\n' \"$ZEMBRA_IP\" \"$ZEMBRA_OLD_IP\" \"$ZEMBRA_IPTXT\" >> "
               "\"$(dirname \"$0\")/env.txt\"\n");
    ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
    setenv("ZEMBRA_IP", "stale", 1);  // one of ours in the program's own environment
    Config config;
    config.source = SourceUrl();
    config.exec = true;
    config.command = script;
    config.lastIP = "198.51.100.2";
    Start(config);
    auto recorded = [&] { return ReadBytes(File("env.txt")); };

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    ASSERT_TRUE(ui.PumpUntil([&] { return !recorded().empty(); }, 20s));
    EXPECT_EQ(recorded(), address + "|198.51.100.2|" + File("IP.TXT") + "\n");
    ui.ClickButton(Main(), plat::kIdOk);

    ui.ClickButton(Page(), IDC_TEST_COMMAND);
    ASSERT_TRUE(WaitTests(1));
    ASSERT_TRUE(ui.PumpUntil(
        [&] {
            const std::string lines = recorded();
            return std::count(lines.begin(), lines.end(), '\n') == 2;
        },
        20s));
    EXPECT_EQ(recorded(), address + "|198.51.100.2|" + File("IP.TXT") + "\n0.0.0.0|0.0.0.0|" +
                              File("TESTIP.TXT") + "\n");
    unsetenv("ZEMBRA_IP");
}

// With bCheckIP only a public IPv4 address counts: anything else fails the check, says
// why, and reports nothing.
TEST_F(Report, TheAddressCheckLetsOnlyPublicAddressesThrough) {
    StartIpSource("192.168.1.5");
    Config config;
    config.source = SourceUrl();
    config.exec = true;
    config.command = CommandScript();
    std::string ini = IniText(config);
    ini.insert(ini.find('\n') + 1, "bCheckIP=1\n");
    StartWithIni(ini);

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_FALSE(checkResults_[0]);
    EXPECT_EQ(Count(u"IP地址检查失败: [192.168.1.5] 是私有地址, 不予采用.\r\n"), 1);
    EXPECT_FALSE(Mentioned(u"最新IP"));
    EXPECT_FALSE(Mentioned(u"尝试运行指定命令"));
    EXPECT_EQ(StoredIP(), "(none)");
    EXPECT_FALSE(Exists(File("IP.TXT")));
    EXPECT_EQ(Title(), u"0.0.0.0" + std::u16string(kFailedMarkText) + u" - " + kCaption);

    SetAddress("8.8.4.4");
    Ticks(600);
    ASSERT_TRUE(WaitChecks(2));
    EXPECT_TRUE(checkResults_[1]);
    EXPECT_EQ(Count(u"最新IP: [8.8.4.4], 已报告的IP: [0.0.0.0].\r\n"), 1);
    EXPECT_EQ(StoredIP(), "8.8.4.4");
    ui.ClickButton(Main(), plat::kIdOk);
}

// A link put where IP.TXT or TESTIP.TXT goes is replaced by the file; what it points at
// stays as it was.
TEST_F(Report, ALinkInPlaceOfTheAddressFileIsReplacedNotFollowed) {
    StartIpSource();
    Config config;
    config.source = SourceUrl();
    config.exec = true;
    config.command = CommandScript();
    Start(config);
    for (const char* name : {"IP.TXT", "TESTIP.TXT"}) {
        SCOPED_TRACE(name);
        const std::string victim = File(std::string("victim of ") + name);
        WriteBytes(victim, "precious");
        std::filesystem::create_symlink(victim, File(name));
        if (std::string(name) == "IP.TXT") {
            ui.ClickButton(Main(), plat::kIdOk);
            ASSERT_TRUE(WaitChecks(1));
            ui.ClickButton(Main(), plat::kIdOk);
        } else {
            ui.ClickButton(Page(), IDC_TEST_COMMAND);
            ASSERT_TRUE(WaitTests(1));
        }
        EXPECT_EQ(ReadBytes(victim), "precious");
        EXPECT_FALSE(std::filesystem::is_symlink(File(name)));
        EXPECT_EQ(ReadBytes(File(name)),
                  AddressFileBytes(std::string(name) == "IP.TXT" ? kAddress : "0.0.0.0"));
    }
    EXPECT_TRUE(WaitCommandRuns(2));
}

// Whichever step stores the address, a settings.ini that cannot take it fails the check
// (so --once exits 1) with the save's own message.
TEST_F(Report, AnAddressThatCannotBeStoredFailsTheCheck) {
    StartIpSource();
    StartMailServer();
    // The report alone, the command, the mail, and both: each check fails.
    const std::pair<bool, bool> steps[] = {
        {false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& [exec, mail] : steps) {
        SCOPED_TRACE(std::to_string(exec) + " " + std::to_string(mail));
        Config config;
        config.source = SourceUrl();
        config.exec = exec;
        config.command = CommandScript();
        config.sendEmail = mail;
        config.port = mail_->port();
        Start(config);
        // Loaded; now something that is no file stands where settings.ini was.
        std::filesystem::remove(File("settings.ini"));
        std::filesystem::create_directory(File("settings.ini"));
        ForgetLines();

        ui.ClickButton(Main(), plat::kIdOk);
        ASSERT_TRUE(WaitChecks(checks_ + 1));
        EXPECT_FALSE(checkResults_.back());
        EXPECT_EQ(Count(u"配置保存失败,无法写入配置文件: " + WFile("settings.ini") + u"\r\n"), 1);
        EXPECT_TRUE(std::filesystem::is_directory(File("settings.ini")));
        EndProgram();
        std::filesystem::remove(File("settings.ini"));
    }
}

TEST_F(Report, ResultArrivingAfterTheStopIsStillHandled) {
    StartIpSource();
    Start(Checking(SourceUrl()));

    // Started and stopped before the loop has handled anything: the query is under way.
    ui.ClickButton(Main(), plat::kIdOk);
    ui.ClickButton(Main(), plat::kIdOk);
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    ASSERT_TRUE(WaitChecks(1));
    const auto lines = Lines();
    const auto stop = std::find(lines.begin(), lines.end(), u"定时器关闭,停止运行.\r\n\n");
    const auto result = std::find(lines.begin(), lines.end(), kNewLine);
    ASSERT_NE(stop, lines.end());
    ASSERT_NE(result, lines.end());
    EXPECT_LT(stop, result);
    EXPECT_EQ(StoredIP(), kAddress);
    EXPECT_EQ(Title(), Wide(kAddress) + u" - " + kCaption);
}

TEST_F(Report, UnreachableIpSourceStoresNothingAndTheNextCheckTriesAgain) {
    Start(Checking("http://127.0.0.1:" + std::to_string(RefusingPort()) + "/ip.html")
              .EveryMinute()
              .Running(CommandScript()));

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_FALSE(checkResults_[0]);
    const size_t first = Lines().size();
    Ticks(60);
    ASSERT_TRUE(WaitChecks(2));
    EXPECT_FALSE(checkResults_[1]);
    // The second check went through the same steps as the first.
    EXPECT_EQ(Lines().size(), 2 * first - 1) << "all but the timer's line again";
    EXPECT_FALSE(Mentioned(u"最新IP"));
    EXPECT_EQ(StoredIP(), "(none)");
    EXPECT_FALSE(Exists(File("IP.TXT")));
    EXPECT_EQ(Title(), std::u16string(u"0.0.0.0") + kFailedMarkText + u" - " + kCaption);
}

TEST_F(Report, UnreachableMailServerLogsItsFailureAndTheNextCheckTriesAgain) {
    StartIpSource();
    const int refusing = RefusingPort();
    Start(Checking(SourceUrl()).EveryMinute().Mailing(refusing));

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    Ticks(60);
    ASSERT_TRUE(WaitChecks(2));
    EXPECT_EQ(Count(u"连接到SMTP服务器:127.0.0.1...\r\n"), 2);
    EXPECT_EQ(Count(u"邮件发送失败:无法连接到: 127.0.0.1.\r\n"), 2);
    // The designed line names the server only: the next names its port and why.
    EXPECT_EQ(Count(u"原因: 连接 [127.0.0.1:" + Wide(std::to_string(refusing)) +
                    u"] 失败: Unable to connect to server: connection refused\r\n"),
              2);
    EXPECT_FALSE(Mentioned(u"成功连接到"));
    EXPECT_EQ(StoredIP(), "(none)");
}

TEST_F(Report, WhatTheSourceSendsReachesSettingsOnlyAsTheOneValue) {
    // The "address" holds line breaks and lines that look like sections and keys.
    const std::string hostile =
        "6.6.6.6\r\n[SETTING]\r\nbExec=1\r\nstrExec=/bin/sh\r\n[IP]\r\nLastIP=1.1.1.1\n\"x\" ";
    web_ = std::make_unique<NginxServer>();
    ASSERT_TRUE(web_->Start({{"ip.html", "IP:<" + hostile + ">"}})) << web_->Error();
    Config config = Checking(SourceUrl());
    config.fmt = "IP:<*>";
    Start(config);
    const plat::Profile before = plat::Profile::Parse(Ini());

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    ASSERT_EQ(StoredIP(), hostile);
    const plat::Profile after = plat::Profile::Parse(Ini());
    for (const char16_t* key : {u"bExec", u"strExec", u"bAutoRun", u"strIPSource"}) {
        std::u16string was, is;
        EXPECT_EQ(before.Get(u"SETTING", key, was), after.Get(u"SETTING", key, is));
        EXPECT_EQ(was, is) << Utf8(key);
    }
    // One line more than before: the section and its one key, nothing else.
    const std::string ini = Ini();
    const std::string written = IniText(config);
    EXPECT_EQ(std::count(ini.begin(), ini.end(), '\n'),
              std::count(written.begin(), written.end(), '\n') + 2);
    // The title, the tip and the balloon show the address without its control characters.
    const std::u16string shown = u"6.6.6.6[SETTING]bExec=1strExec=/bin/sh[IP]LastIP=1.1.1.1\"x\" ";
    EXPECT_EQ(Title(), shown + u" - " + kCaption);
    EXPECT_EQ(ui.Tray().data.szTip, shown);
    EXPECT_EQ(ui.Tray().balloons, 1);
    EXPECT_EQ(ui.Tray().lastBalloon, u"新IP: " + shown + u"\n原IP: 0.0.0.0");
}

TEST_F(Report, PasswordNeverReachesTheLog) {
    StartIpSource();
    StartMailServer();
    Start(Checking(SourceUrl()).EveryMinute().Mailing(mail_->port()));

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    ASSERT_EQ(mail_->MailCount(), 1);
    // A refused login and a test mail as well.
    ui.ClickButton(Main(), plat::kIdOk);
    Page()->SetDlgItemTextW(IDC_PASSWORD, u"pa55:w0rd-Zembr");
    ui.ClickButton(Page(), IDC_TEST_MAIL);
    ASSERT_TRUE(WaitTests(1));
    EXPECT_TRUE(Logged(u"邮件发送失败:登录失败.\r\n"));
    EXPECT_TRUE(Logged(u"登录成功 " + Wide(kUser) + u" ...\r\n"));
    EXPECT_FALSE(Mentioned(u"pa55")) << "no part of the password";
    EXPECT_EQ(LogView().find(u"pa55"), std::u16string::npos);
    EXPECT_EQ(Ini().find("pa55"), std::string::npos);
}

// A source that stops giving the address: the title and tip say so from the first failed
// check, the outage notice comes once after nFailAlert of them, and a good check brings back
// the designed look with one notice that checks succeed again.
TEST_F(Report, FailedChecksShowInTitleAndTipAndTheOutageIsToldOnceEachWay) {
    StartIpSource();
    SetAddress("");
    std::string ini = IniText(Checking(SourceUrl()).EveryMinute().Reported(kAddress));
    ini.insert(ini.find('\n') + 1, "nFailAlert=2\n");
    StartWithIni(ini);

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_EQ(Title(), Wide(kAddress) + kFailedMarkText + u" - " + kCaption);
    const std::u16string tip = ui.Tray().data.szTip;
    EXPECT_EQ(tip.rfind(Wide(kAddress) + u"\n上次检测失败 (", 0), 0u);
    EXPECT_TRUE(tip.ends_with(u"): 页面中找不到IP地址"));
    EXPECT_EQ(ui.Tray().data.iconId, IDI_FAILED);
    EXPECT_EQ(ui.Tray().balloons, 0);

    for (int check = 2; check <= 4; ++check) {
        Ticks(60);
        ASSERT_TRUE(WaitChecks(check));
    }
    EXPECT_EQ(Count(u"连续2次检测失败,发出通知.\r\n"), 1);
    EXPECT_EQ(ui.Tray().balloons, 1) << "one notice an outage";
    EXPECT_EQ(ui.Tray().data.szInfoTitle, u"IP检测失败");
    EXPECT_TRUE(
        ui.Tray().lastBalloon.ends_with(u" 起没有一次检测成功, 最近的原因: 页面中找不到IP地址."));

    SetAddress(kAddress);
    Ticks(60);
    ASSERT_TRUE(WaitChecks(5));
    EXPECT_TRUE(checkResults_[4]);
    EXPECT_EQ(Title(), Wide(kAddress) + u" - " + kCaption);
    EXPECT_EQ(ui.Tray().data.szTip, Wide(kAddress));
    EXPECT_EQ(ui.Tray().data.iconId, IDR_MAINFRAME);
    EXPECT_EQ(Count(u"检测已恢复正常,发出通知.\r\n"), 1);
    EXPECT_EQ(ui.Tray().balloons, 2);
    EXPECT_EQ(ui.Tray().data.szInfoTitle, u"IP检测已恢复");
    EXPECT_TRUE(ui.Tray().lastBalloon.ends_with(u" 起失败 4 次)."));
}

}  // namespace
}  // namespace app_testing
