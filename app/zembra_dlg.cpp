#include "zembra_dlg.h"

#include <memory>
#include <utility>

#include "log/logger.h"
#include "resources.h"
#include "settings/app_settings.h"
#include "zembra_app.h"

int g_nCurPage = 0;

namespace {

class CAboutDlg : public plat::MessageHandler {
  public:
    plat::LRESULT WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                             plat::LPARAM) override {
        // The box ends with its button, Esc or its close box.
        if (msg == plat::kWmClose) {
            plat::TheUi().EndDialog(hwnd, plat::kIdCancel);
        } else if (msg == plat::kWmCommand && (plat::LoWord(wParam) == plat::kIdOk ||
                                               plat::LoWord(wParam) == plat::kIdCancel)) {
            plat::TheUi().EndDialog(hwnd, static_cast<int>(plat::LoWord(wParam)));
        }
        return 0;
    }
};

// The page list's items and where the pages sit in the client area, in pixels.
constexpr int kPageLeft = 100;
constexpr int kPageTop = 10;
constexpr unsigned kTrayId = 100;
constexpr unsigned kBalloonTimeout = 500;

}  // namespace

CZembraDlg::CZembraDlg() : m_hIcon(IDR_MAINFRAME), m_engine(theSettings, *this) {}

CZembraDlg::~CZembraDlg() = default;

// The result is read from m_hWnd, which WindowProc sets while the dialog is being created.
bool CZembraDlg::Create() {
    plat::TheUi().CreateDialogWindow(kMainDialogTemplate, this, nullptr);
    return m_hWnd != nullptr;
}

plat::LRESULT CZembraDlg::WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                                     plat::LPARAM lParam) {
    switch (msg) {
        case plat::kWmInitDialog:
            m_hWnd = hwnd;
            OnInitDialog();
            return 0;
        case plat::kWmSysCommand:
            OnSysCommand(static_cast<unsigned>(wParam));
            return 0;
        case plat::kWmCommand:
            switch (plat::LoWord(wParam)) {
                case plat::kIdOk:
                    OnRunStop();
                    break;
                case IDC_CLEAR_LOG:
                    OnClearLog();
                    break;
                case IDC_CLEAR_IP:
                    OnClearRecordedIP();
                    break;
                case plat::kIdCancel:
                    OnExit();
                    break;
                default:
                    break;
            }
            return 0;
        case WM_TRAY_NOTIFY:
            return OnTrayNotify(wParam, lParam);
        case plat::kWmTimer:
            if (wParam == kCycleTimerId) {
                m_engine.OnTimer();
            }
            return 0;
        case plat::kWmClose:
            OnClose();
            return 0;
        case plat::kWmNotify: {
            const auto* hdr = reinterpret_cast<const plat::NMHDR*>(lParam);
            if (hdr && hdr->idFrom == IDC_LIST_PAGES && hdr->code == plat::kLvnItemChanging) {
                return OnPageChanging(*reinterpret_cast<const plat::NMLISTVIEW*>(lParam));
            }
            return 0;
        }
        case WM_LOG_APPEND:
            return OnLogAppend(wParam, lParam);
        default:
            return 0;
    }
}

bool CZembraDlg::OnInitDialog() {
    if (kAboutItemText[0]) {
        m_hWnd->AppendSystemMenuItem(IDM_ABOUTBOX, kAboutItemText);
    }
    m_hWnd->SetIcon(m_hIcon);
    plat::HWND hwnd = m_hWnd;
    theLogger.addAppender(std::make_unique<UiThreadSink>(UiThreadSink::Thread{
        [] { return plat::TheUi().IsUiThread(); },
        [hwnd](std::function<void()> task) { plat::TheUi().PostTask(hwnd, std::move(task)); },
        [hwnd](const std::u16string& line) {
            plat::SendMessageW(hwnd, WM_LOG_APPEND, 0,
                               reinterpret_cast<plat::LPARAM>(line.c_str()));
        }}));

    m_hWnd->InsertListItem(IDC_LIST_PAGES, 0, kPageSettingName, IDI_SETTING);
    m_hWnd->InsertListItem(IDC_LIST_PAGES, 1, kPageLogName, IDI_LOG);

    m_pageSetting.Create(m_hWnd);
    m_pageSetting.pOwner = this;
    m_pageLog.Create(m_hWnd);
    if (plat::HWND page = m_pageSetting.GetSafeHwnd()) {
        page->MoveTo(kPageLeft, kPageTop);
        page->ShowWindow(plat::kSwShow);
    }
    if (plat::HWND page = m_pageLog.GetSafeHwnd()) {
        page->MoveTo(kPageLeft, kPageTop);
        page->ShowWindow(plat::kSwHide);
    }
    m_hWnd->SelectListItem(IDC_LIST_PAGES, 0);

    m_nid = plat::NotifyIconData{};
    m_nid.hWnd = m_hWnd;
    m_nid.uID = kTrayId;
    m_nid.uFlags = plat::kNifMessage | plat::kNifIcon | plat::kNifTip;
    m_nid.uCallbackMessage = WM_TRAY_NOTIFY;
    m_nid.iconId = IDR_MAINFRAME;
    m_nid.szTip = kAppCaption;
    m_nid.szInfo = kNoAddress;
    m_nid.uTimeout = kBalloonTimeout;
    m_nid.szInfoTitle = kAppCaption;
    m_nid.dwInfoFlags = plat::kNiifInfo;
    plat::TheUi().NotifyIcon(plat::kNimAdd, m_nid);

    LoadSettings();
    UpdateTitleAndTip(m_engine.Shown(), u"");
    m_hWnd->SetFocusItem(IDC_LIST_PAGES);
    if (theSettings.bAutoRun && !theApp.m_bNoAutoRun) {
        StartRunning();
    }
    return false;
}

// Any number other than 0 or 1, and the page already shown, are ignored. Either page window may be
// missing.
void CZembraDlg::ShowPage(int page) {
    if ((page != 0 && page != 1) || page == g_nCurPage) {
        return;
    }
    plat::HWND setting = m_pageSetting.GetSafeHwnd();
    plat::HWND log = m_pageLog.GetSafeHwnd();
    if (setting) {
        setting->ShowWindow(page == 0 ? plat::kSwShow : plat::kSwHide);
    }
    if (log) {
        log->ShowWindow(page == 1 ? plat::kSwShow : plat::kSwHide);
    }
    g_nCurPage = page;
    // The list marks the page shown, so that one click on the other item always switches.
    if (m_hWnd && !m_bListChanging) {
        m_hWnd->SelectListItem(IDC_LIST_PAGES, page);
    }
}

// Acts only on the item that gains the focus; notices about other changes, such as an item losing
// it, are passed over. The flag stops ShowPage from selecting in the list while the list is still
// reporting its own change.
plat::LRESULT CZembraDlg::OnPageChanging(const plat::NMLISTVIEW& change) {
    if ((change.uChanged & plat::kLvifState) && (change.uNewState & plat::kLvisFocused)) {
        m_bListChanging = true;
        ShowPage(change.iItem);
        m_bListChanging = false;
    }
    return 0;
}

void CZembraDlg::OnSysCommand(unsigned id) {
    // The low four bits of a system command are used by Windows itself and are masked off: 0x0013
    // still matches 0x10, while 0x0020 does not.
    if ((id & 0xFFF0u) == IDM_ABOUTBOX && !m_bAboutOpen) {
        CAboutDlg about;
        // DoModal returns only when the box closes, and messages are still handled meanwhile; the
        // flag makes a second About command do nothing.
        m_bAboutOpen = true;
        plat::TheUi().DoModal(kAboutTemplate, &about, m_hWnd);
        m_bAboutOpen = false;
    }
}

void CZembraDlg::OnClose() {
    m_hWnd->ShowWindow(plat::kSwMinimize);
    // Without a tray there would be no way back to a hidden window: it stays minimised.
    if (plat::TheUi().IsTrayAvailable()) {
        m_hWnd->ShowWindow(plat::kSwHide);
    }
}

// m_hWnd is cleared before the window is destroyed, so that code still on the stack, such as
// OnTrayMenu, can see that the program has ended. The local copy is then needed for the destroy
// call, and the tray icon goes first, while its window still exists.
void CZembraDlg::OnExit() {
    plat::TheUi().NotifyIcon(plat::kNimDelete, m_nid);
    plat::HWND hwnd = m_hWnd;
    m_hWnd = nullptr;
    hwnd->DestroyWindow();
    plat::TheUi().PostQuitMessage(0);
}

plat::LRESULT CZembraDlg::OnTrayNotify(plat::WPARAM, plat::LPARAM lParam) {
    // A right click opens the menu where the tray has one, and otherwise restores the window like
    // a left click.
    if (lParam == plat::kWmLButtonUp ||
        (lParam == plat::kWmRButtonUp && !plat::TheUi().HasTrayMenu())) {
        RestoreWindow();
    } else if (lParam == plat::kWmRButtonUp) {
        OnTrayMenu();
    }
    return 0;
}

// Undoes both steps of OnClose: the first call ends the hiding, the second the minimising.
void CZembraDlg::RestoreWindow() {
    m_hWnd->ShowWindow(plat::kSwShow);
    m_hWnd->ShowWindow(plat::kSwRestore);
}

void CZembraDlg::OnTrayMenu() {
    // One menu at a time; an open About box only leaves its own item without effect.
    if (m_bTrayMenuOpen) {
        return;
    }
    const plat::MenuItem items[] = {
        {IDM_SHOWWINDOW, kTrayShowText},
        {static_cast<unsigned>(plat::kIdOk), IsRunning() ? kStopText : kRunText},
        {IDM_ABOUTBOX, kTrayAboutText},
        {0, {}},
        {static_cast<unsigned>(plat::kIdCancel), kExitText},
    };
    m_bTrayMenuOpen = true;
    const unsigned chosen = plat::TheUi().TrackPopupMenu(m_hWnd, items);
    m_bTrayMenuOpen = false;
    // The menu ran a loop of its own, in which the program may have ended.
    if (!m_hWnd) {
        return;
    }
    if (chosen == IDM_SHOWWINDOW) {
        RestoreWindow();
    } else if (chosen == IDM_ABOUTBOX) {
        OnSysCommand(IDM_ABOUTBOX);
    } else if (chosen != 0) {
        // Run/stop and exit are the commands of their buttons.
        WindowProc(m_hWnd, plat::kWmCommand, plat::MakeWParam(chosen, plat::kBnClicked), 0);
    }
}
