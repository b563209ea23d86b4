// Ctrl+C, Ctrl+Break and the closing of the console: the console calls its handlers on a
// thread of its own, which is what the caller asks for.
#include "platform/end_signals.h"

#include <windows.h>

#include <csignal>

namespace plat {

namespace {

EndHandler g_handler = nullptr;
void* g_context = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            g_handler(SIGINT, g_context);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            g_handler(SIGTERM, g_context);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

bool OnEndSignals(EndHandler handler, void* context) {
    if (!handler) {
        return false;
    }
    g_handler = handler;
    g_context = context;
    return ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
}

}  // namespace plat
