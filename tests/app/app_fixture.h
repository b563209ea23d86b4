// The program driven in-process on the headless backend: a program folder (with a blank
// in its path) holding settings.ini, the log's lines, the main window, and the real
// peers a check talks to: nginx as the IP source, aiosmtpd as the mail server and a
// shell script as the command.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/headless/headless_ui.h"
#include "support/files.h"
#include "support/nginx_server.h"
#include "support/smtp_server.h"
#include "support/text.h"
#include "zembra_version.h"

namespace app_testing {

using namespace std::chrono_literals;

inline constexpr const char* kUser = "watcher@example.cn";
inline constexpr const char* kPassword = "pa55:w0rd-Zembra";
inline constexpr const char16_t* kCaption = u"Zembra V" ZEMBRA_VERSION u" - by Tavo";
// What the title adds after the address while the last check has failed.
inline constexpr const char16_t* kFailedMarkText = u" [检测失败]";
inline constexpr const char* kAddress = "203.0.113.7";
inline constexpr const char* kSignature = "\r\n\r\nZembra V" ZEMBRA_VERSION " - by Tavo";

bool Exists(const std::string& path);
// What IP.TXT holds for an address: FF FE, then the address in UTF-16LE.
std::string AddressFileBytes(std::string_view address);
// The local host name as the mail should name it.
std::string HostName();

// The settings a test starts with, written as settings.ini. Empty texts are left out of
// the file, so they read as their defaults.
struct Config {
    std::string source;  // the IP source URL
    std::string fmt = "IP:[*]";
    int minute = 10;
    bool autoRun = false;
    bool alwaysReport = false;
    bool pop = true;
    bool exec = false;
    std::string command;
    bool sendEmail = false;
    std::string smtp = "127.0.0.1";
    int port = 25;
    std::string user = kUser;
    std::string password = kPassword;  // in clear; written in its stored form
    std::string recipients = "owner@example.cn";
    std::string content = "Host @HOSTNAME: @OLDIP -> @NEWIP";
    std::string subject;  // empty: the default
    std::string lastIP;   // empty: no IP section

    // Steps of a builder, so that a test names only what its check does:
    //   Start(Checking(SourceUrl()).EveryMinute().Running(CommandScript()).Mailing(port));
    Config& EveryMinute() {
        minute = 1;
        return *this;
    }
    Config& Running(std::string script) {
        exec = true;
        command = std::move(script);
        return *this;
    }
    Config& Mailing(int mailPort) {
        sendEmail = true;
        port = mailPort;
        return *this;
    }
    Config& Reported(std::string address) {
        lastIP = std::move(address);
        return *this;
    }
};
// The settings of a check of the IP source at url, nothing else done.
Config Checking(std::string url);
std::string IniText(const Config& config);

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Peers, started on demand. The page holds "IP:[address]".
    void StartIpSource(const std::string& address = kAddress);
    void SetAddress(const std::string& address);
    std::string SourceUrl() const;
    void StartMailServer(SmtpServer::Auth auth = SmtpServer::Auth::kLoginAndPlain);
    // A command that records its argument (args.txt, one line a run) and a copy of the
    // file it was given (copy.bin), in the program folder.
    std::string CommandScript();

    // Ends the program as the exit button does, waits until its workers have ended (they
    // are never joined, and must not outlive the test's objects), then shuts it down.
    void EndProgram();

    // Writes settings.ini and starts the program with the given command line.
    void Start(const Config& config, const std::u16string& cmdLine = u"");
    void StartWithIni(const std::string& ini, const std::u16string& cmdLine = u"");

    // Pumps until n checks (or tests) have ended; false on the time-out.
    bool WaitChecks(int n, std::chrono::milliseconds timeout = 30s);
    bool WaitTests(int n, std::chrono::milliseconds timeout = 30s);
    // Pumps until the command has run n times.
    bool WaitCommandRuns(size_t n, std::chrono::milliseconds timeout = 20s);
    std::vector<std::string> CommandArgs() const;
    // Delivers n ticks of the given timer to the main window, as the timer would.
    void Ticks(int n, unsigned id = 100);

    // The bodies of the log lines so far (without the time stamp), and the whole lines.
    std::vector<std::u16string> Lines() const;
    std::vector<std::u16string> StampedLines() const;
    void ForgetLines();
    int Count(std::u16string_view body) const;
    bool Logged(std::u16string_view body) const { return Count(body) > 0; }
    // Whether some line contains the text.
    bool Mentioned(std::u16string_view text) const;

    plat::HWND Main() const;
    plat::HWND Page() const;  // the settings page
    plat::HWND LogPage() const;
    std::u16string LogView() const;
    std::string File(const std::string& name) const { return dir_ + "/" + name; }
    std::u16string WFile(const std::string& name) const { return Wide(File(name)); }
    std::string Ini() const { return ReadBytes(File("settings.ini")); }
    // LastIP as the file holds it; "(none)" without the key.
    std::string StoredIP() const;
    std::u16string Title() const;

    plat::HeadlessUi ui;
    size_t threadsAtStart_ = 0;
    std::string dir_;
    std::unique_ptr<NginxServer> web_;
    std::unique_ptr<SmtpServer> mail_;
    int checks_ = 0;
    std::vector<bool> checkResults_;
    int tests_ = 0;
    std::vector<bool> testResults_;
};

}  // namespace app_testing
