#include "app_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "log/logger.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "program_files.h"
#include "resources.h"
#include "settings/password.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace app_testing {

namespace {

// "MM/DD/YYYY-HH:MM:SS - " opens every line.
constexpr size_t kStampLength = 22;

struct CapturedLog {
    std::mutex mutex;
    std::vector<std::u16string> lines;
};

CapturedLog& Captured() {
    // The store outlives each fixture and each appender, which is why SetUp has to clear it.
    static CapturedLog log;
    return log;
}

// Lines arrive on whichever thread commits them, under the log's own lock.
class Capture : public TavoLogger::Appender {
  public:
    int write(const std::u16string& line) override {
        std::lock_guard guard(Captured().mutex);
        Captured().lines.push_back(line);
        return 0;
    }
    bool isReady() const override { return true; }
    void close() override {}
};

// The threads of this process.
size_t ThreadCount() {
    size_t n = 0;
    std::error_code ec;
    // The error_code forms end the loop instead of throwing. If the directory cannot be opened,
    // the count is 0.
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        ++n;
    }
    return n;
}

}  // namespace

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::string AddressFileBytes(std::string_view address) {
    return "\xFF\xFE" + Utf16Le(Wide(address));
}

std::string HostName() {
    // The array is zeroed and one byte longer than the size passed on, so a name cut off at 260
    // bytes still ends in a null.
    char name[261] = {};
    return gethostname(name, 260) == 0 ? name : "Unknown PC Name";
}

Config Checking(std::string url) {
    Config config;
    config.source = std::move(url);
    return config;
}

std::string IniText(const Config& c) {
    std::ostringstream ini;
    // The stream writes a bool as 0 or 1, since boolalpha is not set.
    ini << "[SETTING]\n"
        << "bAutoRun=" << c.autoRun << "\n"
        << "bAlwaysReport=" << c.alwaysReport << "\n"
        << "bPop=" << c.pop << "\n";
    if (!c.source.empty()) {
        ini << "strIPSource=" << c.source << "\n";
    }
    ini << "strFmt=" << c.fmt << "\n"
        << "nMinute=" << c.minute << "\n"
        << "bExec=" << c.exec << "\n"
        << "strExec=" << c.command << "\n"
        << "[EMAIL]\n"
        << "bSendEmail=" << c.sendEmail << "\n"
        << "strSmtp=" << c.smtp << "\n"
        << "Port=" << c.port << "\n"
        << "strUserName=" << c.user << "\n"
        << "strPwd=" << Utf8(EncryptPassword(Wide(c.password))) << "\n"
        << "strRecvName=" << c.recipients << "\n"
        << "strContent=" << c.content << "\n";
    if (!c.subject.empty()) {
        ini << "strSubject=" << c.subject << "\n";
    }
    // This section comes last because a key belongs to the section above it; strSubject written
    // after it would no longer be in EMAIL.
    if (!c.lastIP.empty()) {
        ini << "[IP]\nLastIP=" << c.lastIP << "\n";
    }
    return ini.str();
}

void AppTest::SetUp() {
    // A thread made and joined first: a runtime that starts a helper of its own with the
    // first thread (the thread sanitizer does) has it counted from here.
    std::thread([] {}).join();
    // This is the baseline for EndProgram, so it must be taken before the program can start a
    // worker.
    threadsAtStart_ = ThreadCount();
    plat::SetUi(&ui);
    // A blank in the folder's name: the command must still get IP.TXT as one argument.
    std::string pattern = (std::filesystem::temp_directory_path() / "zembra app-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable string.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // The autostart entry of the settings lives here too, never in the user's own folder.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    SetProgramFolder(Wide(dir_));
    ForgetLines();
}

void AppTest::EndProgram() {
    // TearDown calls this even if the test already has, so the exit is taken only while the window
    // exists.
    if (g_pMainDlg && g_pMainDlg->GetSafeHwnd()) {
        g_pMainDlg->OnExit();
    }
    // With the window gone no worker starts, and those under way get their answers at
    // once; a query or mail in the tests ends within seconds.
    const auto until = std::chrono::steady_clock::now() + 90s;
    // The workers cannot be joined from here, so the fall of the thread count back to the baseline
    // is the sign that they are done.
    while (ThreadCount() > threadsAtStart_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_LE(ThreadCount(), threadsAtStart_) << "a worker did not end";
    theApp.ExitInstance();
}

void AppTest::TearDown() {
    EndProgram();
    std::error_code ec;
    // The folder goes after the program, whose files are in it. The mail and web servers are
    // members and stay up until the fixture is destroyed.
    std::filesystem::remove_all(dir_, ec);
}

void AppTest::StartIpSource(const std::string& address) {
    web_ = std::make_unique<NginxServer>();
    ASSERT_TRUE(web_->Start({{"ip.html", "<html><body>IP:[" + address + "]</body></html>\n"}}))
        << web_->Error();
}

void AppTest::SetAddress(const std::string& address) {
    // Needs StartIpSource first, as SourceUrl does; web_ is null until then.
    ASSERT_TRUE(web_->SetFile("ip.html", "<html><body>IP:[" + address + "]</body></html>\n"));
}

std::string AppTest::SourceUrl() const {
    return "http://127.0.0.1:" + std::to_string(web_->port()) + "/ip.html";
}

void AppTest::StartMailServer(SmtpServer::Auth auth) {
    mail_ = std::make_unique<SmtpServer>();
    mail_->OfferAuth(auth);
    ASSERT_TRUE(mail_->Start(kUser, kPassword)) << mail_->Error();
}

std::string AppTest::CommandScript() {
    const std::string path = File("record command.sh");
    // The copy is renamed into place, so copy.bin appears whole. The line in args.txt is written
    // last, so a run that WaitCommandRuns has counted is done with its copy. The line starts with
    // the argument count: a path split at its blank would give 2 instead of 1.
    WriteBytes(path,
               "#!/bin/sh\n"
               "d=$(dirname \"$0\")\n"
               "cp \"$1\" \"$d/copy.tmp\" && mv \"$d/copy.tmp\" \"$d/copy.bin\"\n"
               "printf '%s|%s\\n' \"$#\" \"$1\" >> \"$d/args.txt\"\n");
    chmod(path.c_str(), 0755);
    return path;
}

void AppTest::Start(const Config& config, const std::u16string& cmdLine) {
    StartWithIni(IniText(config), cmdLine);
}

void AppTest::StartWithIni(const std::string& ini, const std::u16string& cmdLine) {
    // The settings, the appender and the command line must be in place before InitInstance, so
    // that it finds them and its first log lines are caught.
    WriteBytes(File("settings.ini"), ini);
    theLogger.addAppender(std::make_unique<Capture>());
    theApp.m_lpCmdLine = cmdLine;
    theApp.InitInstance();
    ASSERT_NE(g_pMainDlg, nullptr);
    ASSERT_NE(g_pMainDlg->GetSafeHwnd(), nullptr);
    // The callbacks hold this, so the program must have ended before the fixture goes.
    g_pMainDlg->onCheckDone = [this](bool ok) {
        ++checks_;
        checkResults_.push_back(ok);
    };
    g_pMainDlg->onTestDone = [this](bool ok) {
        ++tests_;
        testResults_.push_back(ok);
    };
}

bool AppTest::WaitChecks(int n, std::chrono::milliseconds timeout) {
    // n is the total since the fixture was made: after one check, WaitChecks(2) waits for one
    // more.
    return ui.PumpUntil([&] { return checks_ >= n; }, timeout);
}

bool AppTest::WaitTests(int n, std::chrono::milliseconds timeout) {
    return ui.PumpUntil([&] { return tests_ >= n; }, timeout);
}

std::vector<std::string> AppTest::CommandArgs() const {
    std::vector<std::string> args;
    std::istringstream in(ReadBytes(File("args.txt")));
    for (std::string line; std::getline(in, line);) {
        args.push_back(line);
    }
    return args;
}

bool AppTest::WaitCommandRuns(size_t n, std::chrono::milliseconds timeout) {
    // The command runs on its own; the loop keeps serving the window meanwhile.
    return ui.PumpUntil([&] { return CommandArgs().size() >= n; }, timeout);
}

void AppTest::Ticks(int n, unsigned id) {
    for (int i = 0; i < n; ++i) {
        // The ticks are sent directly, so a test need not wait for the clock.
        ui.SendMessageW(Main(), plat::kWmTimer, id, 0);
    }
}

std::vector<std::u16string> AppTest::StampedLines() const {
    std::lock_guard guard(Captured().mutex);
    // Returns a copy made under the lock, so a test can walk it while other threads log.
    return Captured().lines;
}

void AppTest::ForgetLines() {
    std::lock_guard guard(Captured().mutex);
    Captured().lines.clear();
}

std::vector<std::u16string> AppTest::Lines() const {
    std::vector<std::u16string> bodies;
    for (const auto& line : StampedLines()) {
        // The stamp is 10 for the date, 1 for the dash, 8 for the time and 3 for the separator, 22
        // in all. A shorter line is kept whole, since substr would throw past its end.
        bodies.push_back(line.size() >= kStampLength ? line.substr(kStampLength) : line);
    }
    return bodies;
}

int AppTest::Count(std::u16string_view body) const {
    int n = 0;
    for (const auto& line : Lines()) {
        // The whole body must match here; Mentioned accepts a part of it.
        n += line == body ? 1 : 0;
    }
    return n;
}

bool AppTest::Mentioned(std::u16string_view text) const {
    for (const auto& line : Lines()) {
        if (line.find(text) != std::u16string::npos) {
            return true;
        }
    }
    return false;
}

plat::HWND AppTest::Main() const {
    return g_pMainDlg ? g_pMainDlg->GetSafeHwnd() : nullptr;
}

plat::HWND AppTest::Page() const {
    // Needs a running program: unlike Main, this and LogPage do not check for a null dialog.
    return g_pMainDlg->SettingPage().GetSafeHwnd();
}

plat::HWND AppTest::LogPage() const {
    return g_pMainDlg->LogPage().GetSafeHwnd();
}

std::u16string AppTest::LogView() const {
    return LogPage()->GetDlgItemTextW(IDC_LOG_EDIT);
}

std::string AppTest::StoredIP() const {
    std::u16string value;
    // Parses the file anew at each call, so it shows what has reached the disk and tells a missing
    // key from an empty value.
    if (!plat::Profile::Parse(Ini()).Get(u"IP", u"LastIP", value)) {
        return "(none)";
    }
    return Utf8(value);
}

std::u16string AppTest::Title() const {
    return Main()->GetWindowTextW();
}

}  // namespace app_testing
