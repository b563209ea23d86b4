#include "desktop_main.h"
#include "platform/win32/win32_ui.h"
#include "zembra_app.h"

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
