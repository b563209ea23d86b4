/*
 * Runs the page's child window: WindowProc hands button clicks and timer ticks to the handlers,
 * and DoDataExchange moves values between members and controls in either direction. The save and
 * the tests end in calls to pOwner, which receives the values. Create comes first, as the handlers
 * work on m_hWnd; UpdateData returns false while it is null.
 */
#include "settings/setting_page.h"

CSettingPage::~CSettingPage() {
    // This class does not reset m_hWnd when the window goes, so a non-null handle may name a
    // window already destroyed.
    if (m_hWnd && plat::TheUi().IsWindow(m_hWnd)) {
        m_hWnd->DestroyWindow();
    }
}

bool CSettingPage::Create(plat::HWND parent) {
    m_hWnd = plat::TheUi().CreateDialogWindow(SettingPageTemplate(), this, parent);
    return m_hWnd != nullptr;
}

bool CSettingPage::UpdateData(bool bSaveAndValidate) {
    if (!m_hWnd) {
        return false;
    }
    CDataExchange dx(m_hWnd, bSaveAndValidate);
    DoDataExchange(dx);
    return !dx.m_bFailed;
}

void CSettingPage::DoDataExchange(CDataExchange& dx) {
    DDX_Text(dx, IDC_IP_SOURCE, strIPSource);
    DDX_Text(dx, IDC_IP_FORMAT, strFmt);
    DDV_MaxChars(dx, IDC_IP_SOURCE, strIPSource, 512);
    DDV_MaxChars(dx, IDC_IP_FORMAT, strFmt, 512);
    DDX_Text(dx, IDC_MINUTE, nMinute);
    DDV_MinMaxInt(dx, IDC_MINUTE, nMinute, 1, 1000000);
    DDX_Check(dx, IDC_SEND_EMAIL, bSendEmail);
    DDX_Text(dx, IDC_SMTP, strSmtp);
    DDV_MaxChars(dx, IDC_SMTP, strSmtp, 512);
    DDX_Text(dx, IDC_PORT, Port);
    // A limit follows the transfer it checks, because it is given the member's new value. A typed
    // 70000 is already in Port when this line refuses it, while the user name and all members
    // below keep their earlier values.
    DDV_MinMaxInt(dx, IDC_PORT, Port, 1, 65535);
    // The index is added to the first id: 2 stands for 1022 + 2, IDC_SECURITY_TLS. The three ids
    // must stay consecutive and in the order of nSecurity's values.
    DDX_Radio(dx, IDC_SECURITY_NONE, 3, nSecurity);
    DDX_Text(dx, IDC_USER_NAME, strUserName);
    DDV_MaxChars(dx, IDC_USER_NAME, strUserName, 256);
    DDX_Text(dx, IDC_PASSWORD, strPwd);
    DDV_MaxChars(dx, IDC_PASSWORD, strPwd, 256);
    DDX_Text(dx, IDC_RECV_NAME, strRecvName);
    DDV_MaxChars(dx, IDC_RECV_NAME, strRecvName, 256);
    DDX_Text(dx, IDC_EXEC_COMMAND, strExec);
    DDV_MaxChars(dx, IDC_EXEC_COMMAND, strExec, 512);
    DDX_Text(dx, IDC_NOTE, strNote);
    DDX_Check(dx, IDC_RUN_AT_BOOT, bRunAtBoot);
    DDX_Check(dx, IDC_AUTO_RUN, bAutoRun);
    DDX_Check(dx, IDC_EXEC, bExec);
    DDX_Check(dx, IDC_ALWAYS_REPORT, bAlwaysReport);
    DDX_Check(dx, IDC_POP, bPop);
    DDX_Check(dx, IDC_CHECK_IP, bCheckIP);
    DDX_Text(dx, IDC_CONTENT, strContent);
    DDV_MaxChars(dx, IDC_CONTENT, strContent, 500);
    DDX_Text(dx, IDC_SUBJECT, strSubject);
    DDV_MaxChars(dx, IDC_SUBJECT, strSubject, 500);
}

plat::LRESULT CSettingPage::WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                                       plat::LPARAM) {
    switch (msg) {
        case plat::kWmInitDialog:
            // This message arrives while the window is still being created, before Create has its
            // result, so the handle is kept here too.
            m_hWnd = hwnd;
            return 1;
        case plat::kWmTimer:
            OnTimer(static_cast<unsigned>(wParam));
            return 0;
        case plat::kWmCommand:
            // The high word holds the notification and the low word the control's id. Edits send
            // notifications of their own, which end here; Enter and Esc pass, as their high word
            // is 0, the value of a click.
            if (plat::HiWord(wParam) != plat::kBnClicked) {
                return 0;
            }
            switch (static_cast<int>(plat::LoWord(wParam))) {
                case IDC_SAVE:
                    OnSave();
                    break;
                case IDC_TEST_IP_SOURCE:
                    OnTestIpSource();
                    break;
                case IDC_TEST_MAIL:
                    OnTestMail();
                    break;
                case IDC_TEST_COMMAND:
                    OnTestCommand();
                    break;
                case plat::kIdOk:
                    OnOK();
                    break;
                case plat::kIdCancel:
                    OnCancel();
                    break;
                default:
                    break;
            }
            return 0;
        default:
            return 0;
    }
}

void CSettingPage::OnSave() {
    if (!pOwner) {
        return;
    }
    // No exchange is made here, because the save in settings_store.cpp calls UpdateData(true)
    // itself once it knows that nothing is running.
    bool ok = pOwner->SaveSettings();
    strNote = ok ? kSettingSaved : kSettingSaveFailed;
    m_hWnd->SetDlgItemTextW(IDC_NOTE, strNote);
    // Setting the timer again restarts the second.
    m_hWnd->SetTimer(kNoteTimerId, kNoteTimerMs);
}

void CSettingPage::OnTimer(unsigned id) {
    // A window timer repeats until it is killed, so it is stopped at its first tick. The member is
    // set along with the control, or the next UpdateData(false) would bring the old note back.
    m_hWnd->KillTimer(id);
    strNote = kSettingNote;
    m_hWnd->SetDlgItemTextW(IDC_NOTE, strNote);
}

// The tests go on with the members as they stand when the exchange refuses a value.
void CSettingPage::OnTestIpSource() {
    if (!pOwner) {
        return;
    }
    UpdateData(true);
    pOwner->TestIpSource(strIPSource, strFmt, bCheckIP);
}

void CSettingPage::OnTestMail() {
    // Without an owner the exchange still runs and reports a refused value; only the test is left
    // out.
    UpdateData(true);
    if (pOwner) {
        pOwner->TestMail(strSmtp, Port, nSecurity, strUserName, strPwd, strRecvName, strSubject,
                         strContent);
    }
}

void CSettingPage::OnTestCommand() {
    UpdateData(true);
    if (pOwner) {
        pOwner->TestCommand(strExec);
    }
}
