#include "win32_window.h"

#include <algorithm>
#include <climits>

namespace plat::win32 {

namespace {

std::u16string TextOf(::HWND hwnd) {
    if (!hwnd) {
        return {};
    }
    int length = ::GetWindowTextLengthW(hwnd);
    if (length <= 0) {
        return {};
    }
    // One more for the terminating NUL: a text of 5 gets a buffer of 6, and the resize to the 5
    // characters copied drops the NUL again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = ::GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return FromWide(text);
}

HICON LoadSizedIcon(HINSTANCE instance, int iconId, int sizeMetric) {
    int size = ::GetSystemMetrics(sizeMetric);
    // Shared: the system frees it with the module, so nobody destroys it.
    return static_cast<HICON>(
        ::LoadImageW(instance, MAKEINTRESOURCEW(iconId), IMAGE_ICON, size, size, LR_SHARED));
}

}  // namespace

Win32Window::Win32Window(Win32Ui::Core& core, MessageHandler* handler)
    : core_(core), handler_(handler) {}

Win32Window::~Win32Window() {
    for (auto& [id, images] : lists_) {
        ::ImageList_Destroy(images.list);
    }
}

Win32Window* Win32Window::Open(Win32Ui::Core& core, MessageHandler* handler,
                               const std::vector<std::uint16_t>& tmpl, ::HWND parent) {
    Creation creation{new Win32Window(core, handler)};
    ::HWND native =
        ::CreateDialogIndirectParamW(core.instance, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                     parent, DialogProc, reinterpret_cast<LPARAM>(&creation));
    // Not attached means no window took the object, so no WM_NCDESTROY will free it. Once attached
    // it belongs to the window, and a delete here would free it twice.
    if (!creation.attached) {
        delete creation.window;
        return nullptr;
    }
    // The handler may have destroyed the window during WM_INITDIALOG; the pointer is then only
    // looked up as an address, and the caller gets null.
    return native && ::IsWindow(native) ? core.Live(creation.window) : nullptr;
}

int Win32Window::RunModal(Win32Ui::Core& core, MessageHandler* handler,
                          const std::vector<std::uint16_t>& tmpl, ::HWND owner) {
    Creation creation{new Win32Window(core, handler)};
    INT_PTR result =
        ::DialogBoxIndirectParamW(core.instance, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()),
                                  owner, DialogProc, reinterpret_cast<LPARAM>(&creation));
    // The box is over by now, so an attached object is already freed and must not be read here.
    if (!creation.attached) {
        delete creation.window;
        return -1;
    }
    return static_cast<int>(result);
}

INT_PTR CALLBACK Win32Window::DialogProc(::HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* creation = reinterpret_cast<Creation*>(lParam);
        Win32Window* self = creation->window;
        creation->attached = true;
        // The handle, the user field and the registration are set before the handler is called, so
        // its start-up code can already use the window and post tasks, which PostTask refuses for
        // an unregistered one.
        self->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->core_.Register(self);
        MessageHandler* handler = self->handler_;
        // TRUE lets the dialog manager give the focus to the first control.
        return handler && handler->WindowProc(self, WM_INITDIALOG, 0, 0) ? TRUE : FALSE;
    }
    auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    // Some messages, such as WM_SETFONT, come before WM_INITDIALOG, when no object is tied to the
    // window yet.
    if (!self) {
        return FALSE;
    }
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->Destroyed();
        return FALSE;
    }
    if (msg == self->core_.taskMessage) {
        self->RunTask();
        return TRUE;
    }
    if (msg == self->core_.taskbarCreatedMessage && msg) {
        // The shell started again and knows no icon: ours come back as they were.
        self->core_.trayIcons.AddAgainFor(hwnd);
        return FALSE;
    }
    return self->Handle(msg, wParam, lParam);
}

INT_PTR Win32Window::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND:
        case WM_TIMER:
        case WM_CLOSE:  // handled: the handler decides what closing means
            return Deliver(msg, wParam, lParam);
        case WM_SYSCOMMAND:
            // Only the items the program added; moving, minimising and closing stay the
            // system's (closing comes back as WM_CLOSE).
            if (menuIds_.count(static_cast<unsigned>(wParam & 0xFFF0u))) {
                return Deliver(msg, wParam, lParam);
            }
            return FALSE;
        case WM_NOTIFY: {
            const auto* nm = reinterpret_cast<const ::NMLISTVIEW*>(lParam);
            if (!nm || nm->hdr.code != LVN_ITEMCHANGING) {
                return FALSE;
            }
            // The copy lives only for this call, so the handler must not keep its address.
            // hwndFrom is the dialog, not the list, which idFrom tells. A nonzero answer makes the
            // list refuse the change.
            plat::NMLISTVIEW change{};
            change.hdr.hwndFrom = this;
            change.hdr.idFrom = nm->hdr.idFrom;
            change.hdr.code = static_cast<int>(nm->hdr.code);
            change.iItem = nm->iItem;
            change.iSubItem = nm->iSubItem;
            change.uNewState = nm->uNewState;
            change.uOldState = nm->uOldState;
            change.uChanged = nm->uChanged;
            return Deliver(msg, wParam, reinterpret_cast<LPARAM>(&change));
        }
        default:
            // The program's own messages; WM_USER itself is the dialog manager's
            // question for the default button.
            if (msg > WM_USER && msg < 0xC000) {
                return Deliver(msg, wParam, lParam);
            }
            return FALSE;
    }
}

// A dialog procedure's own return value only says whether it took the message; the result for the
// sender travels in DWLP_MSGRESULT. Without a handler the message still counts as taken, with
// result 0.
INT_PTR Win32Window::Deliver(UINT msg, WPARAM wParam, LPARAM lParam) {
    ::HWND hwnd = hwnd_;
    // The handler may destroy the window and with it this object, so after this call only the
    // copied handle is used, no member.
    LRESULT result = handler_ ? handler_->WindowProc(this, msg, wParam, lParam) : 0;
    if (::IsWindow(hwnd)) {
        ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    }
    return TRUE;
}

// Runs the oldest task, one for each message; PostTask queues and posts under the same lock, which
// keeps the two in step.
void Win32Window::RunTask() {
    std::function<void()> task;
    {
        std::lock_guard guard(core_.mutex);
        if (tasks_.empty()) {
            return;
        }
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    // Called without the lock, which is not recursive: a task that posts another would otherwise
    // deadlock. Being a local, the task also outlives a window it destroys.
    task();
}

void Win32Window::Destroyed() {
    // Comes before the delete: PostTask looks up the window and fills its queue under the same
    // mutex, so it can no longer reach this object afterwards.
    core_.Forget(this);
    core_.trayIcons.RemoveAllOf(hwnd_);
    delete this;
}

bool Win32Window::SetTimer(unsigned id, unsigned ms) {
    return ::SetTimer(hwnd_, id, ms, nullptr) != 0;
}

bool Win32Window::KillTimer(unsigned id) {
    return ::KillTimer(hwnd_, id) != FALSE;
}

void Win32Window::SetWindowTextW(std::u16string_view text) {
    ::SetWindowTextW(hwnd_, Wide(text).c_str());
}

std::u16string Win32Window::GetWindowTextW() const {
    return TextOf(hwnd_);
}

void Win32Window::ShowWindow(int cmd) {
    ::ShowWindow(hwnd_, cmd);
}

bool Win32Window::IsWindowVisible() const {
    return ::IsWindowVisible(hwnd_) != FALSE;
}

bool Win32Window::IsIconic() const {
    return ::IsIconic(hwnd_) != FALSE;
}

void Win32Window::MoveTo(int x, int y) {
    ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::SetIcon(int iconId) {
    HICON big = LoadSizedIcon(core_.instance, iconId, SM_CXICON);
    HICON small = LoadSizedIcon(core_.instance, iconId, SM_CXSMICON);
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

bool Win32Window::AppendSystemMenuItem(unsigned id, std::u16string_view text) {
    HMENU menu = ::GetSystemMenu(hwnd_, FALSE);
    if (!menu || text.empty()) {
        return false;
    }
    if (!::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr) ||
        !::AppendMenuW(menu, MF_STRING, id, Wide(text).c_str())) {
        return false;
    }
    // Kept without the low four bits, which the system uses itself in WM_SYSCOMMAND and Handle
    // masks off too: id 0x0015 is stored as 0x0010 and matches when it comes back. Ids that differ
    // only in those bits share one entry, but the handler gets wParam unmasked.
    menuIds_.insert(id & 0xFFF0u);
    return true;
}

void Win32Window::DestroyWindow() {
    // WM_NCDESTROY frees this object, after the children went the same way.
    ::DestroyWindow(hwnd_);
}

bool Win32Window::SetDlgItemTextW(int id, std::u16string_view text) {
    return ::SetDlgItemTextW(hwnd_, id, Wide(text).c_str()) != FALSE;
}

std::u16string Win32Window::GetDlgItemTextW(int id) const {
    return TextOf(Item(id));
}

void Win32Window::CheckDlgButton(int id, int state) {
    ::CheckDlgButton(hwnd_, id, state ? BST_CHECKED : BST_UNCHECKED);
}

int Win32Window::IsDlgButtonChecked(int id) const {
    return ::IsDlgButtonChecked(hwnd_, id) == BST_CHECKED ? 1 : 0;
}

void Win32Window::ShowDlgItem(int id, bool show) {
    if (::HWND item = Item(id)) {
        ::ShowWindow(item, show ? SW_SHOW : SW_HIDE);
    }
}

void Win32Window::EnableDlgItem(int id, bool enable) {
    if (::HWND item = Item(id)) {
        ::EnableWindow(item, enable ? TRUE : FALSE);
    }
}

void Win32Window::SetFocusItem(int id) {
    // Through the dialog manager, which also moves the default-button look.
    if (::HWND item = Item(id)) {
        ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
    }
}

void Win32Window::LimitText(int id, int limit) {
    // A negative limit becomes 0, which an edit control takes as its largest size, not as no text
    // at all.
    SendItem(id, EM_SETLIMITTEXT, static_cast<WPARAM>(std::max(limit, 0)), 0);
}

int Win32Window::GetLimitText(int id) const {
    if (!Item(id)) {
        return 0;
    }
    // A multi-line edit without a limit reports all bits set.
    auto limit = static_cast<unsigned long long>(SendItem(id, EM_GETLIMITTEXT, 0, 0)) & 0xFFFFFFFFu;
    // Capped because 0xFFFFFFFF would become -1 as an int; the caller gets 2147483647 instead.
    return static_cast<int>(std::min<unsigned long long>(limit, INT_MAX));
}

int Win32Window::GetTextLength(int id) const {
    ::HWND item = Item(id);
    return item ? ::GetWindowTextLengthW(item) : 0;
}

int Win32Window::LineIndex(int id, int line) const {
    // EM_LINEINDEX reads -1 as the line with the caret, so negative lines are answered here.
    if (!Item(id) || line < 0) {
        return -1;
    }
    return static_cast<int>(SendItem(id, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
}

void Win32Window::SetSel(int id, int start, int end) {
    SendItem(id, EM_SETSEL, static_cast<WPARAM>(start), end);
}

// With nothing selected the text goes in at the caret, so SetSel to the end of the text followed
// by this appends. FALSE means the user cannot undo it.
void Win32Window::ReplaceSel(int id, std::u16string_view text) {
    std::wstring wide = Wide(text);
    SendItem(id, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Win32Window::ScrollCaret(int id) {
    SendItem(id, EM_SCROLLCARET, 0, 0);
}

void Win32Window::InsertListItem(int id, int index, std::u16string_view text, int iconId) {
    ::HWND list = Item(id);
    if (!list) {
        return;
    }
    ListImages& images = lists_[id];
    if (!images.list) {
        // The window owns the list's images (the list only shares them).
        images.list = ::ImageList_Create(32, 32, ILC_COLOR24 | ILC_MASK, 2, 2);
        ::SendMessageW(list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(images.list));
    }
    auto found = images.indexOfIcon.find(iconId);
    int image = -1;
    if (found != images.indexOfIcon.end()) {
        image = found->second;
    } else if (HICON icon = ::LoadIconW(core_.instance, MAKEINTRESOURCEW(iconId))) {
        // The -1 appends a copy of the icon. A failure leaves image at -1 and is not remembered,
        // so the next item with this icon tries again.
        image = ::ImageList_ReplaceIcon(images.list, -1, icon);
        if (image >= 0) {
            images.indexOfIcon[iconId] = image;
        }
    }
    auto count = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    std::wstring wide = Wide(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    // An index outside the list appends: with 3 items, both -1 and 7 become 3.
    item.iItem = index < 0 || index > count ? count : index;
    item.pszText = wide.data();
    item.iImage = image;
    ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void Win32Window::SelectListItem(int id, int item) {
    ::HWND list = Item(id);
    if (!list || item < 0 ||
        item >= static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0))) {
        return;
    }
    // The list tells its owner of each change (LVN_ITEMCHANGING) as it does for a click.
    // The focus moves first: the old item, unselected while it still held the focus,
    // would be announced as focused, and its page shown again.
    for (UINT mask : {LVIS_FOCUSED, LVIS_SELECTED}) {
        LVITEMW state{};
        state.stateMask = mask;
        state.state = mask;
        ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                       reinterpret_cast<LPARAM>(&state));
    }
}

}  // namespace plat::win32
