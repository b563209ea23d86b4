// A window of the desktop backend: a dialog the system's dialog manager built from a
// template table. The dialog procedure hands the handler the messages the program works
// with and leaves every other one to the dialog manager.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "ui_core.h"

namespace plat::win32 {

class Win32Window final : public Window {
  public:
    Win32Window(Win32Ui::Core& core, MessageHandler* handler);

    // Builds a modeless window from a template; null when the dialog manager failed or
    // the handler destroyed the window while initialising it.
    static Win32Window* Open(Win32Ui::Core& core, MessageHandler* handler,
                             const std::vector<std::uint16_t>& tmpl, ::HWND parent);
    // Runs a modal box until EndDialog; -1 when it could not be made.
    static int RunModal(Win32Ui::Core& core, MessageHandler* handler,
                        const std::vector<std::uint16_t>& tmpl, ::HWND owner);

    ::HWND Native() const { return hwnd_; }
    // Queued under the core's lock, then run on the UI thread in order.
    std::deque<std::function<void()>>& Tasks() { return tasks_; }

    bool SetTimer(unsigned id, unsigned ms) override;
    bool KillTimer(unsigned id) override;
    void SetWindowTextW(std::u16string_view text) override;
    std::u16string GetWindowTextW() const override;
    void ShowWindow(int cmd) override;
    bool IsWindowVisible() const override;
    bool IsIconic() const override;
    void MoveTo(int x, int y) override;
    void SetIcon(int iconId) override;
    bool AppendSystemMenuItem(unsigned id, std::u16string_view text) override;
    void DestroyWindow() override;
    bool SetDlgItemTextW(int id, std::u16string_view text) override;
    std::u16string GetDlgItemTextW(int id) const override;
    void CheckDlgButton(int id, int state) override;
    int IsDlgButtonChecked(int id) const override;
    void ShowDlgItem(int id, bool show) override;
    void EnableDlgItem(int id, bool enable) override;
    void SetFocusItem(int id) override;
    void LimitText(int id, int limit) override;
    int GetLimitText(int id) const override;
    int GetTextLength(int id) const override;
    int LineIndex(int id, int line) const override;
    void SetSel(int id, int start, int end) override;
    void ReplaceSel(int id, std::u16string_view text) override;
    void ScrollCaret(int id) override;
    void InsertListItem(int id, int index, std::u16string_view text, int iconId) override;
    void SelectListItem(int id, int item) override;

  private:
    // The window is ours once its WM_INITDIALOG arrived; from then on it frees itself
    // when the system destroys it.
    struct Creation {
        Win32Window* window;
        bool attached = false;
    };
    static INT_PTR CALLBACK DialogProc(::HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    ~Win32Window() override;  // the window frees itself when the system destroys it

    INT_PTR Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    // Calls the handler and gives the dialog manager its result. The window may be gone
    // afterwards.
    INT_PTR Deliver(UINT msg, WPARAM wParam, LPARAM lParam);
    void RunTask();
    void Destroyed();
    ::HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }
    LRESULT SendItem(int id, UINT msg, WPARAM wParam, LPARAM lParam) const {
        return ::SendDlgItemMessageW(hwnd_, id, msg, wParam, lParam);
    }

    struct ListImages {
        HIMAGELIST list = nullptr;
        std::map<int, int> indexOfIcon;
    };

    Win32Ui::Core& core_;
    MessageHandler* handler_;
    ::HWND hwnd_ = nullptr;
    std::deque<std::function<void()>> tasks_;
    std::set<unsigned> menuIds_;  // items appended to the system menu
    std::map<int, ListImages> lists_;
};

}  // namespace plat::win32
