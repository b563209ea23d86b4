#include "desktop_module.h"
#include "platform/win32/win32_ui.h"
#include "zembra_app.h"

// On Windows the desktop is the system's own and lives in the program itself: no module
// to load, nothing of it is loaded by the headless modes but the system's own DLLs.
int RunDesktop(int, char**, const CommandLine& line) {
    plat::Win32Ui ui;
    plat::SetUi(&ui);
    theApp.m_lpCmdLine = line.rest;
    theApp.m_nCmdShow = plat::Win32Ui::StartShowCommand();
    theApp.InitInstance();
    int code = ui.Run();
    theApp.ExitInstance();
    return code;
}
