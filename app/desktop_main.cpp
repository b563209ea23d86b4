#include "desktop_main.h"

#include <cstdio>
#include <cstdlib>

#include "one_program.h"
#include "platform/qt/qt_ui.h"
#include "platform/single_instance.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

extern "C" __attribute__((visibility("default"))) int ZembraRunDesktop(int argc, char** argv,
                                                                       const CommandLine* line) {
    if (!plat::QtUi::DisplayAvailable()) {
        std::fputs("zembra: no display; run zembra --headless\n", stderr);
        return 2;
    }
    // The Qt application object is made here, after the mode was chosen: without a
    // display Qt would end the process.
    plat::QtUi ui(argc, argv);
    plat::SetUi(&ui);
    theApp.m_lpCmdLine = line->rest;
    theApp.InitInstance();
    // A later start on the same folder brings this window up instead of running beside it;
    // the configuration command has it read the settings it wrote.
    if (g_pMainDlg && g_pMainDlg->GetSafeHwnd()) {
        const plat::HWND hwnd = g_pMainDlg->GetSafeHwnd();
        AnswerLaterStarts(hwnd, [hwnd] {
            plat::TheUi().PostTask(hwnd, [] {
                if (g_pMainDlg && g_pMainDlg->GetSafeHwnd()) {
                    g_pMainDlg->RestoreWindow();
                }
            });
        });
    }
    int code = ui.Run();
    theApp.ExitInstance();
    // The window and the tray icon are gone: the process ends here. The toolkit's own
    // teardown (its display and bus connections) would only keep a program that the user
    // already saw end alive for a while longer.
    std::fflush(stdout);
    std::_Exit(code);
}
