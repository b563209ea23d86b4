// The setting page: a child dialog of the main window (template 129) that holds its own
// copy of the settings record, shows it, takes it back under the page's limits, and passes the
// save and the three tests to its owner.
#pragma once

#include <string>

#include "platform/window.h"
#include "settings/app_settings.h"
#include "settings/data_exchange.h"
#include "settings/settings_texts.h"

// What the page needs of the window that owns it (the main window): the save and the
// three tests, each with its part of the page's values as they stand.
class ISettingPageOwner {
  public:
    virtual bool SaveSettings() = 0;
    virtual void TestIpSource(const IpSourceSettings& source) = 0;
    // The IPv6 source's test; checkIP is the page's bCheckIP, which both families share.
    virtual void TestIpSource6(const Ipv6Settings& source, bool checkIP) = 0;
    virtual void TestMail(const MailSettings& mail) = 0;
    virtual void TestCommand(const CommandSettings& command) = 0;

  protected:
    ~ISettingPageOwner() = default;
};

const plat::DialogTemplate& SettingPageTemplate();

inline constexpr unsigned kNoteTimerId = 100;
inline constexpr unsigned kNoteTimerMs = 1000;

class CSettingPage : public plat::MessageHandler {
  public:
    static constexpr int IDD = 129;

    CSettingPage() = default;
    virtual ~CSettingPage();
    CSettingPage(const CSettingPage&) = delete;
    CSettingPage& operator=(const CSettingPage&) = delete;

    // Builds the page's window on template 129 as a child of parent.
    bool Create(plat::HWND parent);
    plat::HWND GetSafeHwnd() const { return m_hWnd; }
    // false: members to controls; true: controls to members, false when a value is refused.
    bool UpdateData(bool bSaveAndValidate);

    plat::LRESULT WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                             plat::LPARAM lParam) override;

    // The page's own copy of the settings, which the load fills and the save takes; the
    // schema's rows say which control shows each.
    AppSettings values;
    ISettingPageOwner* pOwner = nullptr;  // not owned; set by the main window
    std::u16string strNote = kSettingNote;

  protected:
    virtual void DoDataExchange(CDataExchange& dx);
    // Enter and Esc inside the page neither close nor hide it.
    virtual void OnOK() {}
    virtual void OnCancel() {}

    void OnSave();
    void OnTimer(unsigned id);
    void OnTestIpSource();
    void OnTestIpSource6();
    void OnTestMail();
    void OnTestCommand();

    plat::HWND m_hWnd = nullptr;
};
