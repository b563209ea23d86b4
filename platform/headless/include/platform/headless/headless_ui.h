// The headless backend: windows and controls held in memory, driven by a small event
// loop of our own. It runs the program without a display (--headless) and lets tests
// play the user: click a button, type into an edit, move the page list's focus.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"

namespace plat {

class HeadlessWindow;

class HeadlessUi : public Ui {
  public:
    HeadlessUi();
    ~HeadlessUi() override;

    HWND CreateDialogWindow(const DialogTemplate& tmpl, MessageHandler* handler,
                            HWND parent) override;
    int DoModal(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) override;
    void EndDialog(HWND dialog, int result) override;
    void MessageBoxW(HWND owner, std::u16string_view text) override;
    bool NotifyIcon(unsigned message, const NotifyIconData& data) override;
    bool IsTrayAvailable() const override { return trayAvailable; }
    bool HasTrayMenu() const override { return trayMenu; }
    unsigned TrackPopupMenu(HWND owner, std::span<const MenuItem> items) override;
    LRESULT SendMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override;
    bool PostMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override;
    bool PostTask(HWND hwnd, std::function<void()> task) override;
    bool IsWindow(HWND hwnd) const override;
    int Run() override;
    void PostQuitMessage(int exitCode) override;
    bool IsUiThread() const override;

    // For tests and the headless program, on the UI thread.
    // Handles queued messages and due timers until pred() holds or the time-out passes;
    // returns pred(). Sleeps while nothing is due (no busy wait).
    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
    // Handles what arrives for the given time.
    void PumpFor(std::chrono::milliseconds duration);
    // Plays the user.
    void ClickButton(HWND hwnd, int id);                         // kWmCommand kBnClicked
    void TypeText(HWND hwnd, int id, std::u16string_view text);  // respects the text limit
    void FocusListItem(HWND hwnd, int id, int item);             // kWmNotify kLvnItemChanging
    int FocusedListItem(HWND hwnd, int id) const;                // -1: none
    void PressEnter(HWND hwnd);                                  // command of the default button
    void PressEscape(HWND hwnd);                                 // command kIdCancel
    void CloseBox(HWND hwnd);                                    // kWmClose
    // Every message box shown so far, oldest first.
    std::vector<std::u16string> MessageBoxes() const;
    // The tray icon as the shell would show it; present false when none was added.
    struct TrayState {
        bool present = false;
        NotifyIconData data;
        std::u16string lastBalloon;  // szInfo of the last modify that carried kNifInfo
        int balloons = 0;
    };
    TrayState Tray() const;
    // Plays the desktop: whether it has a tray, whether the tray icon has a menu (a Linux
    // desktop) or restores on either button (Windows), and the user's choice in a popup menu
    // (0 when unset: nothing chosen).
    bool trayAvailable = true;
    bool trayMenu = true;
    std::function<unsigned(HWND owner, std::span<const MenuItem> items)> choosePopupItem;
    // The live top-level and child windows, for tests.
    std::vector<HWND> Windows() const;

  private:
    friend class HeadlessWindow;
    struct Item;
    struct Timer;

    void Dispatch(Item& item);
    // Queues a posted item for a live window; false when the window is gone.
    bool Enqueue(HWND hwnd, std::unique_ptr<Item> item);
    bool HandleOne(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point until);
    void Forget(HeadlessWindow* window);
    void ArmTimer(HeadlessWindow* window, unsigned id, unsigned ms);
    bool DisarmTimer(HeadlessWindow* window, unsigned id);

    std::thread::id uiThread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<Item>> queue_;
    std::map<std::pair<HeadlessWindow*, unsigned>, Timer> timers_;
    std::set<const Window*> live_;  // compared as addresses: a freed window is never read
    bool quit_ = false;
    int exitCode_ = 0;
    std::vector<std::u16string> messageBoxes_;
    TrayState tray_;
    struct Modal {
        HWND dialog;
        bool ended;
        int result;
    };
    std::vector<Modal*> modals_;
};

}  // namespace plat
