#include "check_engine.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "address_check.h"
#include "engine_texts.h"
#include "iplookup/url_split.h"
#include "log_text.h"

namespace {

// What a script run as the command reads instead of parsing the UTF-16 file.
plat::Environment CommandEnvironment(const std::u16string& newIp, const std::u16string& oldIp,
                                     const std::u16string& path) {
    return {{kEnvNewIp, newIp}, {kEnvOldIp, oldIp}, {kEnvAddressFile, path}};
}

// With the check asked for: whether the text found is a public IPv4 address; logs why not.
bool AddressPassesCheck(bool checkIP, const std::u16string& text) {
    if (!checkIP) {
        return true;
    }
    AddressVerdict verdict = CheckPublicIPv4(text);
    if (verdict == AddressVerdict::Public) {
        return true;
    }
    LogLine(kCheckFailed, text, VerdictReason(verdict));
    return false;
}

}  // namespace

// nMinute x 60 in ticks. An edited settings.ini may hold a count of minutes whose seconds
// do not fit in 32 bits; it is held at the largest count that does. A count of 0 or less
// means a check on every tick, so it is held at 0, where counting down cannot overflow.
int CheckEngine::TicksPerCheck() const {
    long long ticks = static_cast<long long>(settings_.nMinute) * 60;
    return static_cast<int>(std::clamp<long long>(ticks, 0, INT_MAX));
}

bool CheckEngine::StartRunning() {
    if (running_) {
        return false;
    }
    countdown_ = TicksPerCheck();
    if (!effects_.StartTicks()) {
        LogLine(kTimerFailed);
        return false;
    }
    LogLine(kTimerStarted, settings_.nMinute);
    running_ = true;
    StartQuery();
    return true;
}

bool CheckEngine::StopRunning() {
    if (!running_) {
        return false;
    }
    if (!effects_.StopTicks()) {
        LogLine(kTimerStopFailed);
        return false;
    }
    running_ = false;
    LogLine(kTimerStopped);
    return true;
}

void CheckEngine::OnTimer() {
    if (running_ && --countdown_ <= 0) {
        countdown_ = TicksPerCheck();
        StartQuery();
    }
}

void CheckEngine::StartQuery() {
    // One query at a time: a source that answers slower than the interval must not gather
    // workers and sockets tick after tick.
    if (queryUnderway_) {
        LogLine(kCheckSkipped);
        return;
    }
    if (effects_.StartQuery(JobKind::Check, settings_.strIPSource, settings_.strFmt)) {
        queryUnderway_ = true;
    } else {
        LogLine(kNoQueryThread);
        FinishCheck(false);
    }
}

void CheckEngine::OnIpQueryDone(JobKind kind, const IpQueryResult& result) {
    if (kind == JobKind::Test) {
        const bool ok = result.Found() && AddressPassesCheck(testCheckIP_, result.address);
        LogLine(ok ? kIpTestOk : kIpTestFailed);
        FinishTest(ok);
        return;
    }
    queryUnderway_ = false;
    if (!result.Found() || !AddressPassesCheck(settings_.bCheckIP, result.address)) {
        FinishCheck(false);
        return;
    }
    newIp_ = result.address;
    LogLine(kNewAddress, newIp_, lastIp_);
    if (lastIp_ == newIp_ && !settings_.bAlwaysReport) {
        FinishCheck(true);
        return;
    }
    Report();
}

void CheckEngine::Report() {
    const bool exec = settings_.bExec;
    const bool mail = settings_.bSendEmail;
    // With the mail as the only report, the mail under way for this address reports it:
    // a second one would only pile up sessions against a slow server.
    if (mail && !exec && std::find(mailing_.begin(), mailing_.end(), newIp_) != mailing_.end()) {
        LogLine(kMailWaiting);
        return;
    }
    reportPending_ = true;
    if (exec && !RunCommandStep()) {
        // Nothing was reported: the address is not stored, so the next check tries again.
        reportPending_ = false;
        FinishCheck(false);
        return;
    }
    bool mailStarted = false;
    if (mail) {
        LogLine(kMailStarting);
        mailStarted = StartReportMail();
    }
    if (exec || !mail) {
        const bool stored = SaveLastIP(newIp_);
        reportPending_ = false;
        if (!mail) {
            FinishCheck(stored);
        } else if (mailStarted) {
            // The check ends with its mail, and fails then if the address was not stored.
            storeFailed_ = !stored;
        }
    }
}

bool CheckEngine::RunCommandStep() {
    LogLine(kCommandTrying, settings_.strExec);
    std::u16string path;
    switch (effects_.WriteReportFile(kAddressFileName, newIp_, path)) {
        case ReportFile::NoModulePath:
            LogLine(kNoModulePath);
            return false;
        case ReportFile::NoSeparator:
            LogLine(kNoSeparator);
            return false;
        case ReportFile::NotWritten:
            LogLine(kCannotCreate, path);
            return false;
        case ReportFile::Written:
            break;
    }
    if (settings_.strExec.empty()) {
        LogLine(kFileSaved, path);
        return true;
    }
    const bool started =
        effects_.RunCommand(settings_.strExec, path, CommandEnvironment(newIp_, lastIp_, path));
    LogLine(started ? kRunOk : kRunFailed);
    return true;
}

bool CheckEngine::StartReportMail() {
    auto job = std::make_unique<MailJob>();
    static_cast<MailSettings&>(*job) = settings_;
    job->strSubject = FillPlaceholders(settings_.strSubject, lastIp_, newIp_, false);
    job->strContent = FillPlaceholders(settings_.strContent, lastIp_, newIp_, true);
    job->strNewIP = newIp_;
    if (!effects_.StartMail(JobKind::Check, std::move(job))) {
        LogLine(kNoMailThread);
        FinishCheck(false);
        return false;
    }
    mailing_.push_back(newIp_);
    return true;
}

void CheckEngine::OnMailDone(JobKind kind, const MailResult& result) {
    if (kind == JobKind::Test) {
        LogLine(result.sent ? kMailTestOk : kMailTestFailed);
        FinishTest(result.sent);
        return;
    }
    if (auto at = std::find(mailing_.begin(), mailing_.end(), result.address);
        at != mailing_.end()) {
        mailing_.erase(at);
    }
    bool ok = result.sent;
    // Mails may end out of order: one for an address that a newer check has replaced
    // must not put the older address back.
    if (ok && reportPending_ && newIp_ == result.address) {
        ok = SaveLastIP(result.address);
    }
    FinishCheck(ok && !std::exchange(storeFailed_, false));
}

bool CheckEngine::SaveLastIP(const std::u16string& address) {
    const bool stored = effects_.StoreAddress(address);
    lastIp_ = address;
    effects_.ShowAddress(address, true);
    return stored;
}

void CheckEngine::OnClearRecordedIP() {
    if (running_) {
        LogLine(kClearWhileRunning);
        return;
    }
    LogLine(kClearing, lastIp_);
    effects_.StoreAddress(kNoAddress);
    lastIp_ = kNoAddress;
    effects_.ShowAddress(kNoAddress, false);
}

void CheckEngine::TestIpSource(const IpSourceSettings& settings) {
    const std::u16string& source = settings.strIPSource;
    const std::u16string& format = settings.strFmt;
    LogLine(kIpTestStart);
    if (source.empty() || format.empty()) {
        LogLine(kIpTestEmpty);
        FinishTest(false);
        return;
    }
    if (!NamesHttpScheme(source)) {
        LogLine(kIpTestNoHttp);
        FinishTest(false);
        return;
    }
    if (format.find(u'*') == std::u16string::npos) {
        LogLine(kIpTestNoStar);
        FinishTest(false);
        return;
    }
    testCheckIP_ = settings.bCheckIP;
    if (!effects_.StartQuery(JobKind::Test, source, format)) {
        LogLine(kNoQueryThread);
        FinishTest(false);
    }
}

void CheckEngine::TestMail(const MailSettings& mail) {
    LogLine(kMailTestStart);
    // An empty password tries a server that takes mail without a login.
    if (mail.strSmtp.empty() || mail.strUserName.empty() || mail.strRecvName.empty() ||
        mail.strContent.empty()) {
        LogLine(kMailTestEmpty);
        FinishTest(false);
        return;
    }
    auto job = std::make_unique<MailJob>();
    static_cast<MailSettings&>(*job) = mail;
    job->strSubject = FillPlaceholders(mail.strSubject, lastIp_, newIp_, false);
    job->strContent = FillPlaceholders(mail.strContent, lastIp_, newIp_, true) + kMailTestNote;
    job->strNewIP = kNoAddress;
    if (!effects_.StartMail(JobKind::Test, std::move(job))) {
        LogLine(kNoMailThread);
        FinishTest(false);
    }
}

void CheckEngine::TestCommand(const CommandSettings& settings) {
    const std::u16string& command = settings.strExec;
    if (command.empty()) {
        LogLine(kTestNoCommand);
        FinishTest(false);
        return;
    }
    std::u16string path;
    switch (effects_.WriteReportFile(kTestAddressFileName, kNoAddress, path)) {
        case ReportFile::NoModulePath:
            LogLine(kTestNoModulePath);
            FinishTest(false);
            return;
        case ReportFile::NoSeparator:
            LogLine(kTestNoSeparator);
            FinishTest(false);
            return;
        case ReportFile::NotWritten:
            LogLine(kTestCannotCreate, path);
            FinishTest(false);
            return;
        case ReportFile::Written:
            break;
    }
    const bool ok =
        effects_.RunCommand(command, path, CommandEnvironment(kNoAddress, kNoAddress, path));
    LogLine(ok ? kTestRunOk : kTestRunFailed);
    FinishTest(ok);
}
