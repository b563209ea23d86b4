// The built program as a user runs it: zembra --headless with --once, --test, --dir or
// ZEMBRA_DIR, --help, --version and bad options; its exit code, its standard output (the
// log as UTF-8 lines) and the files it leaves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "platform/profile.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/scripted_server.h"
#include "support/smtp_script.h"
#include "support/test_ca.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace app_testing {
namespace {

// What Wait makes of a finished child. The code is 0 to 255 for a normal exit, above 1000 for a
// signal and -1 for no end in time, so one comparison with the expected code also catches crashes
// and hangs.
struct Outcome {
    int code = -1;  // the exit code; -1 when it did not end by itself in time
    std::string out;
    std::string err;
};

// Without ZEMBRA_BIN_DIR the program is looked for in the current folder, as "./zembra".
std::string Program() {
    const char* dir = std::getenv("ZEMBRA_BIN_DIR");
    return std::string(dir ? dir : ".") + "/zembra";
}

// Runs the program as a child, while AppTest supplies the folder, the servers and the file
// helpers. A test writes settings.ini first, then calls Zembra, or Spawn and Wait when it has to
// act on the running child. The output files have the same names for each child, so one run has to
// be waited for before the next is spawned.
class Process : public AppTest {
  protected:
    // Starts the program (the built one unless another is named); its output goes to
    // files in a folder of its own.
    pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                const std::string& cwd = {}, const std::string& program = Program()) {
        // Beside the data folder and not in it, because a test counts the entries of dir_ to show
        // that the program wrote nothing there.
        outDir_ = dir_ + "-out";
        std::filesystem::create_directories(outDir_);
        support::ChildSpec spec;
        spec.argv = {program};
        spec.argv.insert(spec.argv.end(), args.begin(), args.end());
        spec.outFile = outDir_ + "/out";
        spec.errFile = outDir_ + "/err";
        spec.cwd = cwd;
        // No display: the program must not reach for one.
        spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZEMBRA_DIR"};
        // Tests pass ZEMBRA_DIR and QT_QPA_PLATFORM here although both are on the list of
        // variables to remove, so what is set has to win over what is unset.
        spec.set = env;
        return support::StartChild(spec);
    }

    // Collects the child and reads its output into the result, so the Outcome stays valid when a
    // later run uses the same files.
    Outcome Wait(pid_t pid, std::chrono::seconds timeout = 60s) {
        Outcome run;
        const int status = support::WaitChild(pid, timeout);
        if (status != -1 && WIFEXITED(status)) {
            run.code = WEXITSTATUS(status);
        } else if (status != -1 && WIFSIGNALED(status)) {
            // An exit code is at most 255, so the offset keeps the two apart: a child ended by
            // SIGTERM, number 15, gives 1015.
            run.code = 1000 + WTERMSIG(status);  // died of a signal
        }
        run.out = ReadBytes(outDir_ + "/out");
        run.err = ReadBytes(outDir_ + "/err");
        return run;
    }

    Outcome Zembra(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                   const std::string& cwd = {}) {
        return Wait(Spawn(args, env, cwd));
    }

    void WriteIni(const Config& config) { WriteBytes(File("settings.ini"), IniText(config)); }

    void TearDown() override {
        AppTest::TearDown();
        std::error_code ec;
        // outDir_ is still empty if the test spawned nothing, and removing an empty path does
        // nothing. The error_code form keeps a failed removal from throwing out of the teardown.
        std::filesystem::remove_all(outDir_, ec);
    }

    std::string outDir_;
};

// Every line of the output is a stamped log line in UTF-8, without a carriage return;
// returns the bodies.
std::vector<std::string> Bodies(const std::string& out) {
    EXPECT_EQ(out.find('\r'), std::string::npos);
    EXPECT_EQ(Utf8(Wide(out)), out) << "valid UTF-8";
    std::vector<std::string> bodies;
    // The stamp is 22 characters long: 10 for the date, a hyphen, 8 for the time and 3 for " - ".
    // The body of a well-formed line starts right after them.
    const std::regex stamp(R"(^\d\d/\d\d/\d{4}-\d\d:\d\d:\d\d - )");
    size_t from = 0;
    while (from < out.size()) {
        // A last line without a line end gives npos here. The length passed to substr is then far
        // too large and gets cut to the rest of the text. For "a\nb" the first turn takes "a" and
        // moves to 2, the second takes "b" and moves to 3, the size, which ends the loop.
        size_t end = out.find('\n', from);
        std::string line = out.substr(from, end - from);
        from = end == std::string::npos ? out.size() : end + 1;
        if (line.empty()) {
            continue;  // the second line end of a message that ends in two
        }
        std::smatch m;
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // Without a match the match length is 0, so the line is kept whole.
        EXPECT_TRUE(std::regex_search(line, m, stamp)) << line;
        bodies.push_back(line.substr(m.length()));
    }
    return bodies;
}

// Compares whole bodies, so a message that merely contains the text does not count.
bool Has(const std::vector<std::string>& bodies, const std::string& body) {
    return std::find(bodies.begin(), bodies.end(), body) != bodies.end();
}

TEST_F(Process, OnceFindsWritesRunsMailsAndStores) {
    StartIpSource();
    StartMailServer();
    Config config;
    config.source = SourceUrl();
    config.exec = true;
    config.command = CommandScript();
    config.sendEmail = true;
    config.port = mail_->port();
    WriteIni(config);

    Outcome run = Zembra({"--headless", "--once", "--dir", dir_});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    const auto bodies = Bodies(run.out);
    EXPECT_TRUE(Has(bodies, "最新IP: [203.0.113.7], 已报告的IP: [0.0.0.0]."));
    EXPECT_TRUE(Has(bodies, "运行成功."));
    EXPECT_TRUE(Has(bodies, "邮件发送成功," + std::string(kUser) + " -> owner@example.cn."));
    // The password is in settings.ini and is used for the login, but must not show up in the log
    // or among the errors.
    EXPECT_EQ(run.out.find(kPassword), std::string::npos);
    EXPECT_EQ(run.err.find(kPassword), std::string::npos);
    EXPECT_EQ(ReadBytes(File("IP.TXT")), AddressFileBytes(kAddress));
    // The program does not have to outlive the command it starts, so the script's record may come
    // after the exit.
    ASSERT_TRUE(WaitCommandRuns(1));
    EXPECT_EQ(CommandArgs(), std::vector<std::string>{"1|" + File("IP.TXT")});
    EXPECT_EQ(mail_->MailCount(), 1);
    EXPECT_EQ(StoredIP(), kAddress);

    // The next start counts the stored address as reported: nothing more happens.
    run = Zembra({"--headless", "--once", "--dir", dir_});
    EXPECT_EQ(run.code, 0) << run.out;
    const auto again = Bodies(run.out);
    EXPECT_TRUE(Has(again, "最新IP: [203.0.113.7], 已报告的IP: [203.0.113.7]."));
    EXPECT_FALSE(Has(again, "运行成功."));
    EXPECT_EQ(mail_->MailCount(), 1);
    // A command started by mistake could still be on its way to its record. The pause gives it
    // time to show up before the count is taken.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(CommandArgs().size(), 1u);
}

// A run that ends on the mail's result ends only after the session's QUIT was answered,
// whether the mail went out or the login was refused: the server answers QUIT late and
// notes a client that leaves before.
TEST_F(Process, OnceAndTestMailEndAfterQuit) {
    StartIpSource();
    auto lateQuit = [](std::vector<Step> script) {
        // Puts the pause before the last step, so the script has to end with the answer to QUIT.
        // The client then waits half a second between sending QUIT and reading that answer.
        script.insert(script.end() - 1, Pause(500));
        return script;
    };
    // The server greets, answers the first command with 250 and the login with 535, then hears
    // QUIT. With the pause added, its 221 goes out 500 ms later.
    const std::vector<Step> refusedLogin =
        lateQuit({Say("220 test\r\n"), Hear(), Say("250 test\r\n"), Hear(), Say("535 5.7.8 no\r\n"),
                  Hear(), Say("221 Bye\r\n")});
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<Step> script;
        int code;
    };
    const Case cases[] = {
        {"--once, mail sent", {"--once"}, lateQuit(AcceptingSession(1)), 0},
        {"--test mail, mail sent", {"--test", "mail"}, lateQuit(AcceptingSession(1)), 0},
        {"--test mail, login refused", {"--test", "mail"}, refusedLogin, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own server and thus its own port, so the settings are written anew
        // before the run.
        ScriptedServer server(c.script);
        Config config;
        config.source = SourceUrl();
        config.sendEmail = true;
        config.port = server.port();
        WriteIni(config);
        std::vector<std::string> args = {"--headless", "--dir", dir_};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Zembra(args);
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        const std::string sent = server.Received();
        // The line end in front makes sure that QUIT was sent as a command of its own and is not
        // the tail of another line.
        EXPECT_NE(sent.find("\r\nQUIT\r\n"), std::string::npos) << sent;
        EXPECT_FALSE(server.ClosedDuringPause()) << sent;
    }
}

TEST_F(Process, OnceWithoutAMailServerExitsZeroAfterStoring) {
    StartIpSource();
    Config config;
    config.source = SourceUrl();
    // With the four mail settings blank there is nothing to send with. Exit code 0 shows that a
    // run without mail still counts as a success and stores the address.
    config.smtp = "";
    config.user = "";
    config.password = "";
    config.recipients = "";
    WriteIni(config);
    Outcome run = Zembra({"--headless", "--once", "--dir", dir_});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(StoredIP(), kAddress);
    EXPECT_FALSE(Exists(File("IP.TXT")));
}

// One run fails at the source and the other at the login. The second gets as far as finding an
// address, and must still not store it, as that would make the next run take it for reported.
TEST_F(Process, OnceThatFailsExitsOneAndStoresNothing) {
    StartIpSource();
    StartMailServer();
    for (bool sourceDown : {true, false}) {
        SCOPED_TRACE(sourceDown ? "source down" : "mail refused");
        Config config;
        config.source = sourceDown
                            ? "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/ip.html"
                            : SourceUrl();
        config.sendEmail = true;
        config.port = mail_->port();
        config.password = "wrong";
        WriteIni(config);
        Outcome run = Zembra({"--headless", "--once", "--dir", dir_});
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_EQ(StoredIP(), "(none)");
        const auto bodies = Bodies(run.out);
        // With the source down the run ends before any mail is tried, so the login failure belongs
        // to the second pass alone, although both have the same password.
        EXPECT_EQ(Has(bodies, "邮件发送失败:登录失败."), !sourceDown) << run.out;
        EXPECT_EQ(run.out.find("wrong"), std::string::npos);
    }
}

// A report whose IP.TXT cannot be written (a folder in its place) has failed: --once
// exits 1 and stores nothing, so the next run reports the address again.
// The IPv6 watch as a user runs it: the settings.ini of a check with bIPv6=1, whose IPv6
// source is reached over ::1.
std::string WithIPv6(const Config& config, const std::string& source6, const std::string& lastIP6) {
    std::string ini = IniText(config);
    const std::string head = "[SETTING]\n";
    ini.insert(head.size(), "bIPv6=1\nstrIPSource6=" + source6 + "\nstrFmt6=*\nbCheckIP=1\n");
    ini += "LastIP6=" + lastIP6 + "\n";
    return ini;
}

// Writes what the command was given: its family, the addresses and its argument.
std::string EnvironmentScript(const std::string& dir) {
    const std::string path = dir + "/record env.sh";
    WriteBytes(path,
               "#!/bin/sh\n"
               "printf '%s|%s|%s|%s|%s|%s|%s\\n' \"$ZEMBRA_FAMILY\" \"$ZEMBRA_IP\" "
               "\"$ZEMBRA_OLD_IP\" \"$ZEMBRA_IP6\" \"$ZEMBRA_OLD_IP6\" \"$ZEMBRA_IPTXT\" \"$1\" "
               ">> \"$(dirname \"$0\")/env.txt\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

TEST_F(Process, OnceWithIPv6ReportsTheIPv6ChangeAloneOverIPv6) {
    web_ = std::make_unique<NginxServer>();
    ASSERT_TRUE(web_->Start({{"ip.html", "<html><body>IP:[100.128.0.7]</body></html>\n"},
                             {"ip6.txt", "2400:cb00::2\n"}}))
        << web_->Error();
    Config config;
    config.source = SourceUrl();
    config.exec = true;
    config.command = EnvironmentScript(dir_);
    config.lastIP = "100.128.0.7";
    const std::string source6 = "http://[::1]:" + std::to_string(web_->port()) + "/ip6.txt";
    WriteBytes(File("settings.ini"), WithIPv6(config, source6, "2400:cb00::1"));

    Outcome run = Zembra({"--headless", "--once", "--dir", dir_});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    const auto bodies = Bodies(run.out);
    EXPECT_TRUE(Has(bodies, "最新IP: [100.128.0.7], 已报告的IP: [100.128.0.7]."));
    EXPECT_TRUE(Has(bodies, "最新IPv6: [2400:cb00::2], 已报告的IPv6: [2400:cb00::1]."));
    EXPECT_EQ(ReadBytes(File("IP6.TXT")), AddressFileBytes("2400:cb00::2"));
    EXPECT_FALSE(Exists(File("IP.TXT"))) << "an IPv6 change writes only IP6.TXT";
    for (int i = 0; i < 100 && !Exists(File("env.txt")); ++i) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(ReadBytes(File("env.txt")), "6|100.128.0.7|100.128.0.7|2400:cb00::2|2400:cb00::1|" +
                                              File("IP6.TXT") + "|" + File("IP6.TXT") + "\n");
    const plat::Profile ini = plat::Profile::Parse(Ini());
    std::u16string last4, last6;
    EXPECT_TRUE(ini.Get(u"IP", u"LastIP", last4));
    EXPECT_TRUE(ini.Get(u"IP", u"LastIP6", last6));
    EXPECT_EQ(last4, u"100.128.0.7");
    EXPECT_EQ(last6, u"2400:cb00::2");
    // The IPv6 source was asked over IPv6, by its bracketed literal.
    EXPECT_NE(web_->AccessLog().find("GET /ip6.txt HTTP/1.1|[::1]:"), std::string::npos)
        << web_->AccessLog();

    // A failing IPv6 query fails the run though IPv4 succeeds, and stores nothing.
    ASSERT_TRUE(web_->SetFile("ip6.txt", "fd00::7\n"));
    run = Zembra({"--headless", "--once", "--dir", dir_});
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(
        Has(Bodies(run.out), "IPv6地址检查失败: [fd00::7] 不是全球单播地址(2000::/3), 不予采用."));
    EXPECT_EQ(ReadBytes(File("IP6.TXT")), AddressFileBytes("2400:cb00::2"));
}

// Both families read from an interface of a network namespace of the run's own: the
// deprecated IPv6 address is passed over, and a missing interface says so.
TEST_F(Process, OnceReadsBothAddressesFromAnInterface) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a network namespace needs root";
    }
    const std::string setup =
        "ip link set lo up && ip addr add 100.128.0.20/32 dev lo && "
        "ip -6 addr add 2400:cb00::6/128 dev lo preferred_lft 0 valid_lft forever nodad && "
        "ip -6 addr add 2400:cb00::5/128 dev lo nodad && exec \"$@\"";
    auto runIn = [&](const std::string& source6) {
        Config config;
        config.source = "iface:lo";
        config.fmt = "*";
        WriteBytes(File("settings.ini"), WithIPv6(config, source6, "::"));
        return Wait(
            Spawn({"-n", "sh", "-c", setup, "sh", Program(), "--headless", "--once", "--dir", dir_},
                  {}, {}, "/usr/bin/unshare"));
    };
    Outcome run = runIn("iface:lo");
    if (run.code != 0 && run.out.empty()) {
        GTEST_SKIP() << "no network namespace here: " << run.err;
    }
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    auto bodies = Bodies(run.out);
    EXPECT_TRUE(Has(bodies, "读取网络接口 [lo] 成功: 100.128.0.20.")) << run.out;
    EXPECT_TRUE(Has(bodies, "读取网络接口 [lo] 成功: 2400:cb00::5.")) << run.out;
    const plat::Profile ini = plat::Profile::Parse(Ini());
    std::u16string last4, last6;
    EXPECT_TRUE(ini.Get(u"IP", u"LastIP", last4));
    EXPECT_TRUE(ini.Get(u"IP", u"LastIP6", last6));
    EXPECT_EQ(last4, u"100.128.0.20");
    EXPECT_EQ(last6, u"2400:cb00::5");

    run = runIn("iface:nosuch0");
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Has(Bodies(run.out), "读取网络接口 [nosuch0] 失败: 没有这个网络接口.")) << run.out;
}

TEST_F(Process, OnceWhoseAddressFileCannotBeWrittenExitsOne) {
    StartIpSource();
    Config config;
    config.source = SourceUrl();
    config.exec = true;
    config.command = "/bin/true";
    WriteIni(config);
    std::filesystem::create_directory(File("IP.TXT"));
    Outcome run = Zembra({"--headless", "--once", "--dir", dir_});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_EQ(StoredIP(), "(none)");
    EXPECT_TRUE(Has(Bodies(run.out), "无法创建文件: " + File("IP.TXT") + ".")) << run.out;
}

// Pages framed so that a client could take them for whole when they are not, or could
// take their framing for text: a chunk-size line without a digit is a failed receive, not
// the last chunk (81.2.3.4 was never the address), and of both framings the transfer
// coding decides (the length would have made "9\r\n81.2.3.45" the address).
TEST_F(Process, OnceReadsAPageByItsFramingOrFailsWithoutStoring) {
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        std::string response;
        int code;
        std::string stored;
    };
    const Case cases[] = {
        {chunked + "8\r\n81.2.3.4\r\nzz\r\n1\r\n5\r\n0\r\n\r\n", 1, "(none)"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 13\r\nTransfer-Encoding: chunked\r\n\r\n"
         "9\r\n81.2.3.45\r\n0\r\n\r\n",
         0, "81.2.3.45"},
        {"HTTP/1.1 200 OK\r\nContent-Length: +9\r\n\r\n81.2.3.45", 1, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        std::filesystem::remove(File("settings.ini"));
        ScriptedServer source(Reply(c.response));
        Config config;
        config.source = "http://127.0.0.1:" + std::to_string(source.port()) + "/ip";
        config.fmt = "*";
        WriteIni(config);
        Outcome run = Zembra({"--headless", "--once", "--dir", dir_});
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        EXPECT_EQ(StoredIP(), c.stored);
        EXPECT_EQ(Has(Bodies(run.out), "接收IP源数据失败."), c.code == 1) << run.out;
    }
}

// IP.TXT and TESTIP.TXT are files of the user's like any other: made with the umask.
TEST_F(Process, AddressFilesAreMadeWithTheUsersUmask) {
    StartIpSource();
    Config config;
    config.source = SourceUrl();
    config.exec = true;
    config.command = CommandScript();
    WriteIni(config);
    const mode_t before = ::umask(077);
    Outcome once = Zembra({"--headless", "--once", "--dir", dir_});
    Outcome test = Zembra({"--headless", "--test", "command", "--dir", dir_});
    ::umask(before);
    EXPECT_EQ(once.code, 0) << once.out << once.err;
    EXPECT_EQ(test.code, 0) << test.out << test.err;
    for (const char* name : {"IP.TXT", "TESTIP.TXT"}) {
        struct stat st {};
        ASSERT_EQ(::stat(File(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << name;
    }
    ASSERT_TRUE(WaitCommandRuns(2));
}

// A check with the mail off, an ASCII password stored and an ASCII page opens none of the
// C library's converter modules: ASCII is the same bytes in every code page.
TEST_F(Process, AnAsciiCheckLoadsNoConverterModule) {
    StartIpSource();
    Config config;
    config.source = SourceUrl();
    WriteIni(config);
    const Outcome run = Zembra({"--headless", "--once", "--dir", dir_}, {"LD_DEBUG=files"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("file=libc.so"), std::string::npos) << "the loader reports its files";
    EXPECT_EQ(run.err.find("/gconv/"), std::string::npos) << run.err;
}

// An https source with the authority of its certificate trusted through SSL_CERT_FILE: the
// check and the IP source test read it; with a certificate nobody trusts the check fails
// with the reason and stores nothing.
TEST_F(Process, HttpsSourceIsReadWhenItsCertificateIsTrusted) {
    TestPki pki;
    ASSERT_TRUE(pki.Create()) << pki.error;
    const std::string page = "<html><body>IP:[" + std::string(kAddress) + "]</body></html>\n";
    NginxServer good;
    good.UseTls(pki.loopback.certFile, pki.loopback.keyFile);
    ASSERT_TRUE(good.Start({{"ip.html", page}})) << good.Error();
    NginxServer stranger;
    stranger.UseTls(pki.untrusted.certFile, pki.untrusted.keyFile);
    ASSERT_TRUE(stranger.Start({{"ip.html", page}})) << stranger.Error();
    // Names only one of the two authorities, which is what makes the stranger's certificate fail
    // while everything else about the two servers is alike.
    const std::vector<std::string> trust = {"SSL_CERT_FILE=" + pki.trusted.caFile()};
    auto source = [](const NginxServer& server) {
        // The scheme in capitals has to be recognised as well. The host is written as localhost,
        // the name that also appears in the message about the failed connection.
        return "HTTPS://localhost:" + std::to_string(server.port()) + "/ip.html";
    };
    // The order of the three runs matters: the failing one and the test come first, while nothing
    // is stored, so that "(none)" can be checked after each. The run that stores the address is
    // last.
    Config config;
    config.source = source(stranger);
    WriteIni(config);
    Outcome run = Zembra({"--headless", "--once", "--dir", dir_}, trust);
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_TRUE(Has(Bodies(run.out), "与 [localhost:" + std::to_string(stranger.port()) +
                                         "] 建立加密连接失败: 证书不受信任."))
        << run.out;
    EXPECT_EQ(StoredIP(), "(none)");

    config.source = source(good);
    WriteIni(config);
    run = Zembra({"--headless", "--test", "ip", "--dir", dir_}, trust);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(StoredIP(), "(none)") << "the test stores nothing";
    run = Zembra({"--headless", "--once", "--dir", dir_}, trust);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(Has(Bodies(run.out), "读取成功: 203.0.113.7. 格式: IP:[*].")) << run.out;
    EXPECT_EQ(StoredIP(), kAddress);
}

// Without a usable TLS library an https source fails with that reason; nothing else needs
// the library.
TEST_F(Process, WithoutTheTlsLibraryAnHttpsSourceSaysSo) {
    // NO_LIBSSL_DIR is a string literal from the build, joined to the text before it at compile
    // time. The dynamic loader searches LD_LIBRARY_PATH before the system's default folders, so
    // the child meets this folder first.
    const std::vector<std::string> env = {"LD_LIBRARY_PATH=" NO_LIBSSL_DIR};
    NginxServer web;
    TestPki pki;
    ASSERT_TRUE(pki.Create()) << pki.error;
    web.UseTls(pki.loopback.certFile, pki.loopback.keyFile);
    ASSERT_TRUE(web.Start({{"ip.html", "IP:[203.0.113.7]"}})) << web.Error();
    Config config;
    config.source = "https://localhost:" + std::to_string(web.port()) + "/ip.html";
    WriteIni(config);
    Outcome run = Zembra({"--headless", "--once", "--dir", dir_}, env);
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_TRUE(Has(Bodies(run.out), "与 [localhost:" + std::to_string(web.port()) +
                                         "] 建立加密连接失败: 无法加载TLS库."))
        << run.out;
    EXPECT_EQ(StoredIP(), "(none)");

    // Same environment, plain http: the run succeeds, so the program starts and reports without
    // the library and needs it for encrypted connections alone.
    StartIpSource();
    config.source = SourceUrl();
    WriteIni(config);
    run = Zembra({"--headless", "--once", "--dir", dir_}, env);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(StoredIP(), kAddress);
}

TEST_F(Process, FolderFromTheEnvironmentOrRelative) {
    StartIpSource();
    Config config;
    config.source = SourceUrl();
    // The second run finds the address that the first one stored. Without this setting it would
    // have nothing to report, and the command whose argument is checked below would not run.
    config.alwaysReport = true;
    config.exec = true;
    config.command = CommandScript();
    WriteIni(config);
    Outcome run = Zembra({"--headless", "--once"}, {"ZEMBRA_DIR=" + dir_});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(StoredIP(), kAddress);
    ASSERT_TRUE(WaitCommandRuns(1));

    // A folder given relative to where the program starts: the command still gets the
    // full path of IP.TXT.
    const std::filesystem::path folder(dir_);
    // For a data folder /a/b the child starts in /a and gets "--dir b". The command must still
    // receive /a/b/IP.TXT, because it could not rely on a path relative to someone else's folder.
    run = Zembra({"--headless", "--once", "--dir", folder.filename().string()}, {},
                 folder.parent_path().string());
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    ASSERT_TRUE(WaitCommandRuns(2));
    // The script's record goes on across runs, so index 1 is the second run.
    EXPECT_EQ(CommandArgs()[1], "1|" + File("IP.TXT"));
}

TEST_F(Process, TestsOfTheSettingsPageWithTheSavedSettings) {
    StartIpSource();
    StartMailServer();
    Config good;
    good.source = SourceUrl();
    good.command = CommandScript();
    good.port = mail_->port();
    WriteIni(good);
    for (const char* test : {"ip", "mail", "command"}) {
        Outcome run = Zembra({"--headless", "--test", test, "--dir", dir_});
        EXPECT_EQ(run.code, 0) << test << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find(kPassword), std::string::npos);
    }
    // Checked after all three runs: one mail and one command in total show that each test does its
    // own part and nothing of the others.
    EXPECT_EQ(mail_->MailCount(), 1);
    ASSERT_TRUE(WaitCommandRuns(1));
    EXPECT_EQ(CommandArgs(), std::vector<std::string>{"1|" + File("TESTIP.TXT")});
    EXPECT_EQ(StoredIP(), "(none)") << "the tests store nothing";

    // A copy of the working settings with two values spoilt: a format without "*" and no
    // recipients. Each of the two tests must name its own problem and not the other's.
    Config bad = good;
    bad.fmt = "IP:[]";
    bad.recipients = "";
    WriteIni(bad);
    const std::pair<const char*, const char*> refusals[] = {
        {"ip", "测试结束: 格式字符串中至少应该包含一个 \"*\" 字符."},
        {"mail", "测试邮件结束: SMTP服务器地址/发件人/收件人/密码/内容 不能为空."},
    };
    for (const auto& [test, line] : refusals) {
        Outcome run = Zembra({"--headless", "--test", test, "--dir", dir_});
        EXPECT_EQ(run.code, 1) << test << "\n" << run.out << run.err;
        EXPECT_TRUE(Has(Bodies(run.out), line)) << run.out;
    }
    // The spoilt format and recipients are still in place, but the command test looks at neither
    // and fails on the missing program.
    bad.command = File("missing program");
    WriteIni(bad);
    Outcome run = Zembra({"--headless", "--test", "command", "--dir", dir_});
    EXPECT_EQ(run.code, 1) << run.out;
    EXPECT_TRUE(Has(Bodies(run.out), "测试结束:运行失败.")) << run.out;
}

TEST_F(Process, TestRunsAloneEvenWithAutoRun) {
    StartIpSource();
    Config config;
    config.source = SourceUrl();
    config.autoRun = true;
    config.exec = true;
    config.command = CommandScript();
    WriteIni(config);
    Outcome run = Zembra({"--headless", "--test", "command", "--dir", dir_});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // Compared as a whole: a cycle started by autoRun would have logged its timer line as well.
    EXPECT_EQ(Bodies(run.out), std::vector<std::string>{"测试结束:运行成功."});
    ASSERT_TRUE(WaitCommandRuns(1));
    // A command that the cycle had started might not have recorded itself yet, so it is given time
    // before the single run is checked.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(CommandArgs(), std::vector<std::string>{"1|" + File("TESTIP.TXT")});
    EXPECT_EQ(StoredIP(), "(none)");
    EXPECT_FALSE(Exists(File("IP.TXT")));
}

TEST_F(Process, HeadlessRunsTheCycleUntilTerminated) {
    StartIpSource();
    Config config;
    config.source = SourceUrl();
    WriteIni(config);
    // Spawn and not Zembra, as this mode does not end by itself and the test has to send the
    // signal.
    const pid_t pid = Spawn({"--headless", "--dir", dir_});
    // Its first check stores the address; then it waits for the next one.
    const auto until = std::chrono::steady_clock::now() + 30s;
    // The stored address is the sign that the first check is over. The deadline keeps a child that
    // never stores from holding up the test.
    while (StoredIP() != kAddress && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(StoredIP(), kAddress);
    kill(pid, SIGTERM);
    Outcome run = Wait(pid, 20s);
    // Code 0 means that the program handled SIGTERM and left in order. Ended by the signal itself
    // it would give 1015.
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    const auto bodies = Bodies(run.out);
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.front(), "定时器[10分钟]设置成功,开始运行 ... ");
}

TEST_F(Process, OnceEndsOnTerminationWhileTheSourceKeepsItWaiting) {
    // A source that takes the connection and never answers: the query would wait a minute.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port is 0 from the initialisation, so the kernel picks a free one and getsockname reads
    // back which.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Nothing calls accept. The kernel completes the connection from the backlog, so the child
    // connects and then waits for an answer that does not come.
    ASSERT_EQ(listen(listener, 4), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    Config config;
    config.source = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/ip.html";
    WriteIni(config);
    for (int signal : {SIGTERM, SIGINT}) {
        const pid_t pid = Spawn({"--headless", "--once", "--dir", dir_});
        const auto until = std::chrono::steady_clock::now() + 20s;
        // The log line tells that the query has begun. As it speaks of connecting, a further 100
        // ms lets the child get on to waiting for the answer before the signal comes.
        while (ReadBytes(outDir_ + "/out").find("正在连接到IP源") == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
        }
        std::this_thread::sleep_for(100ms);
        kill(pid, signal);
        // Well before the query's own minute is up.
        Outcome run = Wait(pid, 20s);
        // Unlike the cycle, which exits with 0 on SIGTERM, a --once cut short has not done its one
        // check and reports failure. Ended by the signal itself it would give 1015 or 1002.
        EXPECT_EQ(run.code, 1) << signal << run.out << run.err;
        EXPECT_EQ(StoredIP(), "(none)");
    }
    close(listener);
}

// A page may hold terminal escapes; on standard output they arrive as text.
TEST_F(Process, ControlCharactersOfThePageReachTheTerminalEscaped) {
    web_ = std::make_unique<NginxServer>();
    // A sequence that sets the window title, one that turns text red, then a carriage return, DEL,
    // U+009B as its two UTF-8 bytes, and a tab. U+009B is a control character too, and some
    // terminals take it for the start of a sequence.
    const std::string address = "\x1B]0;owned\x07\x1B[31m1.2.3.4\r\x7F\xC2\x9B\t";
    ASSERT_TRUE(web_->Start({{"ip.html", "IP:<" + address + ">"}})) << web_->Error();
    Config config;
    config.source = SourceUrl();
    // The address contains square brackets of its own. With the format IP:[*] its second character
    // could already be taken for the end, so this page uses angle brackets.
    config.fmt = "IP:<*>";
    WriteIni(config);
    Outcome run = Zembra({"--headless", "--once", "--dir", dir_});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    for (char c : {'\x1B', '\x07', '\x7F'}) {
        EXPECT_EQ(run.out.find(c), std::string::npos) << int(c);
    }
    EXPECT_EQ(run.out.find("\xC2\x9B"), std::string::npos);
    // Characters are escaped by code point and not by byte, so the bytes C2 9B become the single
    // \x9B. The carriage return becomes \x0D, and the tab stays as it is.
    const std::string shown = "\\x1B]0;owned\\x07\\x1B[31m1.2.3.4\\x0D\\x7F\\x9B\t";
    EXPECT_TRUE(Has(Bodies(run.out), "读取成功: " + shown + ". 格式: IP:<*>.")) << run.out;
    EXPECT_EQ(StoredIP(), address) << "the address itself is kept as it came";
}

TEST_F(Process, HelpVersionAndBadOptions) {
    Outcome help = Zembra({"--help"});
    EXPECT_EQ(help.code, 0);
    // Every option, every variable the program reads or sets, every file.
    for (const char* word :
         {"hide", "--headless", "--once", "--test ip|mail|command", "--dir DIR", "--help",
          "--version", "ZEMBRA_DIR", "SSL_CERT_FILE", "SSL_CERT_DIR", "XDG_CONFIG_HOME",
          "ZEMBRA_IP ", "ZEMBRA_OLD_IP", "ZEMBRA_IPTXT", "settings.ini", "IP.TXT", "TESTIP.TXT",
          "autostart/zembra.desktop", "double quote"}) {
        EXPECT_NE(help.out.find(word), std::string::npos) << word << "\n" << help.out;
    }
    for (const char* word : {"APPDATA", "HKEY_CURRENT_USER", "Ctrl+Break"}) {
        EXPECT_EQ(help.out.find(word), std::string::npos) << word << "\n" << help.out;
    }
    Outcome version = Zembra({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out, "Zembra " ZEMBRA_VERSION "\n");

    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--headless", "--test"},
        {"--headless", "--test", "dns"},
        {"--once"},
        {"--test", "ip"},
        {"--headless", "--once", "--test", "ip"},
        {"--headless", "--dir"},
        {"--headless", "--once", "--dir", dir_ + "/no such folder"},
    };
    for (const auto& args : bad) {
        Outcome run = Zembra(args);
        EXPECT_EQ(run.code, 2) << args.back() << "\n" << run.out << run.err;
        EXPECT_FALSE(run.err.empty()) << args.back();
        EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << "the hint, not the whole usage";
        EXPECT_FALSE(Exists(File("settings.ini")));
    }
    EXPECT_EQ(Zembra({"--bogus"}).err,
              "zembra: unknown option --bogus\nTry 'zembra --help' for more information.\n");
}

// Bytes that no settings page would write: broken lines, doubled sections, values of the
// wrong kind and size, an unreadable password, bytes that are not text.
std::string NonsenseIni(const std::string& source) {
    // Built as a std::string in pieces because one of them holds a zero byte. That piece needs its
    // length of 5 spelled out, as a plain literal would end at the zero. Among the values, nMinute
    // is the smallest 32-bit integer and bPop is too large even for 64 bits. The source is the one
    // value meant to work, so that a check can still reach the server.
    return std::string("\xEF\xBB\xBF") +
           "junk without equals\n]]]\n=value without key\n[SETTING]\n"
           "bAutoRun=yes please\nbAlwaysReport=-7\nbPop=99999999999999999999\n"
           "nMinute=-2147483648\nstrIPSource=" +
           source +
           "\nstrFmt=\nbExec=1x\nstrExec=\xFF\xFE\x01\x02\n"
           "[EMAIL]\nbSendEmail=2\nstrSmtp=????\nPort=-1\nstrUserName=\"\nstrPwd=!!!not base64!!!\n"
           "strRecvName=;;;,,,\nstrContent=\"unterminated\nstrSubject=\x80\x81\x82\n"
           "[IP]\nLastIP=\n[ip]\nLastIP=second\n[SETTING\nbExec=0\n" +
           std::string("\x00\x01\x02\xFF\n", 5) + std::string(5000, 'A') + "\n";
}

TEST_F(Process, NonsenseSettingsStartAndRun) {
    StartIpSource();
    StartWithIni(NonsenseIni(SourceUrl()));
    // "yes please" does not count as a set bAutoRun, so the cycle waits for the button.
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    // The empty LastIP of [IP] counts. The "second" in the [ip] section after it does not replace
    // it.
    EXPECT_EQ(Title(), std::u16string(u" - ") + kCaption) << "the empty LastIP as it stands";
    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(WaitChecks(1));
    ui.ClickButton(Main(), plat::kIdOk);
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    // The program inside the test has to be over before the file is rewritten and a child starts
    // on the same folder.
    EndProgram();

    // And with a format that finds the address, a whole report runs from it.
    std::string ini = NonsenseIni(SourceUrl());
    // The 8 characters replaced are "strFmt=" and its line end, so the new line takes exactly the
    // place of the old one.
    ini.replace(ini.find("strFmt=\n"), 8, "strFmt=IP:[*]\n");
    WriteBytes(File("settings.ini"), ini);
    Outcome run = Zembra({"--headless", "--once", "--dir", dir_});
    // The nonsense in the mail settings decides between 0 and 1, and either will do. A crash would
    // give a code above 1000 and a hang -1, and both fail here.
    EXPECT_TRUE(run.code == 0 || run.code == 1) << run.code << run.out << run.err;
    EXPECT_TRUE(Has(Bodies(run.out), "最新IP: [203.0.113.7], 已报告的IP: [].")) << run.out;
    EXPECT_EQ(StoredIP(), kAddress) << "the command step stores, whatever the mail does";
}

// A settings.ini that is no regular file is never opened, so neither a FIFO without a
// writer nor a device that never ends holds the program up: it says it cannot read the file,
// goes on with the defaults (no mail server, so the mail test is refused) and leaves the
// file as it was.
TEST_F(Process, ASettingsFileThatIsNoFileIsNotOpened) {
    const std::string ini = File("settings.ini");
    // The empty string stands for the FIFO; the other two are reached through a symbolic link.
    for (const char* device : {"", "/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(*device ? device : "FIFO");
        // Clears what the previous pass left. Removing a symbolic link takes away the link and not
        // the device behind it, and on the first pass there is nothing to remove.
        std::filesystem::remove(ini);
        if (*device) {
            std::filesystem::create_symlink(device, ini);
        } else {
            ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
        }
        // Opening a FIFO for reading blocks until someone opens it for writing, and reading
        // /dev/zero does not end. A program that opened either would run into these 20 seconds and
        // give -1.
        Outcome run = Wait(Spawn({"--headless", "--test", "mail", "--dir", dir_}), 20s);
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_EQ(Bodies(run.out),
                  (std::vector<std::string>{
                      "配置读取失败,无法读取配置文件: " + ini, "开始测试邮件...",
                      "测试邮件结束: SMTP服务器地址/发件人/收件人/密码/内容 不能为空."}))
            << run.out;
        // symlink_status describes the link itself. The plain status would follow it and report
        // the device, so a link could not be told from what it points to.
        const auto status = std::filesystem::symlink_status(ini);
        if (*device) {
            ASSERT_TRUE(std::filesystem::is_symlink(status));
            EXPECT_EQ(std::filesystem::read_symlink(ini), device);
        } else {
            EXPECT_TRUE(std::filesystem::is_fifo(status));
        }
        // The one entry is settings.ini itself. The child's output lies outside this folder and
        // does not count.
        EXPECT_EQ(CountEntries(dir_), 1u) << "nothing written beside it";
    }
}

// The files a running process has mapped, from its own map.
std::set<std::string> MappedFiles(pid_t pid) {
    std::set<std::string> files;
    std::istringstream maps(ReadBytes("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);) {
        // The columns before the path contain no slash, so the first one starts the path.
        // Anonymous memory and entries such as [heap] have none and are left out. A library is
        // mapped in several pieces, which the set reduces to one entry.
        const size_t path = line.find('/');
        if (path != std::string::npos) {
            files.insert(line.substr(path));
        }
    }
    return files;
}

bool HasLibrary(const std::set<std::string>& files, const std::string& prefix) {
    return std::any_of(files.begin(), files.end(), [&](const std::string& file) {
        // Compares with the start of the file name alone, so "libQt" fits /usr/lib/libQt6Core.so.6
        // but not a folder called libQt.
        return std::filesystem::path(file).filename().string().rfind(prefix, 0) == 0;
    });
}

// A loopback server that takes connections and never answers: a program that reached it
// waits there with every library its mode needs loaded.
class SilentServer {
  public:
    // Binds port 0 and reads back the one the kernel chose. The checks are EXPECT because ASSERT
    // cannot be used in a constructor.
    SilentServer() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(listen(listener_, 8), 0);
        EXPECT_EQ(getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer() {
        for (int c : taken_) {
            close(c);
        }
        close(listener_);
    }
    // The object owns its descriptors, and a copy would close them a second time.
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }

    bool TakeConnection(std::chrono::milliseconds timeout) {
        pollfd p{listener_, POLLIN, 0};
        // Waits for a connection first, so that accept4 does not block beyond the timeout. Both a
        // timeout and an error count as no connection.
        if (poll(&p, 1, static_cast<int>(timeout.count())) != 1) {
            return false;
        }
        const int c = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c >= 0) {
            // Kept open until the destructor. Closing it here would end the client's wait, and the
            // child might be gone before its map is read.
            taken_.push_back(c);
        }
        return c >= 0;
    }

  private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> taken_;
};

TEST_F(Process, HeadlessModesLoadNoQt) {
    SilentServer silent;
    Config config;
    config.source = "http://127.0.0.1:" + std::to_string(silent.port()) + "/ip.html";
    // The mail port is the same silent server, so the mail test ends up waiting there just as the
    // modes that read the source do.
    config.port = silent.port();
    WriteIni(config);
    const std::vector<std::vector<std::string>> modes = {
        {"--headless"},
        {"--headless", "--once"},
        {"--headless", "--test", "ip"},
        {"--headless", "--test", "mail"},
    };
    // A copy of each mode, since --dir is added to it. The trace is taken before that and so names
    // the mode and not the folder.
    for (auto args : modes) {
        SCOPED_TRACE(args.back());
        args.insert(args.end(), {"--dir", dir_});
        const pid_t pid = Spawn(args);
        // Connected to its peer: the mode has everything it will use loaded.
        const bool reached = silent.TakeConnection(20s);
        // Read while the child is still running, because its map is gone once it has ended. The
        // child is then ended and collected before reached is checked, so a failed check leaves no
        // process behind.
        const auto files = MappedFiles(pid);
        kill(pid, SIGTERM);
        Outcome run = Wait(pid, 20s);
        ASSERT_TRUE(reached) << run.out << run.err;
        // Without this check an empty map would satisfy the two that follow, as neither library
        // would be found in it.
        EXPECT_TRUE(HasLibrary(files, "libsmtp.so")) << "the map was read";
        EXPECT_FALSE(HasLibrary(files, "libQt")) << run.out;
        EXPECT_FALSE(HasLibrary(files, "zembra-desktop")) << run.out;
    }
}

TEST_F(Process, ShortModesLoadNoQt) {
    Config config;
    config.exec = true;
    config.command = CommandScript();
    WriteIni(config);
    // Too short-lived to read their maps from outside: the loader's own record of every
    // file it loads (dlopen included) stands in for it.
    const std::vector<std::vector<std::string>> modes = {
        {"--help"}, {"--version"}, {"--headless", "--test", "command", "--dir", dir_}};
    for (const auto& args : modes) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const std::string record = dir_ + "/loader";
        // glibc adds a dot and the process id to the name given in LD_DEBUG_OUTPUT, so the records
        // are called loader.1234 and the like. They are found by that prefix below.
        Outcome run = Zembra(args, {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + record});
        EXPECT_EQ(run.code, 0) << run.err;
        std::string loaded;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().filename().string().rfind("loader.", 0) == 0) {
                loaded += ReadBytes(entry.path().string());
                // Removed once read, so the next mode is judged by its own records alone.
                std::filesystem::remove(entry.path());
            }
        }
        // As with the maps, a library that has to be there shows that the two absences below mean
        // something.
        EXPECT_NE(loaded.find("libsmtp.so"), std::string::npos) << "the record was kept";
        EXPECT_EQ(loaded.find("libQt"), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find("zembra-desktop"), std::string::npos) << loaded;
    }
}

#ifdef ZEMBRA_WITH_QT
TEST_F(Process, DesktopLoadsItsModuleAndQt) {
    SilentServer silent;
    Config config;
    config.source = "http://127.0.0.1:" + std::to_string(silent.port()) + "/ip.html";
    // Makes the desktop start its cycle without a click, so that it connects to the silent server
    // and can be caught waiting there.
    config.autoRun = true;
    WriteIni(config);
    // Qt's offscreen platform needs no display, and Spawn has removed the variables that would
    // lead to one.
    const pid_t pid = Spawn({"--dir", dir_}, {"QT_QPA_PLATFORM=offscreen"});
    // Its first check reaches the source once the window is up.
    const bool reached = silent.TakeConnection(30s);
    // The map is read before the signal and reached is checked after the child has ended, for the
    // same reasons as in the headless modes.
    const auto files = MappedFiles(pid);
    kill(pid, SIGTERM);
    Outcome run = Wait(pid, 20s);
    ASSERT_TRUE(reached) << run.out << run.err;
    EXPECT_TRUE(HasLibrary(files, "zembra-desktop.so"));
    EXPECT_TRUE(HasLibrary(files, "libQt6Widgets"));
}

// A copy of the program without its module beside it, as a broken install leaves it:
// the desktop says why it cannot start and points to the headless mode; that still runs.
TEST_F(Process, DesktopWithoutItsModuleSaysSo) {
    const std::filesystem::path copy = dir_ + "/copy/bin";
    std::filesystem::create_directories(copy);
    const std::filesystem::path built = std::filesystem::path(Program()).parent_path();
    // Copies the program and the library it needs in order to start. zembra-desktop.so is left out
    // on purpose, and the message must name it.
    for (const char* file : {"zembra", "libsmtp.so"}) {
        std::filesystem::copy_file(built / file, copy / file);
    }
    Outcome run = Wait(Spawn({"--dir", dir_}, {"QT_QPA_PLATFORM=offscreen"}, {}, copy / "zembra"));
    // The same code as for a bad option: the desktop could not start at all, as opposed to a run
    // that failed.
    EXPECT_EQ(run.code, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("zembra: the desktop cannot be loaded: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zembra-desktop.so"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("run zembra --headless"), std::string::npos) << run.err;
    run = Wait(Spawn({"--version"}, {}, {}, copy / "zembra"));
    EXPECT_EQ(run.code, 0) << run.err;
}
#endif

}  // namespace
}  // namespace app_testing
