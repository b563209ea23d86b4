// The desktop backend: Qt 6 Widgets windows, controls, tray icon, timers and the blocking
// cross-thread send on top of Qt's event loop. Nothing of Qt shows in this header, so the
// program can decide on headless mode before any Qt object exists (Qt aborts without a
// display).
#pragma once

#include <memory>

#include "platform/window.h"

class QSystemTrayIcon;

namespace plat {

class QtUi : public Ui {
  public:
    // Whether a Qt application can be created here: a display, or a platform plugin named
    // in QT_QPA_PLATFORM (offscreen, for instance). Creates no Qt object.
    static bool DisplayAvailable();

    // Creates the Qt application. argc and argv must outlive the object (Qt keeps them).
    // The thread that constructs it becomes the UI thread.
    QtUi(int& argc, char** argv);
    ~QtUi() override;
    QtUi(const QtUi&) = delete;
    QtUi& operator=(const QtUi&) = delete;

    HWND CreateDialogWindow(const DialogTemplate& tmpl, MessageHandler* handler,
                            HWND parent) override;
    int DoModal(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) override;
    void EndDialog(HWND dialog, int result) override;
    LRESULT SendMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override;
    bool PostMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override;
    bool PostTask(HWND hwnd, std::function<void()> task) override;
    bool IsWindow(HWND hwnd) const override;
    void MessageBoxW(HWND owner, std::u16string_view text) override;
    void SetAppName(std::u16string_view name) override;
    bool NotifyIcon(unsigned message, const NotifyIconData& data) override;
    bool IsTrayAvailable() const override;
    bool HasTrayMenu() const override { return true; }
    unsigned TrackPopupMenu(HWND owner, std::span<const MenuItem> items) override;
    int Run() override;
    void PostQuitMessage(int exitCode) override;
    bool IsUiThread() const override;

    struct Core;

  private:
    friend QSystemTrayIcon* QtTrayIconOf(QtUi& ui, HWND hwnd, unsigned uID);
    friend int QtTrayBalloonCount(QtUi& ui);
    std::unique_ptr<Core> core_;
};

}  // namespace plat
