// zembra.exe itself under Wine: --headless --once against the page server and aiosmtpd
// that peers.py runs, its log read from a redirected standard output.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "peers.h"
#include "platform/codepage.h"
#include "platform/module.h"
#include "settings/password.h"
#include "temp_folder.h"
#include "zembra_version.h"

namespace {

std::string Utf8(const std::u16string& text) {
    return plat::ToCodePage(plat::kCpUtf8, text);
}

std::u16string BesideThisTest(const std::u16string& name) {
    std::u16string own = plat::GetModuleFileNameW();
    return own.substr(0, own.rfind(plat::kPathSeparator) + 1) + name;
}

struct ProgramRun {
    DWORD exitCode = 0;
    std::string output;  // standard output and standard error
};

// Starts zembra.exe with arguments, its output into a pipe, and waits for its end (at most
// a minute; a program still running then is ended and the test fails).
bool RunProgram(const std::u16string& arguments, ProgramRun& run) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return false;
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = nullptr;
    start.hStdOutput = writeEnd;
    start.hStdError = writeEnd;
    std::u16string line = Quoted(BesideThisTest(u"zembra.exe")) + u" " + arguments;
    PROCESS_INFORMATION process{};
    BOOL started = ::CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr,
                                    nullptr, TRUE, 0, nullptr, nullptr, &start, &process);
    ::CloseHandle(writeEnd);
    if (!started) {
        ::CloseHandle(readEnd);
        return false;
    }
    // The output is read while the program runs (a full pipe would hold it up), and once it
    // has ended, up to what the pipe holds: its end of the pipe may outlive it, in a process
    // it started (Wine starts its desktop process from the first program that needs one,
    // with that program's standard handles).
    const ULONGLONG deadline = ::GetTickCount64() + 60000;
    bool ended = false;
    bool inTime = true;
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) {
            break;  // every write end is closed and nothing is left
        }
        if (available > 0) {
            char buffer[4096];
            DWORD n = 0;
            if (!::ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof buffer), &n,
                            nullptr)) {
                break;
            }
            run.output.append(buffer, n);
            continue;
        }
        if (ended) {
            break;
        }
        ended = ::WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
        if (!ended && ::GetTickCount64() > deadline) {
            ::TerminateProcess(process.hProcess, 99);
            ::WaitForSingleObject(process.hProcess, 10000);
            ended = true;
            inTime = false;
        }
    }
    ::CloseHandle(readEnd);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return inTime;
}

class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!Peers::Get(peers_)) {
            GTEST_SKIP() << "run through peers.py, which starts the servers";
        }
    }

    void WriteSettings(const std::u16string& page) {
        std::string port = std::to_string(peers_.smtpPort);
        WriteBytes(
            dir_.File(u"settings.ini"),
            "[SETTING]\r\nbAutoRun=0\r\nbAlwaysReport=0\r\nbPop=1\r\n"
            "strIPSource=" +
                Utf8(peers_.PageUrl(page.c_str())) +
                "\r\n"
                "strFmt=\xE6\x82\xA8\xE7\x9A\x84IP\xE5\x9C\xB0\xE5\x9D\x80\xE6\x98\xAF\xEF\xBC\x9A["
                "*]\r\n"
                "nMinute=10\r\nbExec=0\r\n"
                "[EMAIL]\r\nbSendEmail=1\r\nstrSmtp=127.0.0.1\r\nPort=" +
                port + "\r\nstrUserName=" + Utf8(peers_.user) +
                "\r\nstrPwd=" + Utf8(EncryptPassword(peers_.password)) +
                "\r\nstrRecvName=owner@example.com\r\n"
                "strContent=@OLDIP -> @NEWIP\r\n"
                "[IP]\r\nLastIP=192.0.2.1\r\n");
    }

    Peers peers_;
    // The folder reaches the program through its wide command line: Hangul is outside code
    // page 936, so an ANSI one would lose it.
    TempFolder dir_{u" 한글 目录"};
};

TEST_F(Program, OneCheckFindsTheNewAddressMailsItAndStoresIt) {
    WriteSettings(u"gb2312");
    ProgramRun run;
    ASSERT_TRUE(RunProgram(u"--headless --once --dir \"" + dir_.Path() + u"\"", run)) << run.output;
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("203.0.113.9"), std::string::npos) << run.output;
    EXPECT_NE(ReadBytes(dir_.File(u"settings.ini")).find("LastIP=203.0.113.9\r\n"),
              std::string::npos);
    EXPECT_EQ(ReadBytes(peers_.mailDir + u"\\1.body").substr(0, 24), "192.0.2.1 -> 203.0.113.9");
}

TEST_F(Program, APageWithoutTheAddressEndsWithOneAndKeepsTheOldAddress) {
    WriteSettings(u"none");
    const int mails = CountFiles(peers_.mailDir);
    ProgramRun run;
    ASSERT_TRUE(RunProgram(u"--headless --once --dir \"" + dir_.Path() + u"\"", run)) << run.output;
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_FALSE(run.output.empty()) << "the log reaches the redirected output";
    EXPECT_NE(ReadBytes(dir_.File(u"settings.ini")).find("LastIP=192.0.2.1\r\n"),
              std::string::npos);
    EXPECT_EQ(CountFiles(peers_.mailDir), mails) << "no mail";
}

TEST(ProgramStart, VersionAndUsageReachARedirectedOutput) {
    ProgramRun run;
    ASSERT_TRUE(RunProgram(u"--version", run));
    EXPECT_EQ(run.exitCode, 0u);
    // Lines end as text files on Windows do.
    EXPECT_EQ(run.output, "Zembra " ZEMBRA_VERSION "\r\n");
    ProgramRun wrong;
    ASSERT_TRUE(RunProgram(u"--no-such-option", wrong));
    EXPECT_EQ(wrong.exitCode, 2u);
    // Its one line and the hint, not the whole usage.
    EXPECT_EQ(wrong.output,
              "zembra: unknown option --no-such-option\r\n"
              "Try 'zembra --help' for more information.\r\n");
}

// The help names the folder, the log-on entry, the certificates and the end of the
// headless program as they are on Windows, and nothing of Linux.
TEST(ProgramStart, TheHelpTellsTheWindowsFacts) {
    ProgramRun run;
    ASSERT_TRUE(RunProgram(u"--help", run));
    EXPECT_EQ(run.exitCode, 0u);
    for (const char* word : {"%APPDATA%\\zembra",
                             "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                             "the value zembra", "certificate store", "Ctrl+C", "ZEMBRA_DIR",
                             "ZEMBRA_IPTXT", "double quote"}) {
        EXPECT_NE(run.output.find(word), std::string::npos) << word << "\n" << run.output;
    }
    for (const char* word : {"SIGINT", "SIGTERM", "~/.config", "XDG", "SSL_CERT", "UTF-8"}) {
        EXPECT_EQ(run.output.find(word), std::string::npos) << word << "\n" << run.output;
    }
}

}  // namespace
