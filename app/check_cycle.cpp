// The check cycle: the one-second countdown, the query, the change decision and the
// report (IP.TXT and the command, the mail, the stored address).
#include <algorithm>
#include <climits>

#include "iplookup/ip_query.h"
#include "log/logger.h"
#include "platform/shell.h"
#include "platform/thread.h"
#include "program_files.h"
#include "resources.h"
#include "settings/app_settings.h"
#include "textcodec/textcodec.h"
#include "zembra_dlg.h"

namespace {

constexpr unsigned kCycleTimerId = 100;
constexpr unsigned kTickMs = 1000;

void Log(std::u16string_view a, std::u16string_view b = {}, std::u16string_view c = {},
         std::u16string_view d = {}, std::u16string_view e = {}) {
    theLogger.begin(3) << a << b << c << d << e;
    theLogger.end();
}

// nMinute x 60 in ticks. An edited settings.ini may hold a count of minutes whose seconds
// do not fit in 32 bits; it is held at the largest count that does. A count of 0 or less
// means a check on every tick, so it is held at 0, where counting down cannot overflow.
int TicksPerCheck() {
    long long ticks = static_cast<long long>(theSettings.nMinute) * 60;
    return static_cast<int>(std::clamp<long long>(ticks, 0, INT_MAX));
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
        Log(u"设置定时器失败.\r\n");
        return false;
    }
    theLogger.begin(3) << u"定时器[" << theSettings.nMinute << u"分钟]设置成功,开始运行 ... \r\n";
    theLogger.end();
    m_bRunning = true;
    m_hWnd->SetDlgItemTextW(plat::kIdOk, u"停止");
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
        m_hWnd->SetDlgItemTextW(plat::kIdOk, u"运行");
        Log(u"定时器关闭,停止运行.\r\n", u"\n");
        return true;
    }
    Log(u"无法关闭定时器,停止失败.\r\n");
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
    auto* job = new IpQueryJob;
    job->strIPSource = theSettings.strIPSource;
    job->strFmt = theSettings.strFmt;
    job->hNotifyWnd = m_hWnd;
    job->nNotifyMsg = WM_IPQUERY_DONE;
    if (!plat::BeginThread(IpQueryThreadProc, job)) {
        delete job;
        Log(u"无法启动查询线程.\r\n");
        FinishCheck(false);
    }
}

plat::LRESULT CZembraDlg::OnIpQueryDone(plat::WPARAM wParam, plat::LPARAM lParam) {
    if (wParam != 0) {
        FinishCheck(false);
        return 0;
    }
    g_strNewIP = reinterpret_cast<const char16_t*>(lParam);
    Log(u"最新IP: [", g_strNewIP, u"], 已报告的IP: [", theSettings.LastIP, u"].\r\n");
    if (theSettings.LastIP == g_strNewIP && !theSettings.bAlwaysReport) {
        FinishCheck(true);
        return 0;
    }
    m_bReportPending = true;
    if (theSettings.bExec) {
        RunCommandStep();
    }
    if (theSettings.bSendEmail) {
        Log(u"IP地址已改变,开始发送邮件...\r\n");
        StartMailJob(theSettings.LastIP, g_strNewIP);
    }
    if (theSettings.bExec || !theSettings.bSendEmail) {
        SaveLastIP(g_strNewIP, true);
        m_bReportPending = false;
        if (!theSettings.bSendEmail) {
            FinishCheck(true);
        }
    }
    return 0;
}

void CZembraDlg::RunCommandStep() {
    Log(u"尝试运行指定命令:", theSettings.strExec, u"\n");
    std::u16string path;
    switch (FileBesideProgram(u"IP.TXT", path)) {
        case PathResult::NoModulePath:
            Log(u"无法获取当前路径,太长了,超过了512个字符.\r\n");
            return;
        case PathResult::NoSeparator:
            Log(u"诡异的路径,没有\\,无法处理.\r\n");
            return;
        case PathResult::Ok:
            break;
    }
    if (!WriteAddressFile(path, g_strNewIP)) {
        Log(u"无法创建文件: ", path, u".\r\n");
        return;
    }
    if (theSettings.strExec.empty()) {
        Log(path, u"保存成功.\r\n");
        return;
    }
    if (plat::ShellExecuteOpen(theSettings.strExec, path) > 32) {
        Log(u"运行成功.\r\n");
    } else {
        Log(u"运行失败.\r\n");
    }
}

plat::LRESULT CZembraDlg::OnMailDone(plat::WPARAM wParam, plat::LPARAM lParam) {
    if (wParam == 0 && m_bReportPending) {
        SaveLastIP(reinterpret_cast<const char16_t*>(lParam), true);
    }
    FinishCheck(wParam == 0);
    return 0;
}

void CZembraDlg::SaveLastIP(const std::u16string& address, bool balloon) {
    WriteLastIP(address);
    theSettings.LastIP = address;
    UpdateTitleAndTip(address, balloon);
}

void CZembraDlg::UpdateTitleAndTip(const std::u16string& address, bool balloon) {
    if (!m_hWnd) {
        return;
    }
    m_hWnd->SetWindowTextW(address + u" - " + kAppCaption);
    unsigned flags = m_nid.uFlags;
    m_nid.uFlags = 0;
    if (balloon && theSettings.bPop) {
        char16_t info[256];
        m_nid.szInfo = FitText(info, address.c_str(), 256);
        m_nid.uFlags = plat::kNifInfo;
    }
    char16_t tip[64];
    m_nid.szTip = FitText(tip, address.c_str(), 64);
    m_nid.uFlags |= plat::kNifTip;
    plat::TheUi().NotifyIcon(plat::kNimModify, m_nid);
    m_nid.uFlags = flags;
}

void CZembraDlg::OnClearRecordedIP() {
    ShowPage(1);
    if (m_bRunning) {
        Log(u"先停止运行,再清除已经记录的IP地址.\n");
        return;
    }
    Log(u"清除已经记录的IP ", theSettings.LastIP, u".\n");
    WriteLastIP(kNoAddress);
    theSettings.LastIP = kNoAddress;
    UpdateTitleAndTip(kNoAddress, false);
}

void CZembraDlg::TestCommand(const std::u16string& command) {
    ShowPage(1);
    if (command.empty()) {
        Log(u"测试命令行结束,空白命令,在运行时将只保存文件IP.TXT.\r\n");
        FinishTest(false);
        return;
    }
    std::u16string path;
    switch (FileBesideProgram(u"TESTIP.TXT", path)) {
        case PathResult::NoModulePath:
            Log(u"测试结束:无法获取当前路径.\r\n");
            FinishTest(false);
            return;
        case PathResult::NoSeparator:
            Log(u"测试结束:诡异的路径,没有\\,无法处理.\r\n");
            FinishTest(false);
            return;
        case PathResult::Ok:
            break;
    }
    if (!WriteAddressFile(path, kNoAddress)) {
        Log(u"测试结束:无法创建文件: ", path, u".\r\n");
        FinishTest(false);
        return;
    }
    bool ok = plat::ShellExecuteOpen(command, path) > 32;
    Log(ok ? u"测试结束:运行成功.\r\n" : u"测试结束:运行失败.\r\n");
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
