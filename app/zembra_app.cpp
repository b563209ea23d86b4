/*
 * Sets up the logger, the settings path and the main window before the message loop, and takes
 * them down after it. The settings path must be known before the window is created, because its
 * initialisation already loads the settings.
 */
#include "zembra_app.h"

#include "app_texts.h"
#include "log/logger.h"
#include "program_files.h"
#include "textcodec/ascii_case.h"
#include "zembra_dlg.h"

CZembraApp theApp;
CZembraDlg* g_pMainDlg = nullptr;

bool CZembraApp::InitInstance() {
    theLogger.init(kLogTimeFormat);
    plat::TheUi().SetAppName(kAppCaption);
    std::u16string path;
    // On failure the profile name stays empty and start-up goes on.
    if (FileBesideProgram(kSettingsFileName, path) == PathResult::Ok) {
        m_pszProfileName = path;
    }
    g_pMainDlg = new CZembraDlg;
    m_pMainWnd = g_pMainDlg;
    g_pMainDlg->Create();
    if (plat::HWND hwnd = g_pMainDlg->GetSafeHwnd()) {
        int show = m_nCmdShow;
        // The whole command line must equal the argument, in any ASCII case.
        if (EqualsIgnoringAsciiCase(m_lpCmdLine, kHideArgument)) {
            // Hidden without a tray, the running program could not be reached at all.
            show = plat::TheUi().IsTrayAvailable() ? plat::kSwHide : plat::kSwShowMinimized;
        }
        hwnd->ShowWindow(show);
    }
    return true;
}

int CZembraApp::ExitInstance() {
    // The logger is shut down last, so it outlives the window object.
    delete g_pMainDlg;
    g_pMainDlg = nullptr;
    m_pMainWnd = nullptr;
    theLogger.shutdown();
    return 0;
}
