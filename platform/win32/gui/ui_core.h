// What the windows of the desktop backend share: the live windows, the UI thread, the
// program's module and the notification-area icons that are shown.
#pragma once

#include <mutex>
#include <unordered_set>

#include "tray_icons.h"
#include "win32_api.h"

namespace plat {

namespace win32 {
class Win32Window;
}

struct Win32Ui::Core {
    Core();

    // The window behind a handle, null when it is gone. Handles are compared as
    // addresses only, so a freed window is never read.
    win32::Win32Window* Live(HWND hwnd) const;
    ::HWND NativeOf(HWND hwnd) const;
    void Register(win32::Win32Window* window);
    void Forget(win32::Win32Window* window);
    // The window of one of our dialogs, from the system's handle; null for any other.
    win32::Win32Window* FromNative(::HWND native) const;
    // The first message of a posted task; a registered number, so it meets no message
    // of the program's own.
    UINT taskMessage = 0;
    // What the shell sends every top-level window when it starts again.
    UINT taskbarCreatedMessage = 0;

    HINSTANCE instance = nullptr;
    DWORD uiThread = 0;
    mutable std::mutex mutex;  // guards live and every window's task queue
    std::unordered_set<const Window*> live;
    // Icons shown in the notification area; UI thread only.
    win32::TrayIcons trayIcons;
    bool PageTakesKey(const MSG& msg, ::HWND page) const;
};

}  // namespace plat
