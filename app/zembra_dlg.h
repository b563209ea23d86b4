// The main window: page list, the settings and log pages, the tray icon, and the check
// cycle, the tests and the log view that run on it.
#pragma once

#include <functional>
#include <string>

#include "log_page.h"
#include "platform/window.h"
#include "settings/setting_page.h"

inline constexpr unsigned WM_TRAY_NOTIFY = plat::kWmUser + 5;

// Which page is shown: 0 the settings page, 1 the log page.
extern int g_nCurPage;
// The newest address a scheduled check delivered; "0.0.0.0" until then.
extern std::u16string g_strNewIP;

class CZembraDlg : public plat::MessageHandler, public ISettingPageOwner {
  public:
    CZembraDlg();
    virtual ~CZembraDlg();

    // Builds the window (OnInitDialog runs inside). False when it could not be made.
    bool Create();
    plat::HWND GetSafeHwnd() const { return m_hWnd; }

    plat::LRESULT WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                             plat::LPARAM lParam) override;

    // Window and tray.
    bool OnInitDialog();
    void ShowPage(int page);
    void OnSysCommand(unsigned id);
    void OnClose();
    void OnExit();
    plat::LRESULT OnTrayNotify(plat::WPARAM wParam, plat::LPARAM lParam);
    // The tray icon's menu: show the window, run or stop, the About box, exit.
    void OnTrayMenu();
    void RestoreWindow();
    plat::LRESULT OnPageChanging(const plat::NMLISTVIEW& change);

    // Check cycle.
    void OnRunStop();
    bool StartRunning();
    bool StopRunning();
    void OnTimer(unsigned id);
    void StartQuery();
    plat::LRESULT OnIpQueryDone(plat::WPARAM wParam, plat::LPARAM lParam);
    plat::LRESULT OnMailDone(plat::WPARAM wParam, plat::LPARAM lParam);
    // Stores the address as reported and shows it; false when settings.ini could not
    // take it (logged), though it counts as reported for the rest of the run.
    bool SaveLastIP(const std::u16string& address, bool balloon);
    void UpdateTitleAndTip(const std::u16string& address, bool balloon);
    void OnClearRecordedIP();

    // Tests of the settings page, and the mail job.
    void TestCommand(const CommandSettings& settings) override;
    void TestIpSource(const IpSourceSettings& settings) override;
    plat::LRESULT OnIpTestDone(plat::WPARAM wParam, plat::LPARAM lParam);
    void StartMailJob(const std::u16string& oldIp, const std::u16string& newIp);
    void TestMail(const MailSettings& mail) override;
    plat::LRESULT OnMailTestDone(plat::WPARAM wParam, plat::LPARAM lParam);

    // Settings.
    bool LoadSettings();
    bool SaveSettings() override;
    // settings.ini was written by another process (zembra config): read it anew, the
    // cycle stopped for it and started again when it ran.
    bool ReloadSettings();

    // Log view.
    plat::LRESULT OnLogAppend(plat::WPARAM wParam, plat::LPARAM lParam);
    void AppendLogText(const char16_t* text);
    void OnClearLog();

    bool IsRunning() const { return m_bRunning; }
    // Seconds until the next scheduled check while running.
    int SecondsToNextCheck() const { return m_nCountdown; }
    CSettingPage& SettingPage() { return m_pageSetting; }
    CLogPage& LogPage() { return m_pageLog; }

    // What the headless program waits for: the end of a check (its report and mail
    // included) and the end of a test, each with its success.
    std::function<void(bool)> onCheckDone;
    std::function<void(bool)> onTestDone;

  private:
    void RunCommandStep();
    // With the check asked for: whether the text found is a public IPv4 address; logs
    // why not.
    static bool AddressPassesCheck(bool checkIP, const std::u16string& text);
    bool WriteLastIP(const std::u16string& address);
    void FinishCheck(bool ok);
    void FinishTest(bool ok);

    plat::HWND m_hWnd = nullptr;
    int m_hIcon;
    unsigned m_nTimerID;
    bool m_bRunning;
    int m_nCountdown = 0;
    bool m_bReportPending;
    // A scheduled query is under way: the next one waits until it has reported.
    bool m_bQueryUnderway = false;
    // Set when a check that runs the command and then mails could not store its address.
    bool m_bStoreFailed = false;
    // The page list itself is changing its item: the page follows it, not the reverse.
    bool m_bListChanging = false;
    bool m_bTrayMenuOpen = false;
    bool m_bAboutOpen = false;
    // The address check asked for by the IP source test under way.
    bool m_bTestCheckIP = false;
    plat::NotifyIconData m_nid;
    CSettingPage m_pageSetting;
    CLogPage m_pageLog;
};
