// The check cycle: the one-second countdown, the query, the change decision and the
// report (IP.TXT and the command, the mail, the stored address).
#include <algorithm>
#include <climits>
#include <utility>

#include "address_check.h"
#include "app_texts.h"
#include "iplookup/ip_query.h"
#include "log/logger.h"
#include "platform/shell.h"
#include "program_files.h"
#include "resources.h"
#include "settings/app_settings.h"
#include "start_worker.h"
#include "textcodec/controls.h"
#include "textcodec/textcodec.h"
#include "zembra_dlg.h"

namespace {

constexpr unsigned kCycleTimerId = 100;
constexpr unsigned kTickMs = 1000;

// nMinute x 60 in ticks. An edited settings.ini may hold a count of minutes whose seconds
// do not fit in 32 bits; it is held at the largest count that does. A count of 0 or less
// means a check on every tick, so it is held at 0, where counting down cannot overflow.
int TicksPerCheck() {
    long long ticks = static_cast<long long>(theSettings.nMinute) * 60;
    return static_cast<int>(std::clamp<long long>(ticks, 0, INT_MAX));
}

// What a script run as the command reads instead of parsing the UTF-16 file.
plat::Environment CommandEnvironment(const std::u16string& newIp, const std::u16string& oldIp,
                                     const std::u16string& path) {
    return {{kEnvNewIp, newIp}, {kEnvOldIp, oldIp}, {kEnvAddressFile, path}};
}

}  // namespace

void CZembraDlg::OnRunStop() {
    if (!StartRunning()) {
        StopRunning();
    }
}

bool CZembraDlg::StartRunning() {
    if (m_bRunning) {
        return false;
    }
    ShowPage(1);
    m_nCountdown = TicksPerCheck();
    m_nTimerID = m_hWnd->SetTimer(kCycleTimerId, kTickMs) ? kCycleTimerId : 0;
    if (m_nTimerID == 0) {
        LogMessage(kTimerFailed);
        return false;
    }
    LogMessage(kTimerStarted, theSettings.nMinute, kTimerStartedEnd);
    m_bRunning = true;
    m_hWnd->SetDlgItemTextW(plat::kIdOk, kStopText);
    StartQuery();
    return true;
}

bool CZembraDlg::StopRunning() {
    if (!m_bRunning) {
        return false;
    }
    ShowPage(1);
    if (m_hWnd->KillTimer(m_nTimerID)) {
        m_nTimerID = 0;
        m_bRunning = false;
        m_hWnd->SetDlgItemTextW(plat::kIdOk, kRunText);
        LogMessage(kTimerStopped);
        return true;
    }
    LogMessage(kTimerStopFailed);
    return false;
}

void CZembraDlg::OnTimer(unsigned id) {
    if (id == m_nTimerID && m_nTimerID != 0) {
        if (--m_nCountdown <= 0) {
            m_nCountdown = TicksPerCheck();
            StartQuery();
        }
    }
}

void CZembraDlg::StartQuery() {
    // One query at a time: a source that answers slower than the interval must not gather
    // workers and sockets tick after tick.
    if (m_bQueryUnderway) {
        LogMessage(kCheckSkipped);
        return;
    }
    auto job = std::make_unique<IpQueryJob>();
    job->strIPSource = theSettings.strIPSource;
    job->strFmt = theSettings.strFmt;
    job->hNotifyWnd = m_hWnd;
    job->nNotifyMsg = WM_IPQUERY_DONE;
    if (StartWorker(IpQueryThreadProc, std::move(job), kNoQueryThread)) {
        m_bQueryUnderway = true;
    } else {
        FinishCheck(false);
    }
}

plat::LRESULT CZembraDlg::OnIpQueryDone(plat::WPARAM wParam, plat::LPARAM lParam) {
    m_bQueryUnderway = false;
    if (wParam != 0) {
        FinishCheck(false);
        return 0;
    }
    const char16_t* found = reinterpret_cast<const char16_t*>(lParam);
    if (!AddressPassesCheck(theSettings.bCheckIP, found)) {
        FinishCheck(false);
        return 0;
    }
    g_strNewIP = found;
    LogMessage(kNewAddress, g_strNewIP, kNewAddressMid, theSettings.LastIP, kNewAddressEnd);
    if (theSettings.LastIP == g_strNewIP && !theSettings.bAlwaysReport) {
        FinishCheck(true);
        return 0;
    }
    m_bReportPending = true;
    if (theSettings.bExec) {
        RunCommandStep();
    }
    if (theSettings.bSendEmail) {
        LogMessage(kMailStarting);
        StartMailJob(theSettings.LastIP, g_strNewIP);
    }
    if (theSettings.bExec || !theSettings.bSendEmail) {
        bool stored = SaveLastIP(g_strNewIP, true);
        m_bReportPending = false;
        if (!theSettings.bSendEmail) {
            FinishCheck(stored);
        } else {
            // The check ends with its mail, and fails then if the address was not stored.
            m_bStoreFailed = !stored;
        }
    }
    return 0;
}

bool CZembraDlg::AddressPassesCheck(bool checkIP, const std::u16string& text) {
    if (!checkIP) {
        return true;
    }
    AddressVerdict verdict = CheckPublicIPv4(text);
    if (verdict == AddressVerdict::Public) {
        return true;
    }
    LogMessage(kCheckFailed, text, kCheckFailedMid, VerdictReason(verdict), kCheckFailedEnd);
    return false;
}

void CZembraDlg::RunCommandStep() {
    LogMessage(kCommandTrying, theSettings.strExec, kCommandTryingEnd);
    std::u16string path;
    switch (FileBesideProgram(kAddressFileName, path)) {
        case PathResult::NoModulePath:
            LogMessage(kNoModulePath);
            return;
        case PathResult::NoSeparator:
            LogMessage(kNoSeparator);
            return;
        case PathResult::Ok:
            break;
    }
    if (!WriteAddressFile(path, g_strNewIP)) {
        LogMessage(kCannotCreate, path, kDotEnd);
        return;
    }
    if (theSettings.strExec.empty()) {
        LogMessage(path, kFileSaved);
        return;
    }
    if (plat::ShellExecuteOpen(theSettings.strExec, path,
                               CommandEnvironment(g_strNewIP, theSettings.LastIP, path)) > 32) {
        LogMessage(kRunOk);
    } else {
        LogMessage(kRunFailed);
    }
}

plat::LRESULT CZembraDlg::OnMailDone(plat::WPARAM wParam, plat::LPARAM lParam) {
    bool ok = wParam == 0;
    // Mails may end out of order: one for an address that a newer check has replaced
    // must not put the older address back.
    const char16_t* address = ok ? reinterpret_cast<const char16_t*>(lParam) : nullptr;
    if (ok && m_bReportPending && g_strNewIP == address) {
        ok = SaveLastIP(address, true);
    }
    FinishCheck(ok && !std::exchange(m_bStoreFailed, false));
    return 0;
}

bool CZembraDlg::SaveLastIP(const std::u16string& address, bool balloon) {
    bool stored = WriteLastIP(address);
    theSettings.LastIP = address;
    UpdateTitleAndTip(address, balloon);
    return stored;
}

void CZembraDlg::UpdateTitleAndTip(const std::u16string& address, bool balloon) {
    if (!m_hWnd) {
        return;
    }
    // The address comes from a web page: what it holds besides text is not shown.
    const std::u16string shown = WithoutControls(address);
    m_hWnd->SetWindowTextW(shown + kTitleJoin + kAppCaption);
    unsigned flags = m_nid.uFlags;
    m_nid.uFlags = 0;
    if (balloon && theSettings.bPop) {
        char16_t info[256];
        m_nid.szInfo = FitText(info, shown.c_str(), 256);
        m_nid.uFlags = plat::kNifInfo;
    }
    char16_t tip[64];
    m_nid.szTip = FitText(tip, shown.c_str(), 64);
    m_nid.uFlags |= plat::kNifTip;
    plat::TheUi().NotifyIcon(plat::kNimModify, m_nid);
    m_nid.uFlags = flags;
}

void CZembraDlg::OnClearRecordedIP() {
    ShowPage(1);
    if (m_bRunning) {
        LogMessage(kClearWhileRunning);
        return;
    }
    LogMessage(kClearing, theSettings.LastIP, kClearingEnd);
    WriteLastIP(kNoAddress);
    theSettings.LastIP = kNoAddress;
    UpdateTitleAndTip(kNoAddress, false);
}

void CZembraDlg::TestCommand(const CommandSettings& settings) {
    const std::u16string& command = settings.strExec;
    ShowPage(1);
    if (command.empty()) {
        LogMessage(kTestNoCommand);
        FinishTest(false);
        return;
    }
    std::u16string path;
    switch (FileBesideProgram(kTestAddressFileName, path)) {
        case PathResult::NoModulePath:
            LogMessage(kTestNoModulePath);
            FinishTest(false);
            return;
        case PathResult::NoSeparator:
            LogMessage(kTestNoSeparator);
            FinishTest(false);
            return;
        case PathResult::Ok:
            break;
    }
    if (!WriteAddressFile(path, kNoAddress)) {
        LogMessage(kTestCannotCreate, path, kDotEnd);
        FinishTest(false);
        return;
    }
    bool ok = plat::ShellExecuteOpen(command, path,
                                     CommandEnvironment(kNoAddress, kNoAddress, path)) > 32;
    LogMessage(ok ? kTestRunOk : kTestRunFailed);
    FinishTest(ok);
}

void CZembraDlg::FinishCheck(bool ok) {
    if (onCheckDone) {
        onCheckDone(ok);
    }
}

void CZembraDlg::FinishTest(bool ok) {
    if (onTestDone) {
        onTestDone(ok);
    }
}
