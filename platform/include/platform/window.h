// Windows, dialogs built from templates, controls by id, timers, the tray record and the
// message loop. Each UI backend (headless, Qt, later Win32) implements Ui and Window; the
// program is written once against these classes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace plat {

class Window;
using HWND = Window*;

// Show commands.
inline constexpr int kSwHide = 0;
inline constexpr int kSwShowNormal = 1;
inline constexpr int kSwShowMinimized = 2;
inline constexpr int kSwShow = 5;
inline constexpr int kSwMinimize = 6;
inline constexpr int kSwRestore = 9;

// Control styles (the subset the templates use).
inline constexpr unsigned kWsTabStop = 0x00010000;
inline constexpr unsigned kWsGroup = 0x00020000;
inline constexpr unsigned kWsVScroll = 0x00200000;
inline constexpr unsigned kWsBorder = 0x00800000;
inline constexpr unsigned kWsDisabled = 0x08000000;
inline constexpr unsigned kEsMultiLine = 0x0004;
inline constexpr unsigned kEsPassword = 0x0020;
inline constexpr unsigned kEsAutoVScroll = 0x0040;
inline constexpr unsigned kEsAutoHScroll = 0x0080;
inline constexpr unsigned kEsReadOnly = 0x0800;

enum class ControlKind {
    PushButton,
    DefPushButton,
    CheckBox,
    // An automatic radio button: a click checks it and clears the others of its group,
    // the radio buttons that follow one another in the template from one with kWsGroup.
    RadioButton,
    Edit,
    Label,
    GroupBox,
    ListView,
    Icon,
};

// One control of a dialog template; position and size in dialog units.
struct ControlTemplate {
    int id;  // -1 for controls without an id
    ControlKind kind;
    const char16_t* text;
    short x, y, cx, cy;
    unsigned style;
    int iconId = 0;  // ControlKind::Icon only
};

// The radio group of the control at index: the indexes [first, last] of the radio buttons
// around it, as the automatic radio buttons of a template group themselves.
inline void RadioGroup(std::span<const ControlTemplate> controls, std::size_t index,
                       std::size_t& first, std::size_t& last) {
    first = last = index;
    while (first > 0 && !(controls[first].style & kWsGroup) &&
           controls[first - 1].kind == ControlKind::RadioButton) {
        --first;
    }
    while (last + 1 < controls.size() && controls[last + 1].kind == ControlKind::RadioButton &&
           !(controls[last + 1].style & kWsGroup)) {
        ++last;
    }
}

struct DialogTemplate {
    int id;
    const char16_t* caption;  // null for child dialogs
    short cx, cy;             // dialog units
    const char16_t* fontName;
    short fontPoints;
    bool child;        // a page inside another window, without caption
    bool appWindow;    // top-level window with a taskbar button
    bool minimizeBox;  // top-level window that can be minimised
    std::span<const ControlTemplate> controls;
};

// kWmNotify records.
struct NMHDR {
    HWND hwndFrom;
    std::uintptr_t idFrom;
    int code;
};
inline constexpr int kLvnItemChanging = -100;
inline constexpr unsigned kLvifState = 0x0008;
inline constexpr unsigned kLvisFocused = 0x0001;
inline constexpr unsigned kLvisSelected = 0x0002;
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    unsigned uNewState;
    unsigned uOldState;
    unsigned uChanged;
};

// The tray icon record (the fields of the Windows record that the program uses).
inline constexpr unsigned kNimAdd = 0;
inline constexpr unsigned kNimModify = 1;
inline constexpr unsigned kNimDelete = 2;
inline constexpr unsigned kNifMessage = 0x01;
inline constexpr unsigned kNifIcon = 0x02;
inline constexpr unsigned kNifTip = 0x04;
inline constexpr unsigned kNifInfo = 0x10;
inline constexpr unsigned kNiifInfo = 0x01;
struct NotifyIconData {
    HWND hWnd = nullptr;
    unsigned uID = 0;
    unsigned uFlags = 0;
    unsigned uCallbackMessage = 0;
    int iconId = 0;
    std::u16string szTip;        // at most 127 characters
    std::u16string szInfo;       // at most 255 characters
    unsigned uTimeout = 0;       // milliseconds
    std::u16string szInfoTitle;  // at most 63 characters
    unsigned dwInfoFlags = 0;
};

struct MenuItem {
    unsigned id;
    std::u16string_view text;
};

// The owner of a window: every message delivered to the window goes to its WindowProc,
// on the UI thread. kWmInitDialog arrives inside Ui::CreateDialog, before it returns.
class MessageHandler {
  public:
    virtual LRESULT WindowProc(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) = 0;

  protected:
    ~MessageHandler() = default;
};

// The limit of a fresh edit, and the one that a limit of 0 sets, as on the system the
// program was designed for.
inline constexpr int kDefaultEditLimit = 30000;
inline constexpr int kMaximumEditLimit = 0x7FFFFFFE;

class Window {
  public:
    virtual ~Window() = default;

    // kWmTimer with wParam id every ms milliseconds until KillTimer; setting an id again
    // restarts it. A tick is not queued while the previous one is still undelivered.
    virtual bool SetTimer(unsigned id, unsigned ms) = 0;
    virtual bool KillTimer(unsigned id) = 0;

    // The window itself.
    virtual void SetWindowTextW(std::u16string_view text) = 0;
    virtual std::u16string GetWindowTextW() const = 0;
    virtual void ShowWindow(int cmd) = 0;
    virtual bool IsWindowVisible() const = 0;
    virtual bool IsIconic() const = 0;
    // Moves a child window to (x, y) pixels of its parent's client area.
    virtual void MoveTo(int x, int y) = 0;
    virtual void SetIcon(int iconId) = 0;
    // Adds an item to a top-level window's system menu (after a separator); choosing it
    // sends kWmSysCommand with id. A backend without a system menu puts it where its users
    // look for such an item. False when the window has no such menu.
    virtual bool AppendSystemMenuItem(unsigned id, std::u16string_view text) {
        (void)id;
        (void)text;
        return false;
    }
    // Destroys the window with its timers and controls, and frees the object. The handle
    // stays safe to pass to SendMessageW, PostMessageW, PostTask and IsWindow, which then
    // do nothing.
    virtual void DestroyWindow() = 0;

    // Controls by id.
    virtual bool SetDlgItemTextW(int id, std::u16string_view text) = 0;
    virtual std::u16string GetDlgItemTextW(int id) const = 0;
    virtual void CheckDlgButton(int id, int state) = 0;  // 0 or 1
    virtual int IsDlgButtonChecked(int id) const = 0;
    virtual void ShowDlgItem(int id, bool show) = 0;
    virtual void EnableDlgItem(int id, bool enable) = 0;
    virtual void SetFocusItem(int id) = 0;
    // Edits: the user may type at most limit characters (0 or less: kMaximumEditLimit). A
    // fresh edit reports kDefaultEditLimit.
    virtual void LimitText(int id, int limit) = 0;
    virtual int GetLimitText(int id) const = 0;
    virtual int GetTextLength(int id) const = 0;
    // The first character of line (from 0), or -1 when the edit has no such line.
    virtual int LineIndex(int id, int line) const = 0;
    // Selects from start to end (end -1: to the end of the text); both clamp to the text.
    virtual void SetSel(int id, int start, int end) = 0;
    virtual void ReplaceSel(int id, std::u16string_view text) = 0;
    virtual void ScrollCaret(int id) = 0;
    // List views: items with a text and the icon shown for them.
    virtual void InsertListItem(int id, int index, std::u16string_view text, int iconId) = 0;
    // Makes item the list's focused and selected one, notifying the owner as a change by
    // the user does.
    virtual void SelectListItem(int id, int item) {
        (void)id;
        (void)item;
    }
};

class Ui {
  public:
    virtual ~Ui() = default;

    // Builds the window of a template; parent null for a top-level window. kWmInitDialog
    // reaches the handler before this returns. The window starts hidden.
    virtual HWND CreateDialogWindow(const DialogTemplate& tmpl, MessageHandler* handler,
                                    HWND parent) = 0;
    // Runs a modal dialog until EndDialog; other windows still get their messages and
    // timers but no user input. Returns EndDialog's result.
    virtual int DoModal(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) = 0;
    virtual void EndDialog(HWND dialog, int result) = 0;
    // Messages between threads. A window handle is checked against the live windows on
    // every call, so a worker may keep a handle to a window that is destroyed meanwhile.
    //
    // Blocks until the UI thread has handled the message and returns the handler's
    // result; on the UI thread itself the handler is called directly. A window that is
    // gone, or goes before the message is handled, answers 0.
    virtual LRESULT SendMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) = 0;
    // Queues the message and returns at once; false when the window is gone.
    virtual bool PostMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) = 0;
    // Queues task to run on the UI thread in order with the window's posted messages;
    // it is dropped unrun if the window is destroyed first. False when the window is gone.
    virtual bool PostTask(HWND hwnd, std::function<void()> task) = 0;
    virtual bool IsWindow(HWND hwnd) const = 0;

    // The platform's own message box (the settings page's validation messages), titled
    // with the program's name.
    virtual void MessageBoxW(HWND owner, std::u16string_view text) = 0;
    virtual void SetAppName(std::u16string_view name) { (void)name; }

    virtual bool NotifyIcon(unsigned message, const NotifyIconData& data) = 0;
    // Whether the desktop shows tray icons at this moment; without one a hidden window
    // could not be brought back.
    virtual bool IsTrayAvailable() const { return true; }
    // Whether a right click on the tray icon opens a menu, as Linux desktops have it; where
    // it does not (Windows), either button restores the window.
    virtual bool HasTrayMenu() const { return false; }
    // A popup menu at the mouse pointer for owner (the tray icon's menu); returns the id
    // of the chosen item, 0 when none was chosen. An item with id 0 is a separator.
    virtual unsigned TrackPopupMenu(HWND owner, std::span<const MenuItem> items) {
        (void)owner;
        (void)items;
        return 0;
    }

    // The message loop: returns PostQuitMessage's code.
    virtual int Run() = 0;
    virtual void PostQuitMessage(int exitCode) = 0;
    virtual bool IsUiThread() const = 0;
};

// The backend in force; set once at start, before any window exists.
Ui& TheUi();
void SetUi(Ui* ui);

inline LRESULT SendMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    return TheUi().SendMessageW(hwnd, msg, wParam, lParam);
}
inline bool PostMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    return TheUi().PostMessageW(hwnd, msg, wParam, lParam);
}

}  // namespace plat
