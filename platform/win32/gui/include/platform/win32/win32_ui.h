// The Windows desktop backend: dialogs built by the system's dialog manager from the
// template tables, the notification-area icon, timers and the cross-thread send of the
// system itself. Nothing of <windows.h> shows here.
#pragma once

#include <memory>

#include "platform/window.h"

namespace plat {

class Win32Ui : public Ui {
  public:
    // Starts the common controls. The thread that constructs it becomes the UI thread;
    // icons and string resources come from the program's own module.
    Win32Ui();
    ~Win32Ui() override;
    Win32Ui(const Win32Ui&) = delete;
    Win32Ui& operator=(const Win32Ui&) = delete;

    HWND CreateDialogWindow(const DialogTemplate& tmpl, MessageHandler* handler,
                            HWND parent) override;
    int DoModal(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) override;
    void EndDialog(HWND dialog, int result) override;
    LRESULT SendMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override;
    bool PostMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override;
    bool PostTask(HWND hwnd, std::function<void()> task) override;
    bool IsWindow(HWND hwnd) const override;
    void MessageBoxW(HWND owner, std::u16string_view text) override;
    bool NotifyIcon(unsigned message, const NotifyIconData& data) override;
    int Run() override;
    void PostQuitMessage(int exitCode) override;
    bool IsUiThread() const override;

    // The show state the program's starter asked for: what wWinMain was given, or else
    // what the process's start-up information says.
    static int StartShowCommand();
    static void SetStartShowCommand(int cmd);

    // The system's handle of a live window (an HWND__* of <windows.h>), null when the
    // window is gone; for tests.
    void* NativeHandle(HWND hwnd) const;
    // Puts a live window in front of the others (a later start asked for it and gave us
    // the right to); nothing when the window is gone.
    void BringToFront(HWND hwnd) const;

    struct Core;

  private:
    std::unique_ptr<Core> core_;
};

}  // namespace plat
