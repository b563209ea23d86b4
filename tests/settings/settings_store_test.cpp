/*
 * Checks how settings travel from settings.ini to the page and back, using a scratch folder and a
 * headless window. A load fills the page's controls and an AppSettings; a test then types or
 * clicks in the page, saves, and compares the result, the log lines and the bytes of the file. A
 * refused save leaves both the file and the AppSettings as they were. Two things travel apart from
 * the page's keys: WriteLastIP stores the last address, and the run-at-boot choice lives in the
 * autostart entry. The log is one list for the whole process, which the fixture clears before each
 * test.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "settings/password.h"
#include "settings/run_at_boot.h"
#include "settings/settings_store.h"
#include "settings_fixture.h"

namespace {

using namespace testing_support;
using support::RunInChild;

// Joins the fixture's page and profile with an AppSettings that plays the part of the program's
// own copy. The members are public because lambdas in a test's table reach them through a
// SettingsStore&, which a test's derived class could not do with protected ones.
class SettingsStore : public SettingsFixture {
  public:
    bool Load() { return LoadSettings(page, settings, profile); }
    // Passing true for running saves as if the check cycle were under way, which is refused.
    bool Save(bool running = false) { return SaveSettings(page, settings, profile, running); }

    AppSettings settings;
};

// Compares field by field, so a field of AppSettings takes part only when it is named here.
bool SameSettings(const AppSettings& a, const AppSettings& b) {
    return a.bRunAtBoot == b.bRunAtBoot && a.bAutoRun == b.bAutoRun &&
           a.bAlwaysReport == b.bAlwaysReport && a.bPop == b.bPop &&
           a.strIPSource == b.strIPSource && a.strFmt == b.strFmt && a.nMinute == b.nMinute &&
           a.bSendEmail == b.bSendEmail && a.strSmtp == b.strSmtp && a.Port == b.Port &&
           a.strUserName == b.strUserName && a.strPwd == b.strPwd &&
           a.strRecvName == b.strRecvName && a.strContent == b.strContent &&
           a.strSubject == b.strSubject && a.bExec == b.bExec && a.strExec == b.strExec &&
           a.LastIP == b.LastIP;
}

TEST_F(SettingsStore, WithoutAFileEverySettingHasItsDefault) {
    // A missing file is no failure: the load succeeds, fills in the defaults and, as the end of
    // the test checks, logs nothing.
    ASSERT_TRUE(Load());
    EXPECT_EQ(settings.strIPSource, kDefaultIPSource);
    EXPECT_EQ(std::u16string(kDefaultIPSource).rfind(u"http://", 0), 0u);
    EXPECT_NE(std::u16string(kDefaultIPSource).find(u"/ip2city.asp"), std::u16string::npos);
    EXPECT_EQ(settings.nMinute, 10);
    EXPECT_EQ(settings.Port, 25);
    EXPECT_TRUE(settings.bPop);
    EXPECT_FALSE(settings.bAutoRun || settings.bAlwaysReport || settings.bSendEmail ||
                 settings.bExec || settings.bRunAtBoot);
    EXPECT_EQ(settings.strExec, u"xdg-open");
    EXPECT_EQ(settings.LastIP, u"0.0.0.0");
    EXPECT_EQ(settings.strPwd, u"");
    // The page shows them.
    EXPECT_EQ(Shown(IDC_MINUTE), u"10");
    EXPECT_EQ(Shown(IDC_PORT), u"25");
    EXPECT_EQ(Shown(IDC_IP_FORMAT), u"您的IP地址是：[*]");
    EXPECT_EQ(Shown(IDC_SUBJECT), u"@HOSTNAME:IP地址已改变 - by Zembra");
    EXPECT_EQ(Shown(IDC_CONTENT), u"Hey, 我(@HOSTNAME)的IP地址已经从 @OLDIP 变为 @NEWIP.");
    EXPECT_EQ(Shown(IDC_EXEC_COMMAND), u"xdg-open");
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_POP), 1);
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_RUN_AT_BOOT), 0);
    EXPECT_FALSE(std::filesystem::exists(File())) << "loading writes nothing";
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(SettingsStore, ValuesLoadAsStoredAndTheAutostartEntryDecidesBRunAtBoot) {
    // The lines end in CR LF, and the comparison of bytes at the end would notice a load that
    // rewrote them. The password is stored in its enciphered form, as a save would leave it.
    const std::string before =
        "[SETTING]\r\nnMinute=7\r\nbAutoRun=5\r\nbPop=0\r\nbRunAtBoot=1\r\n"
        "[EMAIL]\r\nPort=65535\r\nstrPwd=" +
        Utf8(EncryptPassword(u"mail pw")) + "\r\n[IP]\r\nLastIP=1.2.3.4\r\n";
    WriteBytes(File(), before);
    ASSERT_TRUE(Load());
    EXPECT_EQ(settings.nMinute, 7);
    EXPECT_EQ(settings.Port, 65535);
    // The file says 5, and the flag loads as on without a log line. Setting a flag by name is
    // stricter and takes only 0 or 1.
    EXPECT_TRUE(settings.bAutoRun);
    EXPECT_FALSE(settings.bPop);
    EXPECT_FALSE(settings.bRunAtBoot) << "the autostart entry decides, not the file";
    EXPECT_EQ(settings.strPwd, u"mail pw");
    EXPECT_EQ(settings.LastIP, u"1.2.3.4");
    EXPECT_EQ(Shown(IDC_MINUTE), u"7");
    EXPECT_EQ(Shown(IDC_PORT), u"65535");
    EXPECT_EQ(Shown(IDC_PASSWORD), u"mail pw");
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_AUTO_RUN), 1);
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(ReadBytes(File()), before);
}

// A value the page would refuse, written by hand, is logged with the page's refusal when
// the file is loaded, and its default is used; the file keeps what it held.
TEST_F(SettingsStore, ValuesThePageRefusesAreLoggedAtLoadAndTheirDefaultsUsed) {
    const std::u16string minuteRange = u"请输入一个介于 1 和 1000000 之间的整数.";
    const std::u16string portRange = u"请输入一个介于 1 和 65535 之间的整数.";
    const std::string longSource = "http://" + std::string(506, 'a');  // 513 characters
    // The logged line names the setting, the value found, the page's refusal and the default. A
    // long value is cut to its first 64 characters and "...", and for the password both the value
    // and the default appear as stars.
    struct Case {
        std::string line;  // in [SETTING], or [EMAIL] when it begins with "E:"
        std::u16string logged;
    } const cases[] = {
        {"nMinute=0", u"SETTING.nMinute 的值 \"0\" 无效: " + minuteRange + u" 已改用默认值 \"10\""},
        {"nMinute=-7",
         u"SETTING.nMinute 的值 \"-7\" 无效: " + minuteRange + u" 已改用默认值 \"10\""},
        {"nMinute=1000001",
         u"SETTING.nMinute 的值 \"1000001\" 无效: " + minuteRange + u" 已改用默认值 \"10\""},
        {"nMinute=abc", u"SETTING.nMinute 的值 \"abc\" 无效: 请输入一个整数. 已改用默认值 \"10\""},
        {"nMinute=5x", u"SETTING.nMinute 的值 \"5x\" 无效: 请输入一个整数. 已改用默认值 \"10\""},
        {"nMinute=", u"SETTING.nMinute 的值 \"\" 无效: 请输入一个整数. 已改用默认值 \"10\""},
        {"nMinute=99999999999",
         u"SETTING.nMinute 的值 \"99999999999\" 无效: 请输入一个整数. 已改用默认值 \"10\""},
        {"E:Port=0", u"EMAIL.Port 的值 \"0\" 无效: " + portRange + u" 已改用默认值 \"25\""},
        {"E:Port=65536", u"EMAIL.Port 的值 \"65536\" 无效: " + portRange + u" 已改用默认值 \"25\""},
        {"strIPSource=" + longSource,
         u"SETTING.strIPSource 的值 \"" + Wide(longSource.substr(0, 64)) +
             u"...\" 无效: 请输入不超过 512 个字符. 已改用默认值 \"" + kDefaultIPSource + u"\""},
        {"E:strSubject=" + std::string(501, 's'),
         u"EMAIL.strSubject 的值 \"" + std::u16string(64, u's') +
             u"...\" 无效: 请输入不超过 500 个字符. 已改用默认值 \"@HOSTNAME:IP地址已改变 - by "
             u"Zembra\""},
        {"E:strPwd=" + Utf8(EncryptPassword(std::u16string(257, u'p'))),
         u"EMAIL.strPwd 的值 \"******\" 无效: 请输入不超过 256 个字符. 已改用默认值 \"******\""},
    };
    for (const Case& c : cases) {
        const bool email = c.line.rfind("E:", 0) == 0;
        // The bad line comes first and a good bPop=0 after it in the same section, to show that
        // reading goes on past a refused value.
        const std::string before = std::string(email ? "[EMAIL]\n" : "[SETTING]\n") +
                                   (email ? c.line.substr(2) : c.line) + "\nbPop=0\n";
        WriteBytes(File(), before);
        // Starting again from the defaults keeps a value of the case before from passing for this
        // one's result.
        settings = AppSettings();
        LogLines().clear();
        ASSERT_TRUE(Load());
        // Comparing the whole list also shows that a bad value is logged exactly once.
        EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"配置读取失败," + c.logged + u".\r\n"})
            << c.line;
        const AppSettings defaults;
        EXPECT_EQ(settings.nMinute, 10) << c.line;
        EXPECT_EQ(settings.Port, 25) << c.line;
        EXPECT_EQ(settings.strIPSource, defaults.strIPSource) << c.line;
        EXPECT_EQ(settings.strSubject, defaults.strSubject) << c.line;
        EXPECT_EQ(settings.strPwd, u"") << c.line;
        // bPop belongs to [SETTING]. In a SETTING case the line bPop=0 turns it off; in an EMAIL
        // case the same line stands under [EMAIL], where it is not this setting, so the default of
        // on remains.
        EXPECT_EQ(settings.bPop, email) << c.line << ": the other keys read as usual";
        EXPECT_EQ(Shown(IDC_MINUTE), u"10") << c.line;
        EXPECT_EQ(ReadBytes(File()), before) << "the file is not rewritten";
    }
    // The limits themselves load silently.
    WriteBytes(File(), "[SETTING]\nnMinute= 1000000 \n[EMAIL]\nPort=1\n");
    // The file just written holds the highest minute, with blanks around it, and the lowest port.
    // Both have to pass without a log line.
    LogLines().clear();
    ASSERT_TRUE(Load());
    EXPECT_TRUE(LogLines().empty());
    EXPECT_EQ(settings.nMinute, 1000000);
    EXPECT_EQ(settings.Port, 1);
}

// A file that is there but holds what is no setting is logged once, with what was found;
// what can be read of it is used.
TEST_F(SettingsStore, AFileThatIsNoSettingsFileIsLoggedOnceWithWhatWasFound) {
    std::string random;
    // The bytes look random but are the same in every run, so the expected text can quote them: i
    // = 0 gives 7 (07), i = 1 gives 158 (9E), and i = 2 gives 309 % 256 = 53 (35). As 151 is odd,
    // 256 steps visit every byte value once.
    for (int i = 0; i < 300; ++i) {
        random.push_back(static_cast<char>((i * 151 + 7) % 256));
    }
    // FF FE is the byte order mark of little-endian UTF-16. Each ASCII character then becomes its
    // own byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[SETTING]\r\nnMinute=7\r\n")) {
        utf16 += std::string(1, c) + '\0';
    }
    const std::string cut = utf16 + "n";  // half a character
    // Dropping the two bytes of the mark leaves the same text, but it is no longer taken for
    // UTF-16: the first line is reported as bytes, 5B 00 53 00 and so on, and nMinute keeps its
    // default of 10.
    std::string noBom = utf16.substr(2);
    // The log quotes at most 16 bytes of the line, with "..." when there are more: "hello" is
    // given in full as 68 65 6C 6C 6F. Where the cut-off text still held nMinute=7, that value is
    // used.
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string found;  // empty: nothing logged
        int minute;
    } const cases[] = {
        {"random bytes", random,
         u"第 1 行既不是节、键也不是注释 (07 9E 35 CC 63 FA 91 28 BF 56 ED 84 1B B2 49 E0 ...)",
         10},
        {"cut UTF-16", cut, u"UTF-16 文本在一个字符的中间被截断", 7},
        {"UTF-16 without its mark", noBom,
         u"第 1 行既不是节、键也不是注释 (5B 00 53 00 45 00 54 00 54 00 49 00 4E 00 47 00 ...)",
         10},
        {"whole UTF-16", utf16, u"", 7},
        {"a stray line", "[SETTING]\nnMinute=8\nhello\n",
         u"第 3 行既不是节、键也不是注释 (68 65 6C 6C 6F)", 8},
        {"empty", "", u"", 10},
    };
    for (const Case& c : cases) {
        WriteBytes(File(), c.bytes);
        settings = AppSettings();
        LogLines().clear();
        ASSERT_TRUE(Load());
        std::vector<std::u16string> expected;
        // With nothing to report, the expected list stays empty, so the comparison below demands
        // silence for the whole UTF-16 file and for the empty one.
        if (!c.found.empty()) {
            expected.push_back(u"配置读取失败,配置文件 " + profile.Path() +
                               u" 中有无法识别的内容: " + c.found + u", 其余的设置照常读取.\r\n");
        }
        EXPECT_EQ(LogLines(), expected) << c.name;
        EXPECT_EQ(settings.nMinute, c.minute) << c.name;
        EXPECT_EQ(ReadBytes(File()), c.bytes) << c.name << ": the file is not rewritten";
    }
}

TEST_F(SettingsStore, ASaveWritesTheFileAndItReadsBackAfterARestart) {
    ASSERT_TRUE(Load());
    // A click turns a check box over, and the load has just shown both of these as off, so they
    // are now on.
    ui.ClickButton(hwnd, IDC_SEND_EMAIL);
    ui.ClickButton(hwnd, IDC_AUTO_RUN);
    Type(IDC_MINUTE, u"30");
    Type(IDC_SMTP, u"smtp.example.org");
    Type(IDC_PORT, u"2525");
    Type(IDC_USER_NAME, u"me@example.org");
    Type(IDC_PASSWORD, u"秘密 pw");
    Type(IDC_RECV_NAME, u"a@example.org;b@example.org");
    // This text holds line breaks, quotes and blanks at the start of a line, which a plain
    // key=value line could not carry. The file has it on one line, between quotes, with each CR LF
    // written as \x0D\x0A and the inner quotes as they are.
    Type(IDC_CONTENT, u"第一行\r\n  @OLDIP -> @NEWIP  \r\n\"done\"");
    Type(IDC_SUBJECT, u"");
    ASSERT_TRUE(Save());
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"配置保存成功.\r\n"});
    // The whole file is compared, so the order of sections and keys counts, as does writing keys
    // that still have their defaults.
    const std::string expected =
        "[SETTING]\n"
        "bAutoRun=1\n"
        "bAlwaysReport=0\n"
        "bPop=1\n"
        "strIPSource=" +
        Utf8(kDefaultIPSource) +
        "\n"
        "strFmt=" +
        Utf8(u"您的IP地址是：[*]") +
        "\n"
        "nMinute=30\n"
        "bExec=0\n"
        "strExec=xdg-open\n"
        "bCheckIP=0\n"  // the address check, after the designed keys
        "[EMAIL]\n"
        "bSendEmail=1\n"
        "strSmtp=smtp.example.org\n"
        "Port=2525\n"
        "strUserName=me@example.org\n"
        "strPwd=" +
        Utf8(EncryptPassword(u"秘密 pw")) +
        "\n"
        "strRecvName=a@example.org;b@example.org\n"
        "strContent=\"" +
        Utf8(u"第一行") +
        "\\x0D\\x0A  @OLDIP -> @NEWIP  \\x0D\\x0A\"done\"\"\n"
        "strSubject=\n"
        "nSecurity=0\n";  // the connection's security, after the designed keys
    EXPECT_EQ(ReadBytes(File()), expected);
    EXPECT_EQ(ReadBytes(File()).find(Utf8(u"秘密")), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    // Only the owner may read or write the file, which holds the enciphered password.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A save also brings the AppSettings up to date, so the program goes on with the new values
    // without another load.
    EXPECT_EQ(settings.nMinute, 30);
    EXPECT_EQ(settings.strPwd, u"秘密 pw");
    EXPECT_EQ(settings.LastIP, u"0.0.0.0");

    ASSERT_TRUE(WriteLastIP(profile, u"203.0.113.9"));
    // The address goes into a section of its own at the end, and the bytes the save wrote stay
    // untouched.
    EXPECT_EQ(ReadBytes(File()), expected + "[IP]\nLastIP=203.0.113.9\n");

    // The next start.
    AppSettings again;
    // A second page and a fresh AppSettings play the next start; they share only the profile, and
    // so the file, with the first.
    CSettingPage next;
    ASSERT_TRUE(next.Create(nullptr));
    ASSERT_TRUE(LoadSettings(next, again, profile));
    // WriteLastIP was given the profile and not this AppSettings, which still holds 0.0.0.0. The
    // address is set by hand so that the comparison covers the other fields as well.
    settings.LastIP = u"203.0.113.9";
    EXPECT_TRUE(SameSettings(again, settings));
    EXPECT_EQ(next.GetSafeHwnd()->GetDlgItemTextW(IDC_PORT), u"2525");
    EXPECT_EQ(next.GetSafeHwnd()->GetDlgItemTextW(IDC_CONTENT), settings.strContent);
}

TEST_F(SettingsStore, RefusalsComeInTheirOrderAndChangeNothing) {
    // Mail on, with every field it needs; a case then empties the one it is about.
    static constexpr auto FillMail = [](SettingsStore& t) {
        // The click turns mail on only because the box is off: each case loads a file without
        // bSendEmail before its edit runs.
        t.ui.ClickButton(t.hwnd, IDC_SEND_EMAIL);
        t.Type(IDC_SMTP, u"s");
        t.Type(IDC_USER_NAME, u"u");
        t.Type(IDC_PASSWORD, u"p");
        t.Type(IDC_RECV_NAME, u"r");
    };
    struct Case {
        const char* name;
        std::function<void(SettingsStore&)> edit;
        const char16_t* logged;  // null: saved
    } cases[] = {
        {"empty source", [](SettingsStore& t) { t.Type(IDC_IP_SOURCE, u""); },
         u"配置保存失败,IP源或格式字符串不能为空.\r\n"},
        {"empty format before the missing star",
         [](SettingsStore& t) {
             t.Type(IDC_IP_FORMAT, u"");
             t.Type(IDC_IP_SOURCE, u"ftp://x/");
         },
         u"配置保存失败,IP源或格式字符串不能为空.\r\n"},
        {"no http", [](SettingsStore& t) { t.Type(IDC_IP_SOURCE, u"ftp://x/"); },
         u"配置保存失败,IP源要包含\"http://\" .\r\n"},
        {"https", [](SettingsStore& t) { t.Type(IDC_IP_SOURCE, u"HTTPS://X/"); }, nullptr},
        {"http in capitals", [](SettingsStore& t) { t.Type(IDC_IP_SOURCE, u"HTTP://X/"); },
         nullptr},
        {"http anywhere", [](SettingsStore& t) { t.Type(IDC_IP_SOURCE, u"see http://x"); },
         nullptr},
        {"no star", [](SettingsStore& t) { t.Type(IDC_IP_FORMAT, u"IP: []"); },
         u"配置保存失败,格式字符串中至少应该包含一个 \"*\" 字符.\r\n"},
        // No password: a server that takes mail without a login.
        {"mail without password",
         [](SettingsStore& t) {
             // The fields are filled before one is emptied, so that the emptied one alone decides
             // the outcome.
             FillMail(t);
             t.Type(IDC_PASSWORD, u"");
         },
         nullptr},
        {"mail without user name",
         [](SettingsStore& t) {
             FillMail(t);
             t.Type(IDC_USER_NAME, u"");
         },
         u"配置保存失败, email设置都是必填项.\r\n"},
        {"mail without body",
         [](SettingsStore& t) {
             FillMail(t);
             t.Type(IDC_CONTENT, u"");
         },
         u"配置保存失败, 邮件内容不能为空,可用 @OLDIP/@NEWIP 代表新旧IP地址,用 @HOSTNAME "
         u"代表主机名.\r\n"},
        {"mail complete, empty subject",
         [](SettingsStore& t) {
             FillMail(t);
             t.Type(IDC_SUBJECT, u"");
         },
         nullptr},
        {"no mail, empty mail fields and body", [](SettingsStore& t) { t.Type(IDC_CONTENT, u""); },
         nullptr},
    };
    const std::string before = "[SETTING]\nnMinute=7\n";
    for (const Case& c : cases) {
        WriteBytes(File(), before);
        settings = AppSettings();
        ASSERT_TRUE(Load());
        // The copy is taken after the load and before the edit, as the state that a refused save
        // has to leave alone.
        const AppSettings loaded = settings;
        LogLines().clear();
        c.edit(*this);
        bool saved = Save();
        EXPECT_EQ(saved, c.logged == nullptr) << c.name;
        // One line for each save, whether it is refused or not. This ends the test on failure
        // because the next line reads element 0.
        ASSERT_EQ(LogLines().size(), 1u) << c.name;
        EXPECT_EQ(LogLines()[0], c.logged ? c.logged : u"配置保存成功.\r\n") << c.name;
        // A refusal must leave no half-done save, neither in memory nor in the file.
        if (c.logged) {
            EXPECT_TRUE(SameSettings(settings, loaded)) << c.name;
            EXPECT_EQ(ReadBytes(File()), before) << c.name;
        }
        EXPECT_TRUE(ui.MessageBoxes().empty()) << c.name;
    }
}

TEST_F(SettingsStore, ASaveWhileTheCycleRunsIsRefusedWithoutReadingThePage) {
    ASSERT_TRUE(Load());
    // 0 is outside the range of 1 to 1000000, so a save that read the page would meet a value it
    // has to refuse. The log below has only the line about stopping first.
    Type(IDC_MINUTE, u"0");
    Type(IDC_SMTP, u"typed");
    EXPECT_FALSE(Save(true));
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"配置保存失败,先停止后再保存配置.\r\n"});
    EXPECT_TRUE(ui.MessageBoxes().empty());
    // page.values still holds what was loaded, so the text of the controls was not taken over.
    EXPECT_EQ(page.values.nMinute, 10);
    EXPECT_EQ(page.values.strSmtp, u"");
    EXPECT_EQ(Shown(IDC_SMTP), u"typed") << "what the user typed stays";
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SettingsStore, KeysTheProgramDoesNotKnowStay) {
    WriteBytes(File(),
               "; mine\n[SETTING]\nmyKey=1\nnMinute=3\n\n[Other]\nx=y\n[IP]\nLastIP=1.1.1.1\n");
    ASSERT_TRUE(Load());
    Type(IDC_MINUTE, u"4");
    ASSERT_TRUE(Save());
    std::string after = ReadBytes(File());
    // nMinute changes on its own line and myKey keeps its place above it. Keys that were missing
    // from [SETTING] are added after the last one there, ahead of the blank line.
    EXPECT_EQ(after.rfind("; mine\n[SETTING]\nmyKey=1\nnMinute=4\nbAutoRun=0\n", 0), 0u) << after;
    // The blank line, [Other] and the stored address come through unchanged, and the missing
    // [EMAIL] section is added at the end.
    EXPECT_NE(after.find("\n\n[Other]\nx=y\n[IP]\nLastIP=1.1.1.1\n[EMAIL]\n"), std::string::npos)
        << after;
}

TEST_F(SettingsStore, AWriteThatFailsIsReportedAndChangesNothing) {
    WriteBytes(File(), "[SETTING]\nnMinute=7\n");
    ::chmod(File().c_str(), 0644);
    ASSERT_TRUE(Load());
    const AppSettings loaded = settings;
    Type(IDC_MINUTE, u"8");
    // The tick gives the save an autostart entry to write as well, so the test can see whether one
    // is left behind when the file cannot be written.
    ui.ClickButton(hwnd, IDC_RUN_AT_BOOT);
    const std::u16string failure = u"配置保存失败,无法写入配置文件: " + profile.Path() + u"\r\n";
    // Runs one save and gives a number for the first thing that is wrong, or 0 when the save
    // failed as it should. The code runs in a child process, so its result comes back as this
    // number.
    auto attempt = [&] {
        LogLines().clear();
        if (Save()) {
            return 1;
        }
        if (LogLines() != std::vector<std::u16string>{failure}) {
            return 2;
        }
        if (!SameSettings(settings, loaded)) {
            return 3;
        }
        // A save that fails must not leave the program registered for log-on, so an entry that
        // exists afterwards counts as an error.
        return std::filesystem::exists(plat::AutostartEntryPath()) ? 4 : 0;
    };
    // A full disk, and a folder its user may not write.
    EXPECT_EQ(RunInChild(attempt, false, 300), 0);  // room for the entry, not the file
    ::chmod(dir.path().c_str(), 0755);
    // Mode 0755 lets other users read the folder but not write in it, so the load's file can still
    // be read while a new one cannot be made.
    EXPECT_EQ(RunInChild(attempt, true), 0);
    EXPECT_EQ(ReadBytes(File()), "[SETTING]\nnMinute=7\n");
}

TEST_F(SettingsStore, TheAutostartEntryFollowsTheCheckBox) {
    const std::u16string ours = RunAtBootCommand();
    // The tests below cut five or six characters off the end of this command, which needs a
    // command to cut from.
    ASSERT_FALSE(ours.empty());
    ASSERT_TRUE(Load());
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_RUN_AT_BOOT), 0);
    ASSERT_TRUE(Save());  // unticked, no entry: the failed delete is not reported
    EXPECT_EQ(LogLines().back(), u"配置保存成功.\r\n");

    ui.ClickButton(hwnd, IDC_RUN_AT_BOOT);
    ASSERT_TRUE(Save());
    std::u16string command;
    ASSERT_TRUE(plat::ReadAutostartCommand(command));
    EXPECT_EQ(command, ours);
    // The last six characters are the quote that closes the path, a blank and "hide".
    EXPECT_EQ(ours.substr(ours.size() - 6), u"\" hide");
    ASSERT_TRUE(Load());
    EXPECT_TRUE(settings.bRunAtBoot);
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_RUN_AT_BOOT), 1);

    // Only exactly ours counts: a path in other letters is another file here, and so is
    // another path or another argument.
    std::u16string upper = ours;
    for (char16_t& c : upper) {
        // Lower and upper case ASCII letters are 32 apart, 'a' being 97 and 'A' 65. Other
        // characters of the path stay as they are.
        c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    }
    // Cutting four characters takes "hide" off, so the fourth command ends in "show"; cutting five
    // takes the blank too and leaves the quoted path alone. That last one is still stored when the
    // next load runs, which therefore shows the box unticked.
    struct Case {
        std::u16string stored;
        bool registered;
    } cases[] = {{upper, false},
                 {ours, true},
                 {u"\"/elsewhere/zembra\" hide", false},
                 {ours.substr(0, ours.size() - 4) + u"show", false},
                 {ours.substr(0, ours.size() - 5), false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::WriteAutostartCommand(c.stored));
        EXPECT_EQ(IsRunAtBootRegistered(), c.registered) << Utf8(c.stored);
    }
    ASSERT_TRUE(Load());
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_RUN_AT_BOOT), 0);
    ASSERT_TRUE(Save());  // unticked: the other copy's entry goes
    EXPECT_FALSE(plat::ReadAutostartCommand(command));

    ASSERT_TRUE(plat::WriteAutostartCommand(u"\"/elsewhere/zembra\" hide"));
    // The box is off after the load and the save above, so this click ticks it.
    ui.ClickButton(hwnd, IDC_RUN_AT_BOOT);
    ASSERT_TRUE(Save());  // ticked: replaced by this copy's command line
    ASSERT_TRUE(plat::ReadAutostartCommand(command));
    EXPECT_EQ(command, ours);
}

// A program told to keep its files in a folder is started at log-on with that folder.
TEST_F(SettingsStore, TheAutostartEntryCarriesTheFolder) {
    const std::u16string plain = RunAtBootCommand();
    const std::u16string exe = plain.substr(0, plain.size() - 5);  // "path" without " hide"
    // The command that the program compares has the folder as it is, while the entry's Exec line
    // has it escaped. In "/srv/$x/100%" the dollar sign gets two backslashes in the file, and the
    // percent sign is doubled because a single one begins a field code there.
    struct Case {
        std::u16string folder;
        std::string exec;  // what follows the program's path on the entry's Exec line
    } const cases[] = {
        {u"/srv/my files", " --dir \"/srv/my files\" hide"},
        {u"/srv/$x/100%", " --dir \"/srv/\\\\$x/100%%\" hide"},
    };
    for (const Case& c : cases) {
        // The folder is kept outside the fixture and becomes part of RunAtBootCommand, so it is
        // set before the command is asked for.
        SetRunAtBootFolder(c.folder);
        const std::u16string ours = RunAtBootCommand();
        EXPECT_EQ(ours, exe + u" --dir \"" + c.folder + u"\" hide");
        ASSERT_TRUE(Load());
        ui.ClickButton(hwnd, IDC_RUN_AT_BOOT);
        ASSERT_TRUE(Save());
        const std::string entry = ReadBytes(Utf8(plat::AutostartEntryPath()));
        EXPECT_NE(entry.find(Utf8(exe) + c.exec + "\n"), std::string::npos) << entry;
        // The folder is still set here, so the command read back from the entry equals the
        // program's own and the box counts as ticked.
        ASSERT_TRUE(Load());
        EXPECT_TRUE(settings.bRunAtBoot) << Utf8(c.folder);
        // The same program on another folder, or on its own, is not this one.
        SetRunAtBootFolder(u"/srv/other");
        EXPECT_FALSE(IsRunAtBootRegistered());
        SetRunAtBootFolder(u"");
        EXPECT_FALSE(IsRunAtBootRegistered());
        ASSERT_TRUE(plat::RemoveAutostartEntry());
    }
    // A folder with a double quote cannot be passed on: nothing is written.
    SetRunAtBootFolder(u"/srv/a\"b");
    // An empty command stands for a folder that cannot be quoted, and ApplyRunAtBoot then reports
    // failure.
    EXPECT_EQ(RunAtBootCommand(), u"");
    EXPECT_FALSE(ApplyRunAtBoot(true));
    // The folder outlives this test, so it is emptied for the tests that expect the plain command.
    SetRunAtBootFolder(u"");
}

// A settings.ini that is no file (a FIFO would hang a plain open) is neither read nor
// replaced: the defaults are used, and a save is refused.
TEST_F(SettingsStore, ASettingsFileThatIsNoFileIsLeftAlone) {
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    // The load still succeeds although the file could not be read: the failure goes to the log and
    // the defaults are used.
    ASSERT_TRUE(Load());
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"配置读取失败,无法读取配置文件: " +
                                                      profile.Path() + u"\r\n"});
    EXPECT_EQ(settings.nMinute, 10);
    EXPECT_EQ(settings.LastIP, u"0.0.0.0");
    EXPECT_EQ(Shown(IDC_PORT), u"25");

    LogLines().clear();
    EXPECT_FALSE(Save());
    EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"配置保存失败,无法写入配置文件: " +
                                                      profile.Path() + u"\r\n"});
    EXPECT_FALSE(WriteLastIP(profile, u"1.2.3.4"));
    struct stat st {};
    // lstat looks at the name itself, so a link put in the FIFO's place would not pass for it.
    ASSERT_EQ(::lstat(File().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still the FIFO";
}

// A save killed on its way leaves its new file (with the enciphered password) beside
// settings.ini; the next save removes it, but not a new file whose writer is still at
// work, nor the user's own files.
TEST_F(SettingsStore, TheNextSaveRemovesWhatAKilledSaveLeft) {
    // A save's new file is called after settings.ini with ".new-" and six more characters. The
    // user's ".backup" begins the same way but lacks that ending, so it has to stay.
    const std::string left = File() + ".new-k1LLed";
    const std::string busy = File() + ".new-bu5y00";
    const std::string mine = File() + ".backup";
    for (const std::string& name : {left, busy, mine}) {
        WriteBytes(name, "strPwd=stored form\n");
    }
    const int writer = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The lock tells a file in use from one left behind. It belongs to the open descriptor, so it
    // lasts until that is closed, and a process that is killed loses it.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);  // as a writer holds its new file
    ASSERT_TRUE(Load());
    ASSERT_TRUE(Save());
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(busy));
    EXPECT_TRUE(std::filesystem::exists(mine));
    ::close(writer);
    // With the descriptor closed nobody holds the lock, and the same file now counts as left
    // behind.
    ASSERT_TRUE(Save());
    EXPECT_FALSE(std::filesystem::exists(busy));
    EXPECT_TRUE(std::filesystem::exists(mine));
    // And a save leaves nothing of its own behind.
    size_t files = 0;
    // Only files directly in the folder are counted, so whatever lies in subfolders does not
    // matter.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(files, 2u) << "settings.ini and the user's backup";
}

// Without the key, the mail connection's security follows the port; with it, the key
// decides, unless it holds no known value. The page shows it and saves the choice.
TEST_F(SettingsStore, TheMailSecurityFollowsThePortUnlessTheKeySaysOtherwise) {
    // Port 465 gives 2, port 587 gives 1, and the other ports here give 0. A key of 0, 1 or 2
    // overrides that, even when it stands before the port in the file; 9 and -1 are no known
    // values, so the port decides again.
    struct Case {
        const char* email;
        int security;
    } const cases[] = {
        {"", 0},
        {"Port=465\n", 2},
        {"Port=587\n", 1},
        {"Port=2525\n", 0},
        {"Port=465\nnSecurity=0\n", 0},
        {"Port=25\nnSecurity=2\n", 2},
        {"nSecurity=1\nPort=25\n", 1},
        {"Port=587\nnSecurity=9\n", 1},
        {"Port=465\nnSecurity=-1\n", 2},
    };
    // The order matters: the index of a button is the value of nSecurity that it stands for.
    const int radios[] = {IDC_SECURITY_NONE, IDC_SECURITY_STARTTLS, IDC_SECURITY_TLS};
    for (const Case& c : cases) {
        WriteBytes(File(), std::string("[EMAIL]\n") + c.email);
        ASSERT_TRUE(Load());
        EXPECT_EQ(settings.nSecurity, c.security) << c.email;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(hwnd->IsDlgButtonChecked(radios[i]), i == c.security ? 1 : 0) << c.email;
        }
    }
    // The last case left the TLS button on, so this click also has to turn that one off.
    ui.ClickButton(hwnd, IDC_SECURITY_STARTTLS);
    EXPECT_EQ(
        hwnd->IsDlgButtonChecked(IDC_SECURITY_NONE) + hwnd->IsDlgButtonChecked(IDC_SECURITY_TLS), 0)
        << "one choice at a time";
    ASSERT_TRUE(Save());
    // The line breaks on both sides make sure that the whole line is matched, not the beginning of
    // a longer value.
    EXPECT_NE(ReadBytes(File()).find("\nnSecurity=1\n"), std::string::npos) << ReadBytes(File());
    EXPECT_EQ(settings.nSecurity, 1);
    ASSERT_TRUE(Load());
    EXPECT_EQ(settings.nSecurity, 1);
    EXPECT_EQ(hwnd->IsDlgButtonChecked(IDC_SECURITY_STARTTLS), 1);
}

}  // namespace
