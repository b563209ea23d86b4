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

// Each row the page shows, in the schema's order, with its limit checked right after the
// value is taken; then the note and the autostart box, which settings.ini does not hold.
void CSettingPage::DoDataExchange(CDataExchange& dx) {
    for (const SettingRow& row : kSettingRows) {
        if (row.control == 0) {
            continue;
        }
        switch (row.kind) {
            case SettingKind::Flag:
                DDX_Check(dx, row.control, values.*row.flag);
                break;
            case SettingKind::Number:
                DDX_Text(dx, row.control, values.*row.number);
                DDV_MinMaxInt(dx, row.control, values.*row.number, row.min, row.max);
                break;
            case SettingKind::Choice:
                DDX_Radio(dx, row.control, row.max - row.min + 1, values.*row.number);
                break;
            case SettingKind::Text:
            case SettingKind::Password:
                DDX_Text(dx, row.control, values.*row.text);
                if (row.maxChars > 0) {
                    DDV_MaxChars(dx, row.control, values.*row.text, row.maxChars);
                }
                break;
        }
    }
    DDX_Text(dx, IDC_NOTE, strNote);
    DDX_Check(dx, IDC_RUN_AT_BOOT, values.bRunAtBoot);
}

plat::LRESULT CSettingPage::WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                                       plat::LPARAM) {
    switch (msg) {
        case plat::kWmInitDialog:
            m_hWnd = hwnd;
            return 1;
        case plat::kWmTimer:
            OnTimer(static_cast<unsigned>(wParam));
            return 0;
        case plat::kWmCommand:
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
                case IDC_TEST_IP_SOURCE6:
                    OnTestIpSource6();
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
    pOwner->TestIpSource(values);
}

void CSettingPage::OnTestIpSource6() {
    if (!pOwner) {
        return;
    }
    UpdateData(true);
    pOwner->TestIpSource6(values, values.bCheckIP);
}

void CSettingPage::OnTestMail() {
    UpdateData(true);
    if (pOwner) {
        pOwner->TestMail(values);
    }
}

void CSettingPage::OnTestCommand() {
    UpdateData(true);
    if (pOwner) {
        pOwner->TestCommand(values);
    }
}
