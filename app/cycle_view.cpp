// The window as the check cycle's view: its buttons and the page's tests go to the engine,
// and the engine's effects act on the window, its timer, the files and settings.ini.
#include <utility>

#include "app_texts.h"
#include "iplookup/ip_query.h"
#include "log_text.h"
#include "platform/shell.h"
#include "program_files.h"
#include "resources.h"
#include "settings/app_settings.h"
#include "start_worker.h"
#include "textcodec/controls.h"
#include "textcodec/textcodec.h"
#include "zembra_dlg.h"

namespace {

constexpr unsigned kTickMs = 1000;

// The worker's result, handed by its callback to the engine on the UI thread. The task
// is dropped with the window, and the engine lives as long as the window.
template <class Result>
std::function<void(Result)> ToEngine(plat::HWND hwnd, CheckEngine& engine, JobKind kind,
                                     void (CheckEngine::*input)(JobKind, const Result&)) {
    CheckEngine* target = &engine;
    return [hwnd, target, kind, input](Result result) {
        plat::TheUi().PostTask(hwnd, [target, kind, input, result = std::move(result)] {
            (target->*input)(kind, result);
        });
    };
}

}  // namespace

void CZembraDlg::OnRunStop() {
    ShowPage(1);
    if (!m_engine.StartRunning()) {
        m_engine.StopRunning();
    }
    ShowRunState();
}

bool CZembraDlg::StartRunning() {
    if (m_engine.IsRunning()) {
        return false;
    }
    ShowPage(1);
    const bool started = m_engine.StartRunning();
    ShowRunState();
    return started;
}

void CZembraDlg::ShowRunState() {
    if (m_hWnd) {
        m_hWnd->SetDlgItemTextW(plat::kIdOk, m_engine.IsRunning() ? kStopText : kRunText);
    }
}

void CZembraDlg::OnClearRecordedIP() {
    ShowPage(1);
    m_engine.OnClearRecordedIP();
}

void CZembraDlg::TestCommand(const CommandSettings& settings) {
    ShowPage(1);
    m_engine.TestCommand(settings);
}

void CZembraDlg::TestIpSource(const IpSourceSettings& settings) {
    ShowPage(1);
    m_engine.TestIpSource(settings);
}

void CZembraDlg::TestIpSource6(const Ipv6Settings& settings, bool checkIP) {
    ShowPage(1);
    m_engine.TestIpSource6(settings, checkIP);
}

void CZembraDlg::TestMail(const MailSettings& mail) {
    ShowPage(1);
    m_engine.TestMail(mail);
}

bool CZembraDlg::StartTicks() {
    return m_hWnd && m_hWnd->SetTimer(kCycleTimerId, kTickMs);
}

bool CZembraDlg::StopTicks() {
    return m_hWnd && m_hWnd->KillTimer(kCycleTimerId);
}

bool CZembraDlg::StartQuery(JobKind kind, const std::u16string& source,
                            const std::u16string& format) {
    auto job = std::make_unique<IpQueryJob>();
    job->strIPSource = source;
    job->strFmt = format;
    job->family = FamilyOf(kind) == Family::IPv6 ? plat::Family::kIPv6 : plat::Family::kIPv4;
    job->onDone = ToEngine(m_hWnd, m_engine, kind, &CheckEngine::OnIpQueryDone);
    return StartWorker(IpQueryThreadProc, std::move(job));
}

bool CZembraDlg::StartMail(JobKind kind, std::unique_ptr<MailJob> mail) {
    mail->onDone = ToEngine(m_hWnd, m_engine, kind, &CheckEngine::OnMailDone);
    return StartWorker(MailWorker, std::move(mail));
}

ReportFile CZembraDlg::WriteReportFile(const char16_t* name, const std::u16string& address,
                                       std::u16string& path) {
    switch (FileBesideProgram(name, path)) {
        case PathResult::NoModulePath:
            return ReportFile::NoModulePath;
        case PathResult::NoSeparator:
            return ReportFile::NoSeparator;
        case PathResult::Ok:
            break;
    }
    return WriteAddressFile(path, address) ? ReportFile::Written : ReportFile::NotWritten;
}

bool CZembraDlg::RunCommand(const std::u16string& command, const std::u16string& path,
                            const plat::Environment& environment) {
    return plat::ShellExecuteOpen(command, path, environment) > 32;
}

void CZembraDlg::ShowAddress(const std::u16string& shown, const std::u16string& balloon) {
    UpdateTitleAndTip(shown, balloon);
}

void CZembraDlg::UpdateTitleAndTip(const std::u16string& address, const std::u16string& balloon) {
    if (!m_hWnd) {
        return;
    }
    // The address comes from a web page: what it holds besides text is not shown.
    const std::u16string shown = WithoutControls(address);
    m_hWnd->SetWindowTextW(shown + kTitleJoin + kAppCaption);
    unsigned flags = m_nid.uFlags;
    m_nid.uFlags = 0;
    const std::u16string designedTitle = m_nid.szInfoTitle;
    if (!balloon.empty() && theSettings.bPop) {
        char16_t info[256];
        m_nid.szInfo = FitText(info, balloon.c_str(), 256);
        m_nid.szInfoTitle = kChangedTitle;
        m_nid.uFlags = plat::kNifInfo;
    }
    char16_t tip[64];
    m_nid.szTip = FitText(tip, shown.c_str(), 64);
    m_nid.uFlags |= plat::kNifTip;
    if (m_nid.iconId != IDR_MAINFRAME) {
        m_nid.iconId = IDR_MAINFRAME;  // the designed icon again, after the failed one
        m_nid.uFlags |= plat::kNifIcon;
    }
    plat::TheUi().NotifyIcon(plat::kNimModify, m_nid);
    m_nid.szInfoTitle = designedTitle;
    m_nid.uFlags = flags;
}

void CZembraDlg::ShowFailed(const std::u16string& address, const std::u16string& tip) {
    if (!m_hWnd) {
        return;
    }
    const std::u16string shown = WithoutControls(address);
    m_hWnd->SetWindowTextW(shown + kFailedMark + kTitleJoin + kAppCaption);
    unsigned flags = m_nid.uFlags;
    char16_t fitted[128];
    // The reason's line break is kept: the tip shows it as its second line.
    m_nid.szTip = FitText(fitted, tip.c_str(), 128);
    m_nid.iconId = IDI_FAILED;
    m_nid.uFlags = plat::kNifTip | plat::kNifIcon;
    plat::TheUi().NotifyIcon(plat::kNimModify, m_nid);
    m_nid.uFlags = flags;
}

void CZembraDlg::ShowNotice(const std::u16string& title, const std::u16string& text) {
    if (!m_hWnd || !theSettings.bPop) {
        return;
    }
    const unsigned flags = m_nid.uFlags;
    const std::u16string designedTitle = m_nid.szInfoTitle;
    char16_t fittedTitle[64];
    char16_t fittedText[256];
    m_nid.szInfoTitle = FitText(fittedTitle, title.c_str(), 64);
    m_nid.szInfo = FitText(fittedText, text.c_str(), 256);
    m_nid.uFlags = plat::kNifInfo;
    plat::TheUi().NotifyIcon(plat::kNimModify, m_nid);
    m_nid.szInfoTitle = designedTitle;
    m_nid.uFlags = flags;
}

void CZembraDlg::CheckDone(bool ok) {
    if (onCheckDone) {
        onCheckDone(ok);
    }
}

void CZembraDlg::TestDone(bool ok) {
    if (onTestDone) {
        onTestDone(ok);
    }
}
