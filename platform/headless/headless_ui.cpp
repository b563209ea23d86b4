#include "platform/headless/headless_ui.h"

#include <algorithm>

#include "headless_window.h"

namespace plat {

using Clock = std::chrono::steady_clock;

// Holds either a message or a task. The queue owns it, except that a sync item passes to its
// waiting sender once done is set. A result left at 0 is what the sender gets when the window went
// away first.
struct HeadlessUi::Item {
    HeadlessWindow* target = nullptr;
    unsigned msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> task;
    bool sync = false;  // a sender waits for it
    bool done = false;
    LRESULT result = 0;
};

struct HeadlessUi::Timer {
    std::chrono::milliseconds period;
    Clock::time_point due;
};

// The constructing thread becomes the UI thread, so handlers run there only if the same thread
// also runs the loop.
HeadlessUi::HeadlessUi() : uiThread_(std::this_thread::get_id()) {}

// Only top windows are destroyed here, since Forget takes their children along. The list is a
// snapshot, so each entry is tested with IsWindow before it is dereferenced.
HeadlessUi::~HeadlessUi() {
    std::vector<HWND> left = Windows();
    for (HWND w : left) {
        if (IsWindow(w) && !static_cast<const HeadlessWindow*>(w)->parent()) {
            w->DestroyWindow();
        }
    }
}

// The window is registered before its init message, so the handler can already arm timers and send
// to it. The handler may also destroy it there, which is why DoModal tests the returned handle.
HWND HeadlessUi::CreateDialogWindow(const DialogTemplate& tmpl, MessageHandler* handler,
                                    HWND parent) {
    auto* window = new HeadlessWindow(*this, tmpl, handler, static_cast<HeadlessWindow*>(parent));
    {
        std::lock_guard guard(mutex_);
        live_.insert(window);
    }
    if (handler) {
        handler->WindowProc(window, kWmInitDialog, 0, 0);
    }
    return window;
}

// Runs a nested loop until EndDialog marks this dialog or a quit is posted; a quit leaves the
// result at 0. Returns -1 if the dialog did not survive its init message.
int HeadlessUi::DoModal(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) {
    HWND dialog = CreateDialogWindow(tmpl, handler, parent);
    if (!IsWindow(dialog)) {
        return -1;
    }
    dialog->ShowWindow(kSwShow);
    Modal modal{dialog, false, 0};
    modals_.push_back(&modal);
    std::unique_lock lock(mutex_);
    while (!modal.ended && !quit_) {
        HandleOne(lock, Clock::time_point::max());
    }
    lock.unlock();
    // The entry points to a local variable, so it must leave the list before this method returns.
    modals_.erase(std::find(modals_.begin(), modals_.end(), &modal));
    if (IsWindow(dialog)) {
        dialog->DestroyWindow();
    }
    return modal.result;
}

// Only marks the dialog as ended. DoModal destroys the window once the running handler has
// returned to its loop.
void HeadlessUi::EndDialog(HWND dialog, int result) {
    for (Modal* m : modals_) {
        if (m->dialog == dialog) {
            m->ended = true;
            m->result = result;
        }
    }
    std::lock_guard guard(mutex_);
    wake_.notify_all();
}

// The text is recorded and the caller goes on at once, as there is nobody to press a button.
void HeadlessUi::MessageBoxW(HWND, std::u16string_view text) {
    std::lock_guard guard(mutex_);
    messageBoxes_.emplace_back(text);
}

// Add fails while an icon is present, modify and delete fail while none is. Delete clears only the
// present flag, so the last balloon can still be read until the next add starts afresh.
bool HeadlessUi::NotifyIcon(unsigned message, const NotifyIconData& data) {
    std::lock_guard guard(mutex_);
    switch (message) {
        case kNimAdd:
            if (tray_.present) {
                return false;
            }
            tray_ = TrayState{};
            tray_.present = true;
            tray_.data = data;
            return true;
        case kNimModify:
            if (!tray_.present) {
                return false;
            }
            // Only flagged fields are taken over: a modify with just kNifTip keeps the icon and
            // the balloon text.
            if (data.uFlags & kNifTip) {
                tray_.data.szTip = data.szTip;
            }
            if (data.uFlags & kNifIcon) {
                tray_.data.iconId = data.iconId;
            }
            if (data.uFlags & kNifInfo) {
                tray_.data.szInfo = data.szInfo;
                tray_.data.szInfoTitle = data.szInfoTitle;
                tray_.data.uTimeout = data.uTimeout;
                tray_.data.dwInfoFlags = data.dwInfoFlags;
                tray_.lastBalloon = data.szInfo;
                ++tray_.balloons;
            }
            // The flags are those of the last request, not the sum of all requests.
            tray_.data.uFlags = data.uFlags;
            return true;
        case kNimDelete:
            if (!tray_.present) {
                return false;
            }
            tray_.present = false;
            return true;
        default:
            return false;
    }
}

// On the UI thread the handler is called directly, ahead of whatever is queued. Another thread
// queues the message and sleeps until it is handled, so it must not hold a lock that the handler
// needs.
LRESULT HeadlessUi::SendMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    if (IsUiThread()) {
        if (!IsWindow(hwnd)) {
            return 0;
        }
        auto* window = static_cast<HeadlessWindow*>(hwnd);
        return window->handler() ? window->handler()->WindowProc(hwnd, msg, wParam, lParam) : 0;
    }
    auto item = std::make_unique<Item>();
    item->msg = msg;
    item->wParam = wParam;
    item->lParam = lParam;
    item->sync = true;
    Item* waiting = item.get();
    std::unique_lock lock(mutex_);
    // Tested under the same lock as the push. Otherwise Forget could clean the queue in between
    // and this item would keep a pointer to a deleted window.
    if (!live_.count(hwnd)) {
        return 0;
    }
    item->target = static_cast<HeadlessWindow*>(hwnd);
    queue_.push_back(std::move(item));
    wake_.notify_all();
    // The UI thread hands the item back (done) and leaves it to us to free.
    wake_.wait(lock, [waiting] { return waiting->done; });
    LRESULT result = waiting->result;
    delete waiting;
    return result;
}

bool HeadlessUi::PostMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    auto item = std::make_unique<Item>();
    item->msg = msg;
    item->wParam = wParam;
    item->lParam = lParam;
    return Enqueue(hwnd, std::move(item));
}

// The task is tied to the window: if the window is destroyed first, the task is dropped without
// running.
bool HeadlessUi::PostTask(HWND hwnd, std::function<void()> task) {
    auto item = std::make_unique<Item>();
    item->task = std::move(task);
    return Enqueue(hwnd, std::move(item));
}

bool HeadlessUi::Enqueue(HWND hwnd, std::unique_ptr<Item> item) {
    // The wake-up is given under the lock: a worker that posts its result and ends may
    // otherwise still be inside the wake-up when the loop has run the task and this
    // object is gone.
    std::lock_guard guard(mutex_);
    if (!live_.count(hwnd)) {
        return false;
    }
    item->target = static_cast<HeadlessWindow*>(hwnd);
    queue_.push_back(std::move(item));
    wake_.notify_all();
    return true;
}

// Looks up the pointer without following it, so a stale handle may be passed. It takes mutex_,
// which is not recursive, so the caller must not hold it.
bool HeadlessUi::IsWindow(HWND hwnd) const {
    std::lock_guard guard(mutex_);
    return live_.count(hwnd) != 0;
}

// The quit flag is tested before each item, so messages still queued at that moment stay
// unhandled.
int HeadlessUi::Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        HandleOne(lock, Clock::time_point::max());
    }
    return exitCode_;
}

// The flag also ends the running DoModal loops, innermost first, before Run returns the exit code.
void HeadlessUi::PostQuitMessage(int exitCode) {
    std::lock_guard guard(mutex_);
    quit_ = true;
    exitCode_ = exitCode;
    wake_.notify_all();
}

bool HeadlessUi::IsUiThread() const {
    return std::this_thread::get_id() == uiThread_;
}

// Handles one queued message, or else one due timer tick; otherwise sleeps until
// something arrives, a timer falls due or until passes. Returns whether it handled
// anything. Called with the lock held, which is released around the handler.
bool HeadlessUi::HandleOne(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
    for (;;) {
        // The queue goes first, so timers wait while messages keep coming.
        if (!queue_.empty()) {
            std::unique_ptr<Item> item = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            Dispatch(*item);
            lock.lock();
            // Set only with the lock held again, because the sender tests done under that lock and
            // frees the item as soon as it sees it.
            if (item->sync) {
                item->done = true;
                item.release();  // the sender frees it
                wake_.notify_all();
            }
            return true;
        }
        Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        // The first due timer found is served. A 100 ms timer due at 100 but reached at 350 ticks
        // once and is next due at 450.
        for (auto& [key, timer] : timers_) {
            if (timer.due <= now) {
                // Ticks do not pile up: the next one is a full period after this one.
                timer.due = now + timer.period;
                // The key is copied while locked, since the handler may remove this very timer.
                HeadlessWindow* window = key.first;
                unsigned id = key.second;
                lock.unlock();
                if (IsWindow(window) && window->handler()) {
                    window->handler()->WindowProc(window, kWmTimer, id, 0);
                }
                lock.lock();
                // Going on with the loop is not possible here: the handler may have changed
                // timers_ while it was unlocked.
                return true;
            }
            next = std::min(next, timer.due);
        }
        // After a quit, waiting messages and due timers are still served, but the loop no longer
        // sleeps.
        if (quit_) {
            return false;
        }
        Clock::time_point wakeAt = std::min(next, until);
        if (wakeAt <= now) {
            return false;
        }
        // With no timer and no limit there is no time to wait for, only a notification.
        if (wakeAt == Clock::time_point::max()) {
            wake_.wait(lock);
        } else {
            wake_.wait_until(lock, wakeAt);
        }
        // A message that came in just at the limit is not left behind: the loop goes round and
        // handles it.
        if (Clock::now() >= until && queue_.empty()) {
            return false;
        }
    }
}

// Runs without the lock. The item has left the queue, where Forget could have dropped it, so its
// target is tested once more.
void HeadlessUi::Dispatch(Item& item) {
    if (!IsWindow(item.target)) {
        return;
    }
    if (item.task) {
        item.task();
        return;
    }
    if (item.target->handler()) {
        item.result =
            item.target->handler()->WindowProc(item.target, item.msg, item.wParam, item.lParam);
    }
}

// Removes a window with its children, timers and queued items, then deletes it. The handler gets
// no message about this, and the caller must not touch the window afterwards.
void HeadlessUi::Forget(HeadlessWindow* window) {
    // Children go first, as they do with their parent on the desktop.
    for (HWND child : Windows()) {
        if (static_cast<HeadlessWindow*>(child)->parent() == window && IsWindow(child)) {
            child->DestroyWindow();
        }
    }
    {
        std::lock_guard guard(mutex_);
        // A window that is already gone ends the call here, which prevents a second delete.
        if (!live_.erase(window)) {
            return;
        }
        for (auto it = timers_.begin(); it != timers_.end();) {
            it = it->first.first == window ? timers_.erase(it) : std::next(it);
        }
        for (auto it = queue_.begin(); it != queue_.end();) {
            if ((*it)->target != window) {
                ++it;
                continue;
            }
            // A waiting sender is let go with result 0. The item is released before the erase, or
            // the queue would free what the sender still reads and then deletes.
            if ((*it)->sync) {
                (*it)->done = true;
                (*it)->result = 0;
                it->release();
            }
            it = queue_.erase(it);
        }
        wake_.notify_all();
    }
    delete window;
}

// Arming an id again replaces its period and restarts it. A period of 0 becomes 1 ms, as a timer
// that is due at every look would keep the loop from sleeping.
void HeadlessUi::ArmTimer(HeadlessWindow* window, unsigned id, unsigned ms) {
    std::lock_guard guard(mutex_);
    auto period = std::chrono::milliseconds(ms == 0 ? 1 : ms);
    timers_[{window, id}] = Timer{period, Clock::now() + period};
    // The loop may be asleep until a later time than this timer's.
    wake_.notify_all();
}

bool HeadlessUi::DisarmTimer(HeadlessWindow* window, unsigned id) {
    std::lock_guard guard(mutex_);
    return timers_.erase({window, id}) != 0;
}

// The condition is tested before anything is handled, so a timeout of 0 still gives one test. It
// runs unlocked because it may call methods that take mutex_.
bool HeadlessUi::PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    Clock::time_point until = Clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        lock.unlock();
        bool met = pred();
        lock.lock();
        if (met) {
            return true;
        }
        if (Clock::now() >= until) {
            return false;
        }
        // Conditions may change on other threads without a message to wake us, so the
        // wait is cut into short slices; only tests and --once use this, never Run.
        Clock::time_point slice = std::min(until, Clock::now() + std::chrono::milliseconds(5));
        if (!HandleOne(lock, slice) && quit_) {
            // Once a quit is posted the loop hands back at once; a test may go on pumping.
            wake_.wait_until(lock, slice);
        }
    }
}

void HeadlessUi::PumpFor(std::chrono::milliseconds duration) {
    PumpUntil([] { return false; }, duration);
}

// Acts like a user's click: a hidden or disabled control ignores it. The check state changes
// before the command is sent, so the handler reads the new state. Control records are not guarded
// by mutex_, so call this on the UI thread.
void HeadlessUi::ClickButton(HWND hwnd, int id) {
    if (!IsWindow(hwnd)) {
        return;
    }
    auto* window = static_cast<HeadlessWindow*>(hwnd);
    HeadlessWindow::Control* c = window->control(id);
    if (!c || !c->enabled || !c->visible) {
        return;
    }
    if (c->kind == ControlKind::CheckBox) {
        c->check = c->check ? 0 : 1;
    } else if (c->kind == ControlKind::RadioButton) {
        const auto& controls = window->tmpl().controls;
        // The group is found by position in the template, so the id is first turned into an index.
        // The whole group is cleared, then the clicked button is set.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i].id != id || controls[i].kind != ControlKind::RadioButton) {
                continue;
            }
            std::size_t first, last;
            RadioGroup(controls, i, first, last);
            for (std::size_t j = first; j <= last; ++j) {
                if (HeadlessWindow::Control* other = window->control(controls[j].id)) {
                    other->check = 0;
                }
            }
            break;
        }
        c->check = 1;
    }
    SendMessageW(hwnd, kWmCommand, MakeWParam(static_cast<unsigned>(id), kBnClicked), 0);
}

// Replaces the whole text rather than adding to it, and cuts it at the limit: "abcdef" with a
// limit of 4 leaves "abcd" with the caret at 4. No message is sent.
void HeadlessUi::TypeText(HWND hwnd, int id, std::u16string_view text) {
    if (!IsWindow(hwnd)) {
        return;
    }
    auto* window = static_cast<HeadlessWindow*>(hwnd);
    HeadlessWindow::Control* c = window->control(id);
    if (!c || c->kind != ControlKind::Edit || (c->style & kEsReadOnly)) {
        return;
    }
    size_t limit = static_cast<size_t>(window->EffectiveLimit(*c));
    c->text = text.substr(0, std::min(text.size(), limit));
    c->selStart = c->selEnd = static_cast<int>(c->text.size());
}

// Moving from item 2 to 5 reports 2 losing its state, then 5 gaining it, and only then stores 5.
// During both notifications FocusedListItem still answers 2. Choosing the focused item again
// reports nothing.
void HeadlessUi::FocusListItem(HWND hwnd, int id, int item) {
    if (!IsWindow(hwnd)) {
        return;
    }
    auto* window = static_cast<HeadlessWindow*>(hwnd);
    HeadlessWindow::Control* c = window->control(id);
    if (!c || c->kind != ControlKind::ListView || item < 0 ||
        item >= static_cast<int>(c->items.size()) || c->focusedItem == item) {
        return;
    }
    auto notify = [&](int index, unsigned newState, unsigned oldState) {
        NMLISTVIEW nm{};
        nm.hdr = NMHDR{hwnd, static_cast<std::uintptr_t>(id), kLvnItemChanging};
        nm.iItem = index;
        nm.uNewState = newState;
        nm.uOldState = oldState;
        nm.uChanged = kLvifState;
        // The record lives on this stack frame, which works because sending returns only after the
        // handler is done.
        return SendMessageW(hwnd, kWmNotify, static_cast<WPARAM>(id),
                            reinterpret_cast<LPARAM>(&nm));
    };
    if (c->focusedItem >= 0) {
        notify(c->focusedItem, 0, kLvisFocused | kLvisSelected);
    }
    // The first notification may have made the handler destroy the window.
    if (!IsWindow(hwnd)) {
        return;
    }
    notify(item, kLvisFocused | kLvisSelected, 0);
    if (IsWindow(hwnd)) {
        if (HeadlessWindow::Control* again = window->control(id)) {
            again->focusedItem = item;
        }
    }
}

// The choice comes from the choosePopupItem callback; without one, or with the owner gone, it is
// 0, as if nothing was picked.
unsigned HeadlessUi::TrackPopupMenu(HWND owner, std::span<const MenuItem> items) {
    return choosePopupItem && IsWindow(owner) ? choosePopupItem(owner, items) : 0;
}

int HeadlessUi::FocusedListItem(HWND hwnd, int id) const {
    if (!IsWindow(hwnd)) {
        return -1;
    }
    const HeadlessWindow::Control* c = static_cast<const HeadlessWindow*>(hwnd)->control(id);
    return c ? c->focusedItem : -1;
}

// A top window presses its default button, the last one if the template has several, and falls
// back to kIdOk. A child window gets kIdOk whatever its template says.
void HeadlessUi::PressEnter(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return;
    }
    auto* window = static_cast<HeadlessWindow*>(hwnd);
    int id = kIdOk;
    if (!window->parent()) {
        for (const ControlTemplate& ct : window->tmpl().controls) {
            if (ct.kind == ControlKind::DefPushButton) {
                id = ct.id;
            }
        }
    }
    SendMessageW(hwnd, kWmCommand, MakeWParam(static_cast<unsigned>(id), kBnClicked), 0);
}

void HeadlessUi::PressEscape(HWND hwnd) {
    SendMessageW(hwnd, kWmCommand, MakeWParam(kIdCancel, kBnClicked), 0);
}

// Only sends the close message; whether the window goes away is up to its handler.
void HeadlessUi::CloseBox(HWND hwnd) {
    SendMessageW(hwnd, kWmClose, 0, 0);
}

std::vector<std::u16string> HeadlessUi::MessageBoxes() const {
    std::lock_guard guard(mutex_);
    return messageBoxes_;
}

HeadlessUi::TrayState HeadlessUi::Tray() const {
    std::lock_guard guard(mutex_);
    return tray_;
}

// A snapshot taken under the lock: windows may be destroyed while the caller walks it, so test
// each with IsWindow.
std::vector<HWND> HeadlessUi::Windows() const {
    std::lock_guard guard(mutex_);
    std::vector<HWND> windows;
    for (const Window* w : live_) {
        windows.push_back(const_cast<Window*>(w));
    }
    return windows;
}

}  // namespace plat
