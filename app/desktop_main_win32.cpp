#include "desktop_module.h"
#include "one_program.h"
#include "platform/single_instance.h"
#include "platform/win32/win32_ui.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

// On Windows the desktop is the system's own and lives in the program itself: no module
// to load, nothing of it is loaded by the headless modes but the system's own DLLs.
int RunDesktop(int, char**, const CommandLine& line) {
    plat::Win32Ui ui;
    plat::SetUi(&ui);
    theApp.m_lpCmdLine = line.rest;
    theApp.m_nCmdShow = plat::Win32Ui::StartShowCommand();
    theApp.InitInstance();
    // A later start on the same folder brings this window up, in front of the others,
    // instead of running beside it; the configuration command has it read the settings it
    // wrote.
    if (g_pMainDlg && g_pMainDlg->GetSafeHwnd()) {
        const plat::HWND hwnd = g_pMainDlg->GetSafeHwnd();
        AnswerLaterStarts(hwnd, [&ui, hwnd] {
            ui.PostTask(hwnd, [&ui, hwnd] {
                if (g_pMainDlg && g_pMainDlg->GetSafeHwnd()) {
                    g_pMainDlg->RestoreWindow();
                    ui.BringToFront(hwnd);
                }
            });
        });
    }
    int code = ui.Run();
    theApp.ExitInstance();
    return code;
}
