// The main window: page list, the settings and log pages, the tray icon and the log view.
// It is the check cycle's view: its buttons and the page's tests go to the engine, and
// it shows what the engine's effects tell it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "check_engine.h"
#include "log_page.h"
#include "platform/window.h"
#include "settings/setting_page.h"

inline constexpr unsigned WM_TRAY_NOTIFY = plat::kWmUser + 5;
// The timer of the check cycle's one-second tick.
inline constexpr unsigned kCycleTimerId = 100;
// A log line for the log page (lParam: the NUL-terminated text, valid for the call).
inline constexpr unsigned WM_LOG_APPEND = plat::kWmUser + 6;

// Which page is shown: 0 the settings page, 1 the log page.
extern int g_nCurPage;

class CZembraDlg : public plat::MessageHandler, public ISettingPageOwner, public CheckEffects {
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

    // The check cycle's buttons, forwarded to the engine.
    void OnRunStop();
    bool StartRunning();
    void OnClearRecordedIP();
    void UpdateTitleAndTip(const std::u16string& address, const std::u16string& balloon);

    // The tests of the settings page, forwarded to the engine.
    void TestCommand(const CommandSettings& settings) override;
    void TestIpSource(const IpSourceSettings& settings) override;
    void TestIpSource6(const Ipv6Settings& settings, bool checkIP) override;
    void TestMail(const MailSettings& mail) override;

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

    bool IsRunning() const { return m_engine.IsRunning(); }
    CheckEngine& Engine() { return m_engine; }
    CSettingPage& SettingPage() { return m_pageSetting; }
    CLogPage& LogPage() { return m_pageLog; }

    // What the headless program and the tests wait for: the end of a check (its report
    // and mail included) and the end of a test, each with its success.
    std::function<void(bool)> onCheckDone;
    std::function<void(bool)> onTestDone;

  private:
    // The engine's effects, on this window.
    bool StartTicks() override;
    bool StopTicks() override;
    bool StartQuery(JobKind kind, const std::u16string& source,
                    const std::u16string& format) override;
    bool StartMail(JobKind kind, std::unique_ptr<MailJob> mail) override;
    ReportFile WriteReportFile(const char16_t* name, const std::u16string& address,
                               std::u16string& path) override;
    bool RunCommand(const std::u16string& command, const std::u16string& path,
                    const plat::Environment& environment) override;
    bool StoreAddress(Family family, const std::u16string& address) override;
    void ShowAddress(const std::u16string& shown, const std::u16string& balloon) override;
    void ShowFailed(const std::u16string& address, const std::u16string& tip) override;
    void ShowNotice(const std::u16string& title, const std::u16string& text) override;
    void CheckDone(bool ok) override;
    void TestDone(bool ok) override;
    void ShowRunState();

    plat::HWND m_hWnd = nullptr;
    int m_hIcon;
    // The page list itself is changing its item: the page follows it, not the reverse.
    bool m_bListChanging = false;
    bool m_bTrayMenuOpen = false;
    bool m_bAboutOpen = false;
    plat::NotifyIconData m_nid;
    CSettingPage m_pageSetting;
    CLogPage m_pageLog;
    CheckEngine m_engine;
};
