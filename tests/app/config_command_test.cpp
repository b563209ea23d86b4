// zembra config through the built program, as a user runs it: what list and get print,
// what set writes into settings.ini byte for byte, every refusal (its text on standard
// error, exit code 2, the file untouched), passwords from a pipe and from a terminal, and
// a running headless program taking the new settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "settings/password.h"
#include "settings/settings_schema.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "web/web_password.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The built program is looked for in ZEMBRA_BIN_DIR. Without that variable it is ./zembra,
// relative to the directory the test was started in.
std::string Program() {
    const char* dir = std::getenv("ZEMBRA_BIN_DIR");
    return std::string(dir ? dir : ".") + "/zembra";
}

// Binary mode keeps every byte, which the exact comparisons of settings.ini need. A file that
// cannot be opened reads as an empty string rather than an error, so the waiting loops below can
// poll a log or a lock file before the other process has created it.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// code stays -1 unless the child ended by itself through exit. A run that was killed or never
// finished therefore matches none of the exit codes the tests expect.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// What EMAIL/strPwd holds in the file.
std::string StoredValue(const std::string& ini, const std::string& key) {
    // The leading line break ties the match to the start of a line, so a key that is only the tail
    // of another is not taken, and neither is a key on the very first line of the file. Sections
    // are not looked at: the first line with this key wins.
    const size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos) {
        return {};
    }
    // Two more characters are skipped besides the key: the line break and the equals sign. For
    // "\nnMinute=5" the match is at the line break, and at + 7 + 2 is the "5".
    const size_t begin = at + key.size() + 2;
    // On a last line without a line break, find gives npos and the count becomes very large;
    // substr then stops at the end of the text.
    return ini.substr(begin, ini.find('\n', begin) - begin);
}

// Gives each test a temporary root of its own. The settings folder lies inside it, while captured
// output goes beside that folder, so the program's folder holds only what the test or the program
// puts there. The usual path is Run, which builds the command with Spec, starts it and hands the
// process to Finish. Tests that need a terminal or a different command line fill the ChildSpec
// themselves.
class ConfigCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zembra-config-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_ = root_ / "folder";
        fs::create_directories(folder_);
        // The IP source is on the loopback address, so a program that runs a check in these tests
        // asks no outside server.
        source_ = "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/ip.asp";
        // Only [SETTING] is present, with a comment line and a key of the user's own. Tests rely
        // on this to see defaults for absent keys, new sections added at the end, and foreign
        // lines kept. Changing this text changes the byte-for-byte expectations further down.
        initial_ = "; kept as it is\n[SETTING]\nstrIPSource=" + source_ +
                   "\nstrExec=true\nnMinute=5\nmyOwnKey=stays\n";
        Write(initial_);
    }
    void TearDown() override {
        // TearDown also runs after a failed ASSERT, so a process left in running_ is ended here on
        // every path, before its folder is removed. The guard keeps the initial -1 from being used
        // as a process id.
        if (running_ > 0) {
            support::StopChild(running_);
        }
        // With an error_code, remove_all reports a failure instead of throwing, so a leftover file
        // does not turn a finished test into a failed one.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before the next child is started. To append, a test passes Ini() + more.
    void Write(const std::string& ini) { std::ofstream(folder_ / "settings.ini") << ini; }
    std::string Ini() const { return Read(folder_ / "settings.ini"); }

    // The words in args follow "config" unchanged. Standard output and standard error go to
    // separate files so that each can be compared exactly. The environment is cut off from the
    // user's own desktop and configuration, which could otherwise change what the program does.
    support::ChildSpec Spec(const std::vector<std::string>& args) {
        support::ChildSpec spec;
        spec.argv = {Program(), "--dir", folder_.string(), "config"};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.outFile = (root_ / "out").string();
        spec.errFile = (root_ / "err").string();
        spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ZEMBRA_DIR"};
        spec.set = {"XDG_CONFIG_HOME=" + (root_ / "config").string()};
        return spec;
    }
    // Waits first and reads afterwards, so both files are complete. It reads the fixed names "out"
    // and "err" under root_; a spec handed to it has to send its output there.
    Outcome Finish(pid_t pid) {
        const int status = support::WaitChild(pid, 60s);
        Outcome outcome;
        if (status != -1 && WIFEXITED(status)) {
            outcome.code = WEXITSTATUS(status);
        }
        outcome.out = Read(root_ / "out");
        outcome.err = Read(root_ / "err");
        return outcome;
    }
    // A run of zembra config; input, when given, is its standard input through a pipe.
    Outcome Run(const std::vector<std::string>& args,
                const std::optional<std::string>& input = std::nullopt) {
        support::ChildSpec spec = Spec(args);
        int fds[2] = {-1, -1};
        if (input) {
            EXPECT_EQ(pipe(fds), 0);
            // The input is written before any reader exists. That works because the texts are at
            // most a few hundred bytes and fit in the pipe's buffer; one larger than the buffer
            // would block here for good.
            EXPECT_EQ(write(fds[1], input->data(), input->size()),
                      static_cast<ssize_t>(input->size()));
            // With the only write end closed before the start, the child meets end of file right
            // after the text. An empty input is therefore an immediate end of file, which differs
            // from "\n", an empty line.
            close(fds[1]);
            spec.inFd = fds[0];
        }
        const pid_t pid = support::StartChild(spec);
        // The child has its own copy of the read end by now, so the test's copy can go.
        if (input) {
            close(fds[0]);
        }
        return Finish(pid);
    }

    fs::path root_;
    fs::path folder_;
    std::string source_;
    std::string initial_;
    // A process that the test leaves running for TearDown to stop; -1 while there is none.
    pid_t running_ = -1;
};

TEST_F(ConfigCommand, ListShowsEverySettingWithItsSectionAndAPasswordOnlyAsSetOrNot) {
    // Most of the expected lines come from defaults: EMAIL.Port=25 is listed although the file has
    // no [EMAIL] section. The file is compared again after the listing because those defaults must
    // not be written into it.
    const std::string before = Ini();
    Outcome listed = Run({"list"});
    EXPECT_EQ(listed.code, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out,
              "SETTING.bAutoRun=0\n"
              "SETTING.bAlwaysReport=0\n"
              "SETTING.bPop=1\n"
              "SETTING.strIPSource=" +
                  source_ +
                  "\n"
                  "SETTING.strFmt=您的IP地址是：[*]\n"
                  "SETTING.nMinute=5\n"
                  "EMAIL.bSendEmail=0\n"
                  "EMAIL.strSmtp=\n"
                  "EMAIL.Port=25\n"
                  "EMAIL.strUserName=\n"
                  "EMAIL.strPwd (not set)\n"
                  "EMAIL.strRecvName=\n"
                  "EMAIL.strContent=Hey, 我(@HOSTNAME)的IP地址已经从 @OLDIP 变为 @NEWIP.\n"
                  "EMAIL.strSubject=@HOSTNAME:IP地址已改变 - by Zembra\n"
                  "SETTING.bExec=0\n"
                  "SETTING.strExec=true\n"
                  "SETTING.bCheckIP=0\n"
                  "EMAIL.nSecurity=0\n"
                  "SETTING.nFailAlert=6\n"
                  "IP.LastIP=0.0.0.0\n"
                  "SETTING.bIPv6=0\n"
                  "SETTING.strIPSource6=https://ipv6.icanhazip.com/\n"
                  "SETTING.strFmt6=*\n"
                  "IP.LastIP6=::\n");
    EXPECT_EQ(Ini(), before);

    // A password is never printed, not even enciphered; a line break in a value keeps the
    // list one line per setting.
    Write("[SETTING]\nstrIPSource=" + source_ +
          "\n[EMAIL]\nstrPwd=" + plat::ToCodePage(plat::kCpUtf8, EncryptPassword(u"hunter22")) +
          "\nstrContent=\"line one\\x0D\\x0Aline two\"\n");
    listed = Run({"list"});
    EXPECT_NE(listed.out.find("\nEMAIL.strPwd (set)\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("hunter22"), std::string::npos);
    // If no password had been stored, StoredValue would be empty, and an empty string is found at
    // position 0. The check would then fail, so it cannot pass without a real stored value.
    EXPECT_EQ(listed.out.find(StoredValue(Ini(), "strPwd")), std::string::npos);
    EXPECT_NE(listed.out.find("\nEMAIL.strContent=line one\\x0D\\x0Aline two\n"), std::string::npos)
        << listed.out;
}

TEST_F(ConfigCommand, GetTakesTheFullNameOrTheBareKeyInAnyLetterCase) {
    Write(Ini() + "[EMAIL]\nstrSmtp=mail.example.test\nstrPwd=" +
          plat::ToCodePage(plat::kCpUtf8, EncryptPassword(u"hunter22")) + "\n");
    const struct {
        std::string key;
        std::string out;
    } cases[] = {
        {"SETTING.nMinute", "5\n"},         {"nminute", "5\n"},      {"setting.NMINUTE", "5\n"},
        {"strSmtp", "mail.example.test\n"}, {"Port", "25\n"},  // absent: its default
        {"strFmt", "您的IP地址是：[*]\n"},  {"LastIP", "0.0.0.0\n"}, {"EMAIL.strPwd", "set\n"},
    };
    for (const auto& c : cases) {
        Outcome got = Run({"get", c.key});
        EXPECT_EQ(got.code, 0) << c.key;
        EXPECT_EQ(got.out, c.out) << c.key;
        EXPECT_EQ(got.err, "") << c.key;
    }
    Write("[SETTING]\nstrIPSource=" + source_ + "\n");
    EXPECT_EQ(Run({"get", "strPwd"}).out, "not set\n");
}

TEST_F(ConfigCommand, UnknownKeysAndWrongWordsAreRefusedAndWriteNothing) {
    const std::string before = Ini();
    const std::string usage =
        "zembra config: list | get KEY | set KEY VALUE | password [SECTION] | web-password\n";
    // Two kinds of refusal: an unknown key gives a single line, while wrong words are followed by
    // the usage line. EMAIL.nMinute is refused although SETTING.nMinute exists, because a named
    // section has to match too.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"get", "nMinutes"},
         "zembra config: no setting nMinutes (zembra config list shows them)\n"},
        {{"get", "EMAIL.nMinute"},
         "zembra config: no setting EMAIL.nMinute (zembra config list shows them)\n"},
        {{"set", "WEB.bEnable", "1"},
         "zembra config: no setting WEB.bEnable (zembra config list shows them)\n"},
        {{"set", "nMinute"}, "zembra config: wrong number of words\n" + usage},
        {{"get"}, "zembra config: wrong number of words\n" + usage},
        {{"list", "all"}, "zembra config: wrong number of words\n" + usage},
        {{"remove", "nMinute"}, "zembra config: unknown command\n" + usage},
        {{}, "zembra config: what to do?\n" + usage},
    };
    for (const auto& c : cases) {
        Outcome refused = Run(c.args);
        EXPECT_EQ(refused.code, 2) << c.err;
        EXPECT_EQ(refused.err, c.err);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(Ini(), before) << c.err;
    }
}

// No two sections share a key yet; once a section repeats one (a DNS section's), the bare
// key is refused with the sections that hold it.
TEST_F(ConfigCommand, AKeyOfTwoSectionsIsRefusedWithTheirNames) {
    std::string key;
    std::string names;
    for (const SettingRow& row : SettingRows()) {
        // FindSetting is asked for the bare key of each row, and the first one it calls ambiguous
        // is used. The test thus follows the settings table instead of naming a key itself.
        const SettingRow* found = nullptr;
        if (FindSetting(row.key, found) == SettingLookup::Ambiguous) {
            key = plat::ToCodePage(plat::kCpUtf8, row.key);
            break;
        }
    }
    if (key.empty()) {
        GTEST_SKIP() << "no key is in two sections";
    }
    // Gathers the full names in table order, each with a space before it, which is how the message
    // joins them after its colon.
    for (const SettingRow& row : SettingRows()) {
        if (plat::ToCodePage(plat::kCpUtf8, row.key) == key) {
            names += " " + plat::ToCodePage(plat::kCpUtf8, SettingName(row));
        }
    }
    const std::string before = Ini();
    Outcome refused = Run({"set", key, "1"});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err,
              "zembra config: " + key + " is in more than one section:" + names + "\n");
    EXPECT_EQ(Ini(), before);
}

TEST_F(ConfigCommand, AValueThePageRefusesIsRefusedWithThePagesText) {
    const std::string before = Ini();
    const struct {
        std::string key;
        std::string value;
        std::string err;
    } cases[] = {
        {"nMinute", "0", "SETTING.nMinute: 请输入一个介于 1 和 1000000 之间的整数."},
        {"nMinute", "1000001", "SETTING.nMinute: 请输入一个介于 1 和 1000000 之间的整数."},
        {"nMinute", "abc", "SETTING.nMinute: 请输入一个整数."},
        {"nMinute", "5x", "SETTING.nMinute: 请输入一个整数."},
        {"nMinute", "", "SETTING.nMinute: 请输入一个整数."},
        {"Port", "65536", "EMAIL.Port: 请输入一个介于 1 和 65535 之间的整数."},
        {"bSendEmail", "2", "EMAIL.bSendEmail: 请输入一个介于 0 和 1 之间的整数."},
        {"bPop", "yes", "SETTING.bPop: 请输入一个整数."},
        {"nSecurity", "3", "EMAIL.nSecurity: 请输入一个介于 0 和 2 之间的整数."},
        {"strIPSource", "http://" + std::string(506, 'a'),
         "SETTING.strIPSource: 请输入不超过 512 个字符."},
        {"strUserName", std::string(257, 'u'), "EMAIL.strUserName: 请输入不超过 256 个字符."},
        {"strContent", std::string(501, 'c'), "EMAIL.strContent: 请输入不超过 500 个字符."},
        {"strSubject", std::string(501, 's'), "EMAIL.strSubject: 请输入不超过 500 个字符."},
        {"LastIP", "1.2.3.4", "IP.LastIP is written by the check cycle, not set"},
        {"strPwd", "hunter22",
         "EMAIL.strPwd is not given on the command line: zembra config password"},
        {"strSmtp", "\xff\xfe", "EMAIL.strSmtp: the value is not UTF-8"},
    };
    for (const auto& c : cases) {
        Outcome refused = Run({"set", c.key, c.value});
        EXPECT_EQ(refused.code, 2) << c.key << "=" << c.value;
        EXPECT_EQ(refused.err, "zembra config: " + c.err + "\n");
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(Ini(), before) << c.key;
    }
}

TEST_F(ConfigCommand, SetWritesTheSettingsAsThePagesSaveWritesThem) {
    // The limits themselves pass; a value beginning with "--" is a value.
    const struct {
        // The commands run one after another on the same file, so the comparison at the end sees
        // all four results together. In the third, the lone "--" is not stored; the word after it
        // becomes the value. The empty strSubject is stored as empty and does not fall back to its
        // default.
        std::vector<std::string> args;
    } sets[] = {
        {{"set", "nminute", "1000000"}},
        {{"set", "EMAIL.Port", "587"}},
        {{"set", "strFmt", "--", "--[*]--"}},
        {{"set", "strSubject", ""}},
    };
    for (const auto& s : sets) {
        Outcome set = Run(s.args);
        EXPECT_EQ(set.code, 0) << s.args[1];
        EXPECT_EQ(set.out, "");
        EXPECT_EQ(set.err, "");
    }
    // The file's own lines stay where they were; the page's keys follow in its order.
    EXPECT_EQ(Ini(),
              "; kept as it is\n[SETTING]\nstrIPSource=" + source_ +
                  "\nstrExec=true\nnMinute=1000000\nmyOwnKey=stays\n"
                  "bAutoRun=0\nbAlwaysReport=0\nbPop=1\nstrFmt=--[*]--\nbExec=0\nbCheckIP=0\n"
                  "[EMAIL]\nbSendEmail=0\nstrSmtp=\nPort=587\nstrUserName=\nstrPwd=\n"
                  "strRecvName=\n"
                  "strContent=Hey, 我(@HOSTNAME)的IP地址已经从 @OLDIP 变为 @NEWIP.\n"
                  "strSubject=\nnSecurity=0\n");
    EXPECT_EQ(Run({"get", "strFmt"}).out, "--[*]--\n");
}

TEST_F(ConfigCommand, ThePagesChecksAcrossValuesWarnAndTheValueIsWritten) {
    // Each value is valid by itself but does not fit the rest. Switching bSendEmail on, for
    // instance, warns because the other mail settings are still empty. Unlike a refusal, this ends
    // with exit code 0 and the value is kept.
    const struct {
        std::string key;
        std::string value;
        std::string warning;
    } cases[] = {
        {"bSendEmail", "1", "配置保存失败, email设置都是必填项."},
        {"strIPSource", "ftp://127.0.0.1/ip", "配置保存失败,IP源要包含\"http://\" ."},
        {"strFmt", "no star", "配置保存失败,格式字符串中至少应该包含一个 \"*\" 字符."},
        {"strFmt", "", "配置保存失败,IP源或格式字符串不能为空."},
    };
    for (const auto& c : cases) {
        // Starting again from the initial file keeps the previous case's bad value from causing
        // the warning of this one.
        Write(initial_);
        Outcome set = Run({"set", c.key, c.value});
        EXPECT_EQ(set.code, 0) << c.key;
        EXPECT_EQ(set.err, "zembra config: warning: " + c.warning + "\n");
        EXPECT_EQ(Run({"get", c.key}).out, c.value + "\n");
    }
}

TEST_F(ConfigCommand, AValueTheLoadRefusesIsNamedOnStandardError) {
    // 0 is below the lowest allowed value of 1, so get prints the default 10 and still succeeds.
    // The warning goes to standard error, which leaves only the value on standard output.
    Write("[SETTING]\nstrIPSource=" + source_ + "\nnMinute=0\n");
    Outcome got = Run({"get", "nMinute"});
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(got.out, "10\n");
    EXPECT_EQ(
        got.err,
        "zembra config: warning: 配置读取失败,SETTING.nMinute 的值 \"0\" 无效: 请输入一个介于 "
        "1 和 1000000 之间的整数. 已改用默认值 \"10\".\n");
}

TEST_F(ConfigCommand, ThePasswordFromAPipeIsStoredEnciphered) {
    // Only the first line is the password, without its line break; the second line has to be
    // ignored.
    Outcome set = Run({"password"}, std::string("s3cret word\nnot this\n"));
    EXPECT_EQ(set.code, 0);
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, "");  // no prompt when standard input is no terminal
    const std::string stored = StoredValue(Ini(), "strPwd");
    // Comparing with a fresh EncryptPassword call relies on the same password always giving the
    // same stored text. The line below checks the way back as well.
    EXPECT_EQ(stored, plat::ToCodePage(plat::kCpUtf8, EncryptPassword(u"s3cret word")));
    EXPECT_EQ(DecryptPassword(plat::FromCodePage(plat::kCpUtf8, stored)), u"s3cret word");
    EXPECT_EQ(Ini().find("s3cret"), std::string::npos);
    EXPECT_EQ(Run({"get", "strPwd"}).out, "set\n");

    // The section named, in any letter case; an empty line clears it.
    EXPECT_EQ(Run({"password", "email"}, std::string("\n")).code, 0);
    EXPECT_EQ(StoredValue(Ini(), "strPwd"), "");
}

TEST_F(ConfigCommand, APasswordThatCannotBeStoredIsRefused) {
    const std::string before = Ini();
    // Empty input is end of file before any line and is refused, whereas an empty line clears the
    // password in the test above. F0 9F 98 80 is valid UTF-8, but its character has no place in
    // code page 936; FF is not UTF-8 at all. IP is a real section, only one without a password.
    const struct {
        std::vector<std::string> args;
        std::string input;
        std::string err;
    } cases[] = {
        {{"password"}, "", "zembra config: no password was given\n"},
        {{"password"},
         std::string(257, 'p') + "\n",
         "zembra config: EMAIL.strPwd: 请输入不超过 256 个字符.\n"},
        {{"password"},
         "\xf0\x9f\x98\x80\n",
         "zembra config: the password has characters that its stored form cannot keep (code "
         "page CP936)\n"},
        {{"password"}, "\xff\n", "zembra config: password: the value is not UTF-8\n"},
        {{"password", "IP"}, "x\n", "zembra config: section IP has no password\n"},
        {{"password", "EMAIL", "more"},
         "x\n",
         "zembra config: wrong number of words\nzembra config: list | get KEY | set KEY VALUE | "
         "password [SECTION] | web-password\n"},
    };
    for (const auto& c : cases) {
        Outcome refused = Run(c.args, c.input);
        EXPECT_EQ(refused.code, 2) << c.err;
        EXPECT_EQ(refused.err, c.err);
        EXPECT_EQ(Ini(), before) << c.err;
    }
}

TEST_F(ConfigCommand, ThePasswordFromATerminalIsNotEchoed) {
    int master = -1;
    int slave = -1;
    // The child gets the slave side as its standard input and so sees a terminal. The test types
    // on the master side, where anything the terminal echoes can be read back.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    support::ChildSpec spec = Spec({"password"});
    spec.inFd = slave;
    pid_t pid = support::StartChild(spec);
    // Once this copy is closed, only the child's side holds the terminal open.
    close(slave);
    // The prompt shows once the echo is off.
    const auto until = std::chrono::steady_clock::now() + 20s;
    // Typing has to wait for the prompt: characters sent while the echo is still on would be shown
    // and fail the test for the wrong reason.
    while (Read(root_ / "err").find("Password: ") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(Read(root_ / "err"), "Password: ");
    // 13 bytes are the 12 characters of the password and the line break that ends the input.
    ASSERT_EQ(write(master, "typed s3cret\n", 13), 13);
    Outcome set = Finish(pid);
    EXPECT_EQ(set.code, 0);
    EXPECT_EQ(set.out, "");
    std::string shown;
    char buffer[256];
    // The child has ended, so whatever was echoed is already there. Without O_NONBLOCK the loop
    // below could wait for more; now read returns an error or 0 and the loop ends.
    fcntl(master, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) {
        shown.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos) << shown;
    EXPECT_EQ(DecryptPassword(plat::FromCodePage(plat::kCpUtf8, StoredValue(Ini(), "strPwd"))),
              u"typed s3cret");
}

TEST_F(ConfigCommand, TheWebPasswordIsStoredAsItsSaltedHash) {
    Outcome set = Run({"web-password"}, std::string("w3b pass\n"));
    EXPECT_EQ(set.code, 0);
    EXPECT_EQ(set.err, "");
    const std::string ini = Ini();
    EXPECT_EQ(ini.find("w3b pass"), std::string::npos);
    const std::string stored = StoredValue(ini, "strPassword");
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix.
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << ini;
    EXPECT_TRUE(web::VerifyWebPassword("w3b pass", stored));
    // One letter short, to show that verification does not accept just any password.
    EXPECT_FALSE(web::VerifyWebPassword("w3b pas", stored));
    // The rest of the file as it was.
    EXPECT_EQ(ini.substr(0, ini.find("[WEB]")),
              "; kept as it is\n[SETTING]\nstrIPSource=" + source_ +
                  "\nstrExec=true\nnMinute=5\nmyOwnKey=stays\n");
}

TEST_F(ConfigCommand, ARunningHeadlessProgramTakesTheNewSettings) {
    // Built by hand because Spec adds the word "config". Its log goes to "run", since the config
    // commands started meanwhile use "out" and "err".
    support::ChildSpec spec;
    spec.argv = {Program(), "--dir", folder_.string(), "--headless"};
    spec.outFile = (root_ / "run").string();
    spec.errFile = spec.outFile;
    spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "ZEMBRA_DIR"};
    spec.set = {"XDG_CONFIG_HOME=" + (root_ / "config").string()};
    running_ = support::StartChild(spec);
    // Running once its first check has begun.
    const auto until = std::chrono::steady_clock::now() + 20s;
    // The 5 in the awaited line is nMinute from the initial file, so the log also shows that the
    // program has read this folder's settings.
    while (Read(root_ / "run").find("定时器[5分钟]") == std::string::npos &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(Read(root_ / "run").find("定时器[5分钟]"), std::string::npos) << Read(root_ / "run");

    Outcome set = Run({"set", "nMinute", "7"});
    EXPECT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(set.out, "zembra config: the program running on " + folder_.string() + " (process " +
                           std::to_string(running_) + ", headless) took the new settings\n");
    EXPECT_EQ(set.err, "");
    // Stopped, read anew, started again with the new interval, in that order.
    const std::string log = Read(root_ / "run");
    const size_t stopped = log.find("定时器关闭,停止运行.");
    const size_t reloaded = log.find("配置已重新读取.");
    const size_t started = log.find("定时器[7分钟]设置成功,开始运行 ... ");
    ASSERT_NE(stopped, std::string::npos) << log;
    ASSERT_NE(reloaded, std::string::npos) << log;
    ASSERT_NE(started, std::string::npos) << log;
    EXPECT_LT(stopped, reloaded);
    EXPECT_LT(reloaded, started);
    EXPECT_NE(StoredValue(Ini(), "nMinute"), "5");

    // A refused value reaches neither the file nor the program.
    const std::string before = Ini();
    EXPECT_EQ(Run({"set", "nMinute", "0"}).code, 2);
    EXPECT_EQ(Ini(), before);
    // The search begins one byte past the first reload line, so that line is not found again;
    // another match would mean that the refused value caused a second reload.
    EXPECT_EQ(Read(root_ / "run").find("配置已重新读取.", reloaded + 1), std::string::npos);

    // A web password waits for the next start of the page, and says so.
    Outcome web = Run({"web-password"}, std::string("w3b\n"));
    EXPECT_EQ(web.code, 0);
    EXPECT_EQ(web.err, "zembra config: the program running on " + folder_.string() + " (process " +
                           std::to_string(running_) +
                           ", headless) takes the new web password when it starts again\n");
}

TEST_F(ConfigCommand, AProgramThatDoesNotAnswerIsSaidToTakeTheSettingsAtItsNextStart) {
    // The lock held by a process that is no program: nobody listens.
    const std::string lockPath = (folder_ / "zembra.lock").string();
    // The child stands in for a program that holds the folder but never replies. It leaves through
    // _exit, so it does not run the exit handlers or test cleanup copied from the parent.
    pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
        const std::string record = std::to_string(getpid()) + " headless\n";
        // The lock is taken before the record is written. The parent can therefore treat a lock
        // file with text in it as proof that the lock is held.
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(fd, record.data(), record.size()) < 0) {
            _exit(1);
        }
        // The lock lasts as long as this process keeps the descriptor open, so it sleeps here
        // until TearDown ends it.
        pause();
        _exit(0);
    }
    // Stored before anything is checked, so that TearDown ends the holder even when an expectation
    // fails.
    running_ = holder;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (Read(lockPath).empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    Outcome set = Run({"set", "nMinute", "8"});
    // Exit code 1 sets this apart from a refusal, which gives 2: the new value is already in the
    // file, as the last line checks, and only the running process was not reached.
    EXPECT_EQ(set.code, 1);
    EXPECT_EQ(set.out, "");
    EXPECT_EQ(set.err, "zembra config: the program running on " + folder_.string() + " (process " +
                           std::to_string(holder) +
                           ", headless) did not answer; it takes the new settings when it "
                           "starts again\n");
    EXPECT_EQ(StoredValue(Ini(), "nMinute"), "8");
}

TEST_F(ConfigCommand, HelpListsTheSubcommands) {
    // Spec would add "config" and a folder, which --help is tried without. The output files keep
    // the names that Finish reads.
    support::ChildSpec spec;
    spec.argv = {Program(), "--help"};
    spec.outFile = (root_ / "out").string();
    spec.errFile = (root_ / "err").string();
    Outcome help = Finish(support::StartChild(spec));
    for (const char* line :
         {"zembra config list", "zembra config get KEY", "zembra config set KEY VALUE",
          "zembra config password [SECTION]", "zembra config web-password"}) {
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
}

}  // namespace
