// The setting page: a child dialog of the main window (template 129) that holds its own
// copy of every setting, shows it, takes it back under the page's limits, and passes the
// save and the three tests to its owner.
#pragma once

#include <string>

#include "platform/window.h"
#include "settings/data_exchange.h"
#include "settings/settings_texts.h"

// Controls of template 129.
enum SettingPageControl : int {
    IDC_IP_SOURCE = 1000,
    IDC_IP_FORMAT = 1001,
    IDC_MINUTE = 1002,
    IDC_SMTP = 1003,
    IDC_SEND_EMAIL = 1004,
    IDC_USER_NAME = 1005,
    IDC_PASSWORD = 1006,
    IDC_SAVE = 1007,
    IDC_PORT = 1008,
    IDC_RECV_NAME = 1009,
    IDC_TEST_IP_SOURCE = 1010,
    IDC_TEST_MAIL = 1011,
    IDC_RUN_AT_BOOT = 1012,
    IDC_AUTO_RUN = 1013,
    IDC_EXEC = 1014,
    IDC_EXEC_COMMAND = 1015,
    IDC_TEST_COMMAND = 1016,
    IDC_NOTE = 1017,
    IDC_ALWAYS_REPORT = 1018,
    IDC_POP = 1019,
    IDC_CONTENT = 1020,
    IDC_SUBJECT = 1021,
    // The mail connection's security: one radio button for each value of nSecurity.
    IDC_SECURITY_NONE = 1022,
    IDC_SECURITY_STARTTLS = 1023,
    IDC_SECURITY_TLS = 1024,
    IDC_CHECK_IP = 1025,
};

// What the page needs of the window that owns it (the main window): the save and the
// three tests, each with the page's values as they stand.
class ISettingPageOwner {
  public:
    virtual bool SaveSettings() = 0;
    virtual void TestIpSource(const std::u16string& strIPSource, const std::u16string& strFmt,
                              int bCheckIP) = 0;
    virtual void TestMail(const std::u16string& strSmtp, int Port, int nSecurity,
                          const std::u16string& strUserName, const std::u16string& strPwd,
                          const std::u16string& strRecvName, const std::u16string& strSubject,
                          const std::u16string& strContent) = 0;
    virtual void TestCommand(const std::u16string& strExec) = 0;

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

    std::u16string strIPSource;
    std::u16string strFmt;
    int nMinute = 1;
    int bSendEmail = 0;
    std::u16string strSmtp;
    int Port = 25;
    int nSecurity = 0;
    std::u16string strUserName;
    std::u16string strPwd;
    std::u16string strRecvName;
    ISettingPageOwner* pOwner = nullptr;  // not owned; set by the main window
    std::u16string strExec;
    std::u16string strNote = kSettingNote;
    int bRunAtBoot = 0;
    int bAutoRun = 0;
    int bExec = 0;
    int bAlwaysReport = 0;
    int bPop = 0;
    int bCheckIP = 0;
    std::u16string strContent;
    std::u16string strSubject;

  protected:
    virtual void DoDataExchange(CDataExchange& dx);
    // Enter and Esc inside the page neither close nor hide it.
    virtual void OnOK() {}
    virtual void OnCancel() {}

    void OnSave();
    void OnTimer(unsigned id);
    void OnTestIpSource();
    void OnTestMail();
    void OnTestCommand();

    plat::HWND m_hWnd = nullptr;
};
