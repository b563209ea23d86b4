#include "platform/win32/win32_ui.h"

#include <algorithm>

#include "dialog_template.h"
#include "ui_core.h"
#include "win32_window.h"

namespace plat {

using win32::Win32Window;

namespace {

// Copies text into a fixed field of the tray record, cut to fit with its NUL.
template <size_t N>
void CopyField(WCHAR (&field)[N], std::u16string_view text) {
    size_t n = std::min(text.size(), N - 1);
    std::copy_n(text.begin(), n, field);
    field[n] = L'\0';
}

// The caption of the platform's message boxes: the program's name, from its file.
std::wstring ProgramName() {
    WCHAR path[MAX_PATH] = {};
    DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, n);
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) {
        name.erase(0, slash + 1);
    }
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) {
        name.erase(dot);
    }
    return name;
}

int g_startShowCommand = -1;

bool IsKeyboardMessage(UINT msg) {
    return msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
}

}  // namespace

Win32Ui::Core::Core()
    : taskMessage(::RegisterWindowMessageW(L"Zembra.PostedTask")),
      taskbarCreatedMessage(::RegisterWindowMessageW(L"TaskbarCreated")),
      instance(::GetModuleHandleW(nullptr)),
      uiThread(::GetCurrentThreadId()) {}

Win32Window* Win32Ui::Core::Live(HWND hwnd) const {
    std::lock_guard guard(mutex);
    return hwnd && live.count(hwnd) ? static_cast<Win32Window*>(hwnd) : nullptr;
}

::HWND Win32Ui::Core::NativeOf(HWND hwnd) const {
    std::lock_guard guard(mutex);
    return hwnd && live.count(hwnd) ? static_cast<Win32Window*>(hwnd)->Native() : nullptr;
}

void Win32Ui::Core::Register(Win32Window* window) {
    std::lock_guard guard(mutex);
    live.insert(window);
}

void Win32Ui::Core::Forget(Win32Window* window) {
    std::lock_guard guard(mutex);
    live.erase(window);
}

Win32Window* Win32Ui::Core::FromNative(::HWND native) const {
    WCHAR cls[16] = {};
    // Only the dialog class carries our pointer in its user field.
    if (!::GetClassNameW(native, cls, 16) || std::wstring_view(cls) != L"#32770") {
        return nullptr;
    }
    auto* window = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(native, DWLP_USER));
    return Live(window);
}

Win32Ui::Win32Ui() : core_(std::make_unique<Core>()) {
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof(icc);
    icc.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&icc);
}

Win32Ui::~Win32Ui() {
    // Top-level windows take their pages with them.
    for (;;) {
        ::HWND native = nullptr;
        {
            std::lock_guard guard(core_->mutex);
            for (const Window* w : core_->live) {
                ::HWND h = static_cast<const Win32Window*>(w)->Native();
                if (!(::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) {
                    native = h;
                    break;
                }
            }
        }
        // Only the UI thread can destroy them; elsewhere they end with the process.
        if (!native || !::DestroyWindow(native)) {
            break;
        }
    }
}

HWND Win32Ui::CreateDialogWindow(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) {
    ::HWND owner = parent ? core_->NativeOf(parent) : nullptr;
    if ((parent && !owner) || (tmpl.child && !owner)) {
        return nullptr;
    }
    return Win32Window::Open(
        *core_, handler,
        win32::BuildDialogTemplate(
            tmpl, tmpl.child ? win32::DialogRole::Page : win32::DialogRole::TopLevel),
        owner);
}

int Win32Ui::DoModal(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) {
    ::HWND owner = parent ? core_->NativeOf(parent) : nullptr;
    if (parent && !owner) {
        return -1;
    }
    // A box belongs to the top-level window, also when a page asks for it.
    if (owner) {
        owner = ::GetAncestor(owner, GA_ROOT);
    }
    return Win32Window::RunModal(*core_, handler,
                                 win32::BuildDialogTemplate(tmpl, win32::DialogRole::Modal), owner);
}

void Win32Ui::EndDialog(HWND dialog, int result) {
    if (::HWND native = core_->NativeOf(dialog)) {
        ::EndDialog(native, result);
    }
}

LRESULT Win32Ui::SendMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    // The system's own send: direct on the UI thread, otherwise it waits until the UI
    // thread has handled the message, and answers 0 once the window is gone.
    ::HWND native = core_->NativeOf(hwnd);
    return native ? ::SendMessageW(native, msg, wParam, lParam) : 0;
}

bool Win32Ui::PostMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    ::HWND native = core_->NativeOf(hwnd);
    return native && ::PostMessageW(native, msg, wParam, lParam);
}

bool Win32Ui::PostTask(HWND hwnd, std::function<void()> task) {
    if (!task) {
        return false;
    }
    std::lock_guard guard(core_->mutex);
    if (!hwnd || !core_->live.count(hwnd)) {
        return false;
    }
    // The task waits in the window, not in the message: a window that goes frees what
    // it did not run.
    auto* window = static_cast<Win32Window*>(hwnd);
    window->Tasks().push_back(std::move(task));
    if (!::PostMessageW(window->Native(), core_->taskMessage, 0, 0)) {
        window->Tasks().pop_back();
        return false;
    }
    return true;
}

bool Win32Ui::IsWindow(HWND hwnd) const {
    return core_->Live(hwnd) != nullptr;
}

void Win32Ui::MessageBoxW(HWND owner, std::u16string_view text) {
    ::HWND native = owner ? core_->NativeOf(owner) : nullptr;
    if (native) {
        native = ::GetAncestor(native, GA_ROOT);
    }
    ::MessageBoxW(native, win32::Wide(text).c_str(), ProgramName().c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
}

bool Win32Ui::NotifyIcon(unsigned message, const NotifyIconData& data) {
    ::HWND native = core_->NativeOf(data.hWnd);
    if (!native) {
        return false;
    }
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof(nid);
    nid.hWnd = native;
    nid.uID = data.uID;
    nid.uFlags = data.uFlags;
    nid.uCallbackMessage = data.uCallbackMessage;
    if (data.iconId) {
        int size = ::GetSystemMetrics(SM_CXSMICON);
        nid.hIcon = static_cast<HICON>(::LoadImageW(core_->instance, MAKEINTRESOURCEW(data.iconId),
                                                    IMAGE_ICON, size, size, LR_SHARED));
    }
    CopyField(nid.szTip, data.szTip);
    CopyField(nid.szInfo, data.szInfo);
    nid.uTimeout = data.uTimeout;
    CopyField(nid.szInfoTitle, data.szInfoTitle);
    nid.dwInfoFlags = data.dwInfoFlags;
    if (!::Shell_NotifyIconW(message, &nid)) {
        return false;
    }
    core_->trayIcons.Remember(message, nid);
    if (message == NIM_ADD && core_->taskbarCreatedMessage) {
        // The shell's word that it started again reaches also a program run as
        // administrator.
        ::ChangeWindowMessageFilterEx(::GetAncestor(native, GA_ROOT), core_->taskbarCreatedMessage,
                                      MSGFLT_ALLOW, nullptr);
    }
    return true;
}

// A page takes Enter and Esc itself, as the class library's child dialogs do (and does
// nothing with them), while Tab and the rest go to the top-level dialog, which moves
// through its pages. True when the key was taken.
bool Win32Ui::Core::PageTakesKey(const MSG& msg, ::HWND page) const {
    bool enter = msg.wParam == VK_RETURN;
    if ((msg.message != WM_KEYDOWN && msg.message != WM_CHAR) ||
        (!enter && msg.wParam != VK_ESCAPE)) {
        return false;
    }
    auto code = static_cast<UINT>(
        ::SendMessageW(msg.hwnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg)));
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) {
        return false;  // a multi-line edit passes them on to its page itself
    }
    if (msg.message == WM_KEYDOWN) {
        if (enter && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
            ::SendMessageW(msg.hwnd, BM_CLICK, 0, 0);  // Enter presses the focused button
        } else {
            ::SendMessageW(page, WM_COMMAND, MAKEWPARAM(enter ? IDOK : IDCANCEL, BN_CLICKED),
                           reinterpret_cast<LPARAM>(msg.hwnd));
        }
    }
    return true;
}

int Win32Ui::Run() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsKeyboardMessage(msg.message) && msg.hwnd) {
            Win32Window* inner = nullptr;
            Win32Window* root = nullptr;
            for (::HWND h = msg.hwnd; h; h = ::GetAncestor(h, GA_PARENT)) {
                if (Win32Window* w = core_->FromNative(h)) {
                    inner = inner ? inner : w;
                    root = w;
                }
                if (!(::GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) {
                    break;
                }
            }
            if (inner && inner != root && core_->PageTakesKey(msg, inner->Native())) {
                continue;
            }
            if (root && ::IsDialogMessageW(root->Native(), &msg)) {
                continue;
            }
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void Win32Ui::PostQuitMessage(int exitCode) {
    if (IsUiThread()) {
        ::PostQuitMessage(exitCode);
    } else {
        ::PostThreadMessageW(core_->uiThread, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
    }
}

bool Win32Ui::IsUiThread() const {
    return ::GetCurrentThreadId() == core_->uiThread;
}

int Win32Ui::StartShowCommand() {
    if (g_startShowCommand >= 0) {
        return g_startShowCommand;
    }
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    ::GetStartupInfoW(&si);
    return (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
}

void Win32Ui::SetStartShowCommand(int cmd) {
    g_startShowCommand = cmd;
}

void* Win32Ui::NativeHandle(HWND hwnd) const {
    return core_->NativeOf(hwnd);
}

void Win32Ui::BringToFront(HWND hwnd) const {
    if (::HWND native = core_->NativeOf(hwnd)) {
        ::SetForegroundWindow(native);
    }
}

}  // namespace plat
