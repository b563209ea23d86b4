/*
 * Keeps a dialog's state in memory: the constructor turns the template's controls into records,
 * and the other methods look a record up by id and read or change it. An unknown id is ignored by
 * setters and answered with an empty or neutral value by getters. Timers and destruction go to the
 * HeadlessUi, whose loop and lock they depend on. Text positions count UTF-16 units.
 */
#include "headless_window.h"

#include <algorithm>

namespace plat {

HeadlessWindow::HeadlessWindow(HeadlessUi& ui, const DialogTemplate& tmpl, MessageHandler* handler,
                               HeadlessWindow* parent)
    : ui_(ui), tmpl_(tmpl), handler_(handler), parent_(parent) {
    if (tmpl.caption) {
        title_ = tmpl.caption;
    }
    for (const ControlTemplate& ct : tmpl.controls) {
        Control c;
        c.kind = ct.kind;
        c.style = ct.style;
        c.text = ct.text ? ct.text : u"";
        c.enabled = (ct.style & kWsDisabled) == 0;
        // Controls that share an id share one record, and the last one in the template wins.
        controls_[ct.id] = c;
    }
}

bool HeadlessWindow::SetTimer(unsigned id, unsigned ms) {
    ui_.ArmTimer(this, id, ms);
    return true;
}

bool HeadlessWindow::KillTimer(unsigned id) {
    return ui_.DisarmTimer(this, id);
}

// Hiding keeps the minimized state, and so does a plain show: a minimized window becomes visible
// but stays minimized until it is restored.
void HeadlessWindow::ShowWindow(int cmd) {
    switch (cmd) {
        case kSwHide:
            visible_ = false;
            break;
        case kSwShowMinimized:
        case kSwMinimize:
            visible_ = true;
            iconic_ = true;
            break;
        case kSwShowNormal:
        case kSwRestore:
            visible_ = true;
            iconic_ = false;
            break;
        default:
            visible_ = true;
            break;
    }
}

// Forget deletes this object, so nothing may use a member after the call.
void HeadlessWindow::DestroyWindow() {
    ui_.Forget(this);
}

HeadlessWindow::Control* HeadlessWindow::control(int id) {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

const HeadlessWindow::Control* HeadlessWindow::control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : &it->second;
}

int HeadlessWindow::EffectiveLimit(const Control& c) const {
    return c.limit == 0 ? kDefaultEditLimit : c.limit;
}

// The limit is not applied here; it binds only TypeText and ReplaceSel. The caret goes back to the
// start.
bool HeadlessWindow::SetDlgItemTextW(int id, std::u16string_view text) {
    Control* c = control(id);
    if (!c) {
        return false;
    }
    c->text = text;
    c->selStart = c->selEnd = 0;
    return true;
}

std::u16string HeadlessWindow::GetDlgItemTextW(int id) const {
    const Control* c = control(id);
    return c ? c->text : std::u16string();
}

void HeadlessWindow::CheckDlgButton(int id, int state) {
    if (Control* c = control(id)) {
        c->check = state;
    }
}

int HeadlessWindow::IsDlgButtonChecked(int id) const {
    const Control* c = control(id);
    return c ? c->check : 0;
}

void HeadlessWindow::ShowDlgItem(int id, bool show) {
    if (Control* c = control(id)) {
        c->visible = show;
    }
}

void HeadlessWindow::EnableDlgItem(int id, bool enable) {
    if (Control* c = control(id)) {
        c->enabled = enable;
    }
}

void HeadlessWindow::LimitText(int id, int limit) {
    if (Control* c = control(id)) {
        // Stored as the maximum because 0 in the record means that no limit was set.
        c->limit = limit <= 0 ? kMaximumEditLimit : limit;
    }
}

int HeadlessWindow::GetLimitText(int id) const {
    const Control* c = control(id);
    return c ? EffectiveLimit(*c) : 0;
}

int HeadlessWindow::GetTextLength(int id) const {
    const Control* c = control(id);
    return c ? static_cast<int>(c->text.size()) : 0;
}

int HeadlessWindow::LineIndex(int id, int line) const {
    const Control* c = control(id);
    if (!c || line < 0) {
        return -1;
    }
    if (line == 0) {
        return 0;
    }
    if ((c->style & kEsMultiLine) == 0) {
        return -1;
    }
    // Lines end with CR LF; the text after the last one is a line of its own, even empty.
    size_t pos = 0;
    for (int n = 0; n < line; ++n) {
        pos = c->text.find(u"\r\n", pos);
        if (pos == std::u16string::npos) {
            return -1;
        }
        pos += 2;
    }
    return static_cast<int>(pos);
}

// A negative position means the end of the text, so 0 and -1 select everything. Positions past the
// end are cut to it, and 4 and 1 are stored as 1 to 4.
void HeadlessWindow::SetSel(int id, int start, int end) {
    Control* c = control(id);
    if (!c) {
        return;
    }
    int length = static_cast<int>(c->text.size());
    auto clamp = [length](int v) { return v < 0 ? length : std::min(v, length); };
    int s = start < 0 ? length : std::min(start, length);
    int e = clamp(end);
    c->selStart = std::min(s, e);
    c->selEnd = std::max(s, e);
}

void HeadlessWindow::ReplaceSel(int id, std::u16string_view text) {
    Control* c = control(id);
    if (!c) {
        return;
    }
    int length = static_cast<int>(c->text.size());
    int start = std::clamp(c->selStart, 0, length);
    int end = std::clamp(c->selEnd, start, length);
    // The edit keeps within its limit: what does not fit is not inserted.
    long long room = static_cast<long long>(EffectiveLimit(*c)) - (length - (end - start));
    // With limit 10, length 9 and 3 to 5 selected, the room is 10 - (9 - 2) = 3, so "hello" puts
    // in "hel" and the caret lands on 6. With no room the selection is still deleted.
    size_t take = room <= 0 ? 0 : std::min(text.size(), static_cast<size_t>(room));
    c->text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start),
                    text.substr(0, take));
    c->selStart = c->selEnd = start + static_cast<int>(take);
}

void HeadlessWindow::InsertListItem(int id, int index, std::u16string_view text, int iconId) {
    Control* c = control(id);
    if (!c) {
        return;
    }
    // A negative index or one past the end appends: index 9 in a list of 3 inserts at 3.
    size_t at = index < 0 ? c->items.size() : std::min(static_cast<size_t>(index), c->items.size());
    c->items.insert(c->items.begin() + static_cast<std::ptrdiff_t>(at),
                    ListItem{std::u16string(text), iconId});
}

}  // namespace plat
