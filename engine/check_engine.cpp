#include "check_engine.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <utility>

#include "address_check.h"
#include "address_check6.h"
#include "engine_texts.h"
#include "iplookup/interface_choice.h"
#include "iplookup/url_split.h"
#include "log_text.h"
#include "textcodec/controls.h"

namespace {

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

// The same for the IPv6 address: a global unicast one.
bool Address6PassesCheck(bool checkIP, const std::u16string& text) {
    if (!checkIP) {
        return true;
    }
    Address6Verdict verdict = CheckGlobalIPv6(text);
    if (verdict == Address6Verdict::Global) {
        return true;
    }
    LogLine(kCheckFailed6, text, Verdict6Reason(verdict));
    return false;
}

const char16_t* WhyNotFound(QueryReason reason) {
    switch (reason) {
        case QueryReason::EmptyPage:
            return kWhyEmptyPage;
        case QueryReason::EmptyText:
        case QueryReason::NotFound:
            return kWhyNotFound;
        case QueryReason::TooLong:
            return kWhyTooLong;
        case QueryReason::None:
        case QueryReason::NoPage:
            break;
    }
    return kWhyNoPage;
}

std::u16string Fill(std::u16string_view body, std::initializer_list<std::u16string> values) {
    return FillText(body, values.begin(), values.size());
}

}  // namespace

bool CheckEngine::AddressPasses(Family family, bool checkIP, const std::u16string& text) const {
    return family == Family::IPv4 ? AddressPassesCheck(checkIP, text)
                                  : Address6PassesCheck(checkIP, text);
}

// What a script run as the command reads instead of parsing the UTF-16 file. With the
// IPv6 watch on it also learns the family reported and the IPv6 addresses; the other
// family's variables hold its address as last reported.
plat::Environment CheckEngine::CommandEnvironment(Family family, const std::u16string& path) const {
    const Watch& v4 = watch_[0];
    const Watch& v6 = watch_[1];
    const bool four = family == Family::IPv4;
    plat::Environment environment{
        {kEnvNewIp, four ? v4.newest : v4.last}, {kEnvOldIp, v4.last}, {kEnvAddressFile, path}};
    if (settings_.bIPv6) {
        environment.emplace_back(kEnvFamily, four ? u"4" : u"6");
        environment.emplace_back(kEnvNewIp6, four ? v6.last : v6.newest);
        environment.emplace_back(kEnvOldIp6, v6.last);
    }
    return environment;
}

std::u16string CheckEngine::Shown() const {
    if (!settings_.bIPv6) {
        return watch_[0].last;
    }
    return watch_[0].last + kAddressJoin + watch_[1].last;
}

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
    if (watch_[0].queryUnderway || (settings_.bIPv6 && watch_[1].queryUnderway)) {
        LogLine(kCheckSkipped);
        return;
    }
    partsLeft_ = settings_.bIPv6 ? 2 : 1;
    partsOk_ = true;
    StartFamilyQuery(Family::IPv4);
    if (settings_.bIPv6) {
        StartFamilyQuery(Family::IPv6);
    }
}

void CheckEngine::StartFamilyQuery(Family family) {
    const bool four = family == Family::IPv4;
    if (effects_.StartQuery(four ? JobKind::Check : JobKind::Check6,
                            four ? settings_.strIPSource : settings_.strIPSource6,
                            four ? settings_.strFmt : settings_.strFmt6)) {
        WatchOf(family).queryUnderway = true;
    } else {
        LogLine(kNoQueryThread);
        FinishCheck(family, false, kWhyNoQueryThread);
    }
}

void CheckEngine::FinishCheck(Family family, bool ok, const char16_t* why) {
    if (!settings_.bIPv6 && family == Family::IPv4) {
        if (ok) {
            CheckSucceeded();
        } else {
            CheckFailed(why);
        }
        return;
    }
    if (!ok && partsOk_) {
        partsOk_ = false;
        partsWhy_ = why;
    }
    if (partsLeft_ > 0 && --partsLeft_ == 0) {
        if (std::exchange(partsOk_, true)) {
            CheckSucceeded();
        } else {
            CheckFailed(partsWhy_);
        }
    }
}

void CheckEngine::OnIpQueryDone(JobKind kind, const IpQueryResult& result) {
    const Family family = FamilyOf(kind);
    const std::u16string& address = result.address;
    if (IsTest(kind)) {
        const bool ok = result.Found() && AddressPasses(family, testCheckIP_, address);
        LogLine(ok ? kIpTestOk : kIpTestFailed);
        FinishTest(ok);
        return;
    }
    Watch& w = WatchOf(family);
    w.queryUnderway = false;
    if (!result.Found()) {
        FinishCheck(family, false, WhyNotFound(result.reason));
        return;
    }
    if (!AddressPasses(family, settings_.bCheckIP, address)) {
        FinishCheck(family, false, kWhyCheckRefused);
        return;
    }
    w.newest = address;
    LogLine(family == Family::IPv4 ? kNewAddress : kNewAddress6, w.newest, w.last);
    if (w.last == w.newest && !settings_.bAlwaysReport) {
        FinishCheck(family, true, nullptr);
        return;
    }
    Report(family);
}

void CheckEngine::Report(Family family) {
    Watch& w = WatchOf(family);
    const bool exec = settings_.bExec;
    const bool mail = settings_.bSendEmail;
    // With the mail as the only report, the mail under way for this address reports it:
    // a second one would only pile up sessions against a slow server.
    if (mail && !exec &&
        std::find(w.mailing.begin(), w.mailing.end(), w.newest) != w.mailing.end()) {
        LogLine(kMailWaiting);
        return;
    }
    w.reportPending = true;
    if (exec && !RunCommandStep(family)) {
        // Nothing was reported: the address is not stored, so the next check tries again.
        w.reportPending = false;
        FinishCheck(family, false, kWhyReportFile);
        return;
    }
    bool mailStarted = false;
    if (mail) {
        LogLine(kMailStarting);
        mailStarted = StartReportMail(family);
    }
    if (exec || !mail) {
        const bool stored = SaveLastIP(family, w.newest);
        w.reportPending = false;
        if (!mail) {
            FinishCheck(family, stored, kWhyNotStored);
        } else if (mailStarted) {
            // The check ends with its mail, and fails then if the address was not stored.
            w.storeFailed = !stored;
        }
    }
}

bool CheckEngine::RunCommandStep(Family family) {
    const Watch& w = WatchOf(family);
    LogLine(kCommandTrying, settings_.strExec);
    std::u16string path;
    const char16_t* name = family == Family::IPv4 ? kAddressFileName : kAddressFile6Name;
    switch (effects_.WriteReportFile(name, w.newest, path)) {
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
        effects_.RunCommand(settings_.strExec, path, CommandEnvironment(family, path));
    LogLine(started ? kRunOk : kRunFailed);
    return true;
}

bool CheckEngine::StartReportMail(Family family) {
    Watch& w = WatchOf(family);
    auto job = std::make_unique<MailJob>();
    static_cast<MailSettings&>(*job) = settings_;
    job->strSubject = FillPlaceholders(settings_.strSubject, w.last, w.newest, false);
    job->strContent = FillPlaceholders(settings_.strContent, w.last, w.newest, true);
    job->strNewIP = w.newest;
    if (!effects_.StartMail(family == Family::IPv4 ? JobKind::Check : JobKind::Check6,
                            std::move(job))) {
        LogLine(kNoMailThread);
        FinishCheck(family, false, kWhyNoMailThread);
        return false;
    }
    w.mailing.push_back(w.newest);
    return true;
}

void CheckEngine::OnMailDone(JobKind kind, const MailResult& result) {
    if (IsTest(kind)) {
        LogLine(result.sent ? kMailTestOk : kMailTestFailed);
        FinishTest(result.sent);
        return;
    }
    if (kind == JobKind::Notice) {
        return;  // the mail job has logged how it went; a notice reports nothing
    }
    const Family family = FamilyOf(kind);
    Watch& w = WatchOf(family);
    if (auto at = std::find(w.mailing.begin(), w.mailing.end(), result.address);
        at != w.mailing.end()) {
        w.mailing.erase(at);
    }
    bool ok = result.sent;
    // Mails may end out of order: one for an address that a newer check has replaced
    // must not put the older address back.
    if (ok && w.reportPending && w.newest == result.address) {
        ok = SaveLastIP(family, result.address);
    }
    const bool storeFailed = std::exchange(w.storeFailed, false);
    if (!result.sent) {
        FinishCheck(family, false, kWhyMailFailed);
    } else {
        FinishCheck(family, ok && !storeFailed, kWhyNotStored);
    }
}

// The title and tip show that the address may no longer be current; after nFailAlert
// failed checks in a row, one notice says so.
void CheckEngine::CheckFailed(const char16_t* why) {
    const std::time_t now = effects_.Now();
    const bool tell = outage_.Failed(now, why, settings_.nFailAlert);
    effects_.ShowFailed(Shown(), Fill(kFailedTip, {Shown(), MinuteText(now), why}));
    if (tell) {
        LogLine(kOutageNotice, outage_.Count());
        SendNotice(kOutageTitle,
                   Fill(kOutageText, {MinuteText(outage_.Since()), outage_.Reason()}));
    }
    effects_.CheckDone(false);
}

// The designed look comes back; an outage that was told is told to be over.
void CheckEngine::CheckSucceeded() {
    if (outage_.Failing()) {
        const Outage ended = std::exchange(outage_, Outage{});
        effects_.ShowAddress(Shown(), u"");
        if (ended.Told()) {
            LogLine(kRecoveredNotice);
            SendNotice(kRecoveredTitle,
                       Fill(kRecoveredText,
                            {MinuteText(ended.Since()), log_text_detail::Piece(ended.Count())}));
        }
    }
    effects_.CheckDone(true);
}

void CheckEngine::SendNotice(const std::u16string& title, const std::u16string& text) {
    effects_.ShowNotice(title, text);
    effects_.NoticeToWebhooks(title, text);
    if (!settings_.bSendEmail) {
        return;
    }
    auto job = std::make_unique<MailJob>();
    static_cast<MailSettings&>(*job) = settings_;
    job->strSubject = title;
    job->strContent = text;
    job->strNewIP = kNoAddress;
    if (!effects_.StartMail(JobKind::Notice, std::move(job))) {
        LogLine(kNoMailThread);
    }
}

bool CheckEngine::SaveLastIP(Family family, const std::u16string& address) {
    const bool stored = effects_.StoreAddress(family, address);
    // The balloon says that the address changed, from what to what; with the IPv6 watch on,
    // which family's. The addresses come from web pages: what they hold besides text is not
    // shown.
    std::u16string balloon =
        Fill(kChangedText, {WithoutControls(address), WithoutControls(WatchOf(family).last)});
    if (settings_.bIPv6) {
        balloon.insert(0, family == Family::IPv4 ? kBalloonIPv4 : kBalloonIPv6);
    }
    WatchOf(family).last = address;
    effects_.ShowAddress(Shown(), balloon);
    return stored;
}

void CheckEngine::OnClearRecordedIP() {
    if (running_) {
        LogLine(kClearWhileRunning);
        return;
    }
    LogLine(kClearing, watch_[0].last);
    effects_.StoreAddress(Family::IPv4, kNoAddress);
    watch_[0].last = kNoAddress;
    if (settings_.bIPv6) {
        LogLine(kClearing6, watch_[1].last);
        effects_.StoreAddress(Family::IPv6, kNoAddress6);
        watch_[1].last = kNoAddress6;
    }
    effects_.ShowAddress(Shown(), u"");
}

void CheckEngine::TestIpSource(const IpSourceSettings& settings) {
    StartSourceTest(JobKind::Test, settings.strIPSource, settings.strFmt, settings.bCheckIP);
}

void CheckEngine::TestIpSource6(const Ipv6Settings& settings, bool checkIP) {
    StartSourceTest(JobKind::Test6, settings.strIPSource6, settings.strFmt6, checkIP);
}

void CheckEngine::StartSourceTest(JobKind kind, const std::u16string& source,
                                  const std::u16string& format, bool checkIP) {
    LogLine(kIpTestStart);
    if (source.empty() || format.empty()) {
        LogLine(kIpTestEmpty);
        FinishTest(false);
        return;
    }
    if (!NamesHttpScheme(source) && !NamesInterface(source)) {
        LogLine(kIpTestNoHttp);
        FinishTest(false);
        return;
    }
    if (format.find(u'*') == std::u16string::npos) {
        LogLine(kIpTestNoStar);
        FinishTest(false);
        return;
    }
    testCheckIP_ = checkIP;
    if (!effects_.StartQuery(kind, source, format)) {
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
    const Watch& w = watch_[0];
    job->strSubject = FillPlaceholders(mail.strSubject, w.last, w.newest, false);
    job->strContent = FillPlaceholders(mail.strContent, w.last, w.newest, true) + kMailTestNote;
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
    const bool ok = effects_.RunCommand(
        command, path, {{kEnvNewIp, kNoAddress}, {kEnvOldIp, kNoAddress}, {kEnvAddressFile, path}});
    LogLine(ok ? kTestRunOk : kTestRunFailed);
    FinishTest(ok);
}
