// The application object: start-up and shutdown around the message loop.
#pragma once

#include <string>

class CZembraDlg;

class CZembraApp {
  public:
    CZembraApp() = default;
    virtual ~CZembraApp() = default;

    // The text after the program name, and the show state asked for.
    std::u16string m_lpCmdLine;
    int m_nCmdShow = 1;  // kSwShowNormal
    // settings.ini beside the program; empty when the program's path is unknown.
    std::u16string m_pszProfileName;
    CZembraDlg* m_pMainWnd = nullptr;
    // Set for a single test of the settings page: the saved bAutoRun then starts no
    // check, whose report would otherwise run beside the test.
    bool m_bNoAutoRun = false;

    bool InitInstance();
    int ExitInstance();
};

extern CZembraApp theApp;
extern CZembraDlg* g_pMainDlg;
