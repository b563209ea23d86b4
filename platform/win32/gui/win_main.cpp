// The entry of the Windows desktop program. The system starts it at wWinMain with the
// show state its starter asked for (a shortcut set to start minimised, for one); from
// there the program's own entry runs as on every system, and reads its arguments from
// the wide command line itself.
#include "win32_api.h"

// The program's entry, the same on every system (main elsewhere).
int ProgramMain(int argc, char** argv);

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int nCmdShow) {
    plat::Win32Ui::SetStartShowCommand(nCmdShow);
    return ProgramMain(0, nullptr);
}
