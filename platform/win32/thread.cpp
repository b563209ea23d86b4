#include "platform/thread.h"

#include <windows.h>

#include <process.h>

#include <cstdint>

namespace plat {

namespace {

struct Start {
    ThreadProc proc;
    void* param;
};

// _beginthreadex rather than CreateThread: the worker uses the C run-time.
unsigned __stdcall Trampoline(void* arg) {
    Start start = *static_cast<Start*>(arg);
    delete static_cast<Start*>(arg);
    start.proc(start.param);
    return 0;
}

}  // namespace

bool BeginThread(ThreadProc proc, void* param) {
    if (!proc) {
        return false;
    }
    auto* start = new Start{proc, param};
    std::uintptr_t handle = ::_beginthreadex(nullptr, 0, Trampoline, start, 0, nullptr);
    if (handle == 0) {
        delete start;
        return false;
    }
    // Detached: the thread runs on, nobody waits for it.
    ::CloseHandle(reinterpret_cast<HANDLE>(handle));
    return true;
}

}  // namespace plat
