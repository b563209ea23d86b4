/*
 * Builds a window of Qt widgets from a dialog template and turns what happens to them into
 * messages for one handler. Keys, close requests, context menus and timer ticks arrive at the
 * DialogWidget, which passes them to its QtWindow, and Deliver calls the handler. Calls in the
 * other direction look a control up by its id and act on its widget. The handler may destroy the
 * window while it answers a message, so code that goes on after one first checks that the window
 * is still there.
 */
#include "qt_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimerEvent>
#include <algorithm>

#include "tray.h"

namespace plat::qtui {

namespace {

QString ToQ(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ToQ(const char16_t* text) {
    // A template may leave a text null; it counts as empty.
    return text ? QString::fromUtf16(text) : QString();
}

// The templates draw a rule as a disabled static full of underscores; on this desktop a
// real separator line looks right where the underscores would not.
bool IsRule(const ControlTemplate& ctl) {
    // An empty label has to be ruled out here, since the loop below would find nothing wrong with
    // it.
    if (ctl.kind != ControlKind::Label || !ctl.text || !*ctl.text)
        return false;
    for (const char16_t* p = ctl.text; *p; ++p) {
        if (*p != u'_')
            return false;
    }
    return true;
}

// Qt makes the first item current when the list gets the focus without one; the program
// would take that for the user's choice of a page, so the list stays without one, as the
// system's list does.
class IconList final : public QListWidget {
  public:
    using QListWidget::QListWidget;
    bool FocusingIn() const { return focusingIn_; }

  protected:
    void focusInEvent(QFocusEvent* e) override {
        // While this is set, the currentChanged connection made in AddControl stays silent, so the
        // handler hears neither of the item Qt picks nor of its clearing.
        focusingIn_ = true;
        const bool hadCurrent = currentIndex().isValid();
        QListWidget::focusInEvent(e);
        // A list that already had a current item keeps it; only Qt's own pick is undone.
        if (!hadCurrent)
            selectionModel()->clearCurrentIndex();
        focusingIn_ = false;
    }

  private:
    bool focusingIn_ = false;
};

Qt::WindowFlags TopLevelFlags(const DialogTemplate& tmpl, bool owned) {
    Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
    // CustomizeWindowHint drops Qt's default title bar buttons, so a window has just those named
    // here and no maximise button, in keeping with the fixed size Build gives it.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    if (tmpl.minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

}  // namespace

DialogWidget::DialogWidget(QtWindow* owner, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), owner_(owner) {}

void DialogWidget::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, so that one is masked out. With Shift, Ctrl
    // or Alt held the key is left to Qt.
    if (!owner_ || (!enter && key != Qt::Key_Escape) ||
        (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    // An accepted key stops here; otherwise a page's Enter would also travel up to the window
    // around it.
    e->accept();
    if (enter) {
        owner_->OnEnter();
    } else {
        owner_->OnEscape();
    }
}

void DialogWidget::closeEvent(QCloseEvent* e) {
    if (!owner_) {
        e->accept();
        return;
    }
    // The handler decides what closing means (the main window only hides).
    e->ignore();
    owner_->OnClose();
}

void DialogWidget::contextMenuEvent(QContextMenuEvent* e) {
    if (owner_ && owner_->OnContextMenu(e->globalPos())) {
        e->accept();
    } else {
        e->ignore();  // a page leaves it to the window it sits in
    }
}

void DialogWidget::timerEvent(QTimerEvent* e) {
    if (owner_)
        owner_->OnTimer(e->timerId());
}

QtWindow::QtWindow(QtUi::Core& core, const DialogTemplate& tmpl, MessageHandler* handler,
                   QtWindow* parent)
    : core_(core), handler_(handler), parent_(parent), child_(tmpl.child && parent) {
    if (child_) {
        widget_ = new DialogWidget(this, parent->widget_, Qt::Widget);
    } else {
        // The owner is the whole window around the parent, so a dialog opened from a page belongs
        // to the window the page sits in.
        QWidget* owner = parent ? parent->widget_->window() : nullptr;
        widget_ = new DialogWidget(this, owner, TopLevelFlags(tmpl, owner != nullptr));
        widget_->setWindowTitle(ToQ(tmpl.caption));
    }
    // Owned dialogs are listed here as well as pages, so DestroyWindow takes both along with the
    // parent.
    if (parent)
        parent->children_.push_back(this);
    Build(tmpl);
    widget_->hide();  // a window starts hidden, a page too
}

void QtWindow::Build(const DialogTemplate& tmpl) {
    // The font comes first: the controls inherit it from the widget, and the dialog units that
    // size everything are worked out with it.
    const QFont font = DialogFont(tmpl);
    widget_->setFont(font);
    const DialogUnits units = DialogUnits::For(tmpl, font);
    widget_->setFixedSize(units.X(tmpl.cx), units.Y(tmpl.cy));
    QButtonGroup* radios = nullptr;
    for (std::size_t i = 0; i < tmpl.controls.size(); ++i) {
        const ControlTemplate& ctl = tmpl.controls[i];
        AddControl(ctl, units, font);
        if (ctl.kind != ControlKind::RadioButton) {
            continue;
        }
        // One exclusive group per run of radio buttons, as the template groups them.
        std::size_t first, last;
        // For a run at indexes 3 to 5, first is 3 each time: the group is made at 3, and 4 and 5
        // join it. Without groups Qt would make all radio buttons of one parent exclude each
        // other.
        RadioGroup(tmpl.controls, i, first, last);
        if (i == first) {
            radios = new QButtonGroup(widget_);
        }
        // AddControl has just appended this very button, so back() is it and the cast holds.
        radios->addButton(static_cast<QAbstractButton*>(controls_.back().widget));
    }
}

void QtWindow::AddControl(const ControlTemplate& ctl, const DialogUnits& units, const QFont& font) {
    Ctl c{ctl.id, ctl.kind, nullptr, nullptr, {}};
    DialogWidget* self = widget_;
    const int id = ctl.id;
    QRect rect = units.Rect(ctl.x, ctl.y, ctl.cx, ctl.cy);
    switch (ctl.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefPushButton:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            QAbstractButton* button;
            if (ctl.kind == ControlKind::CheckBox) {
                button = new QCheckBox(ToQ(ctl.text), self);
            } else if (ctl.kind == ControlKind::RadioButton) {
                button = new QRadioButton(ToQ(ctl.text), self);
            } else {
                auto* push = new QPushButton(ToQ(ctl.text), self);
                if (ctl.kind == ControlKind::DefPushButton) {
                    // The widget is no QDialog, so Enter finds the default button through the id
                    // kept here, in OnEnter.
                    push->setDefault(true);
                    defaultId_ = id;
                }
                button = push;
            }
            // The window is looked up through the widget at the time of the click, because the
            // widget can outlive it. The clicked signal comes from the user's clicks and not from
            // setChecked, so CheckDlgButton sends the handler no command.
            QObject::connect(button, &QAbstractButton::clicked, self, [self, id] {
                if (QtWindow* owner = self->Owner())
                    owner->Command(id);
            });
            c.widget = button;
            break;
        }
        case ControlKind::Edit:
            c.edit = MakeEditBox(ctl, self);
            c.widget = c.edit->Widget();
            break;
        case ControlKind::Label:
            if (IsRule(ctl)) {
                auto* rule = new QFrame(self);
                rule->setFrameShape(QFrame::HLine);
                rule->setFrameShadow(QFrame::Sunken);
                // A line has no text of its own; GetDlgItemTextW answers with this copy.
                c.ruleText = ctl.text;
                c.widget = rule;
            } else {
                auto* label = new QLabel(ToQ(ctl.text), self);
                // Otherwise Qt would guess the format, and a text that looks like markup would be
                // rendered as such.
                label->setTextFormat(Qt::PlainText);
                // A line taller than a one-line label (fonts with a generous line
                // height) is centred on it, so neither edge of the characters is cut.
                const bool oneLine = rect.height() < 2 * QFontMetrics(font).lineSpacing();
                label->setAlignment(Qt::AlignLeft | (oneLine ? Qt::AlignVCenter : Qt::AlignTop));
                label->setWordWrap(true);
                c.widget = label;
            }
            break;
        case ControlKind::GroupBox:
            c.widget = new QGroupBox(ToQ(ctl.text), self);
            // A template lists its group boxes after the controls they frame, so they lie
            // on top; as on the system, a click goes through them to the control below.
            c.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            break;
        case ControlKind::ListView: {
            auto* list = new IconList(self);
            list->setViewMode(QListView::IconMode);
            list->setIconSize(QSize(32, 32));
            list->setFlow(QListView::TopToBottom);
            list->setWrapping(false);
            list->setMovement(QListView::Static);
            list->setWordWrap(false);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setUniformItemSizes(true);
            if (!(ctl.style & kWsBorder))
                list->setFrameShape(QFrame::NoFrame);
            // One cell per row across the list, so each icon stands centred over its text.
            const int frame = 2 * list->frameWidth();
            // The frame width is read after the border has been decided. With a frame of 1 pixel a
            // list 100 wide gets cells 98 wide; without one they take the full 100. The height
            // holds the icon, one line of text and a gap.
            list->setGridSize(
                QSize(rect.width() - frame, 32 + list->fontMetrics().height() + units.Y(8)));
            // An invalid index has row -1, which ListFocusChanged takes as no item on that side of
            // the change.
            QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, self,
                             [self, list, id](const QModelIndex& now, const QModelIndex& before) {
                                 QtWindow* owner = self->Owner();
                                 if (owner && !list->FocusingIn()) {
                                     owner->ListFocusChanged(id, now.row(), before.row());
                                 }
                             });
            c.widget = list;
            break;
        }
        case ControlKind::Icon: {
            auto* icon = new QLabel(self);
            icon->setPixmap(core_.icons.Get(ctl.iconId).pixmap(32, 32));
            rect.setSize(QSize(32, 32));  // an icon control takes the icon's size
            c.widget = icon;
            break;
        }
    }
    c.widget->setGeometry(rect);
    if (ctl.style & kWsDisabled)
        c.widget->setEnabled(false);
    // The template's order is kept: Find and FocusFirstControl both stop at the first control that
    // fits.
    controls_.push_back(std::move(c));
}

LRESULT QtWindow::Deliver(unsigned msg, WPARAM wParam, LPARAM lParam) {
    // The handler may delete this object during the call, so no member is touched after it.
    // Without a handler the answer is 0.
    MessageHandler* handler = handler_;
    return handler ? handler->WindowProc(this, msg, wParam, lParam) : 0;
}

// Clicks, Enter and Escape all reach the handler in this one form, as a click on the control with
// that id.
void QtWindow::Command(int id) {
    Deliver(kWmCommand, MakeWParam(static_cast<unsigned>(id), kBnClicked), 0);
}

void QtWindow::ListFocusChanged(int id, int item, int previous) {
    // Copied out of the object, since the first notification may destroy it and the check after it
    // must not read a member.
    QtUi::Core& core = core_;
    const HWND self = this;
    // Lives on this stack frame, so the handler can use the pointer it gets only until it returns.
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = self;
    nm.hdr.idFrom = static_cast<std::uintptr_t>(id);
    nm.hdr.code = kLvnItemChanging;
    nm.uChanged = kLvifState;
    const auto wParam = static_cast<WPARAM>(id);
    // A move from row 0 to row 2 gives two notifications: row 0 loses focus and selection, then
    // row 2 gains them. The first choice in a list has no previous row and gives only the second.
    if (previous >= 0) {
        nm.iItem = previous;
        nm.uOldState = kLvisFocused | kLvisSelected;
        nm.uNewState = 0;
        Deliver(kWmNotify, wParam, reinterpret_cast<LPARAM>(&nm));
        if (!core.Live(self))
            return;
    }
    if (item >= 0) {
        nm.iItem = item;
        nm.uOldState = 0;
        nm.uNewState = kLvisFocused | kLvisSelected;
        Deliver(kWmNotify, wParam, reinterpret_cast<LPARAM>(&nm));
    }
}

void QtWindow::OnEnter() {
    // As on every desktop, a push button that has the focus is the one Enter presses.
    auto* focused = qobject_cast<QPushButton*>(widget_->window()->focusWidget());
    // Only a button directly on this widget counts; one that sits on another page or window
    // belongs to that window's handler.
    if (focused && focused->parentWidget() == widget_ && focused->isEnabled()) {
        focused->click();
        return;
    }
    // A page has no default button of its own to press, so its handler gets the OK command.
    if (child_) {
        Command(kIdOk);
        return;
    }
    // A disabled default button swallows Enter. If no control has the default id, the command is
    // still sent.
    if (const Ctl* def = Find(defaultId_); def && !def->widget->isEnabled())
        return;
    Command(defaultId_);
}

// Sent whether or not the window has a cancel button.
void QtWindow::OnEscape() {
    Command(kIdCancel);
}

void QtWindow::OnClose() {
    Deliver(kWmClose, 0, 0);
}

bool QtWindow::OnContextMenu(QPoint globalPos) {
    // On false the widget ignores the event, and Qt offers it to the parent, so a right click on a
    // page opens the menu of its window.
    if (menu_.empty() || child_)
        return false;
    QPointer<DialogWidget> widget = widget_;
    QPointer<QMenu> menu = new QMenu(widget_);
    for (const auto& [id, text] : menu_)
        menu->addAction(ToQ(text))->setData(id);
    // 0 stands for a menu closed without a choice, so an item with id 0 could not be told from
    // that.
    unsigned chosen = 0;
    QObject::connect(menu, &QMenu::triggered, menu,
                     [&chosen](QAction* a) { chosen = a->data().toUInt(); });
    menu->exec(globalPos);
    // The menu ran a loop of its own, in which the window (and the menu with it) may have
    // gone.
    delete menu.data();
    // The order matters: the widget is tested before it is asked for its owner, and this is only
    // compared, not used, until it is known to be alive. The result is true even without a choice,
    // as the menu was shown.
    if (!chosen || !widget || widget->Owner() != this)
        return true;
    Deliver(kWmSysCommand, chosen, 0);
    return true;
}

bool QtWindow::AppendSystemMenuItem(unsigned id, std::u16string_view text) {
    if (child_ || text.empty())
        return false;
    // The items appear in the menu OnContextMenu opens, not in the one of the title bar.
    menu_.emplace_back(id, std::u16string(text));
    return true;
}

void QtWindow::OnTimer(int qtTimerId) {
    for (const auto& [id, qtId] : timers_) {
        if (qtId == qtTimerId) {
            // The handler may set or kill timers or destroy the window, any of which can upset the
            // loop over timers_, hence the return right after the call.
            Deliver(kWmTimer, id, 0);
            return;
        }
    }
}

bool QtWindow::SetTimer(unsigned id, unsigned ms) {
    // Setting an id again replaces its timer; otherwise the old one would go on ticking with no
    // entry left to stop it by.
    KillTimer(id);
    // The system's shortest period; a 0 would spin the loop.
    const int period = static_cast<int>(std::clamp(ms, 10u, 0x7FFFFFFFu));
    // The bounds turn 5 into 10 and 4000000000 into 2147483647, the largest int, where a plain
    // cast would have gone negative.
    const int qtId = widget_->startTimer(period, Qt::PreciseTimer);
    if (qtId == 0)
        return false;
    timers_[id] = qtId;
    return true;
}

bool QtWindow::KillTimer(unsigned id) {
    const auto found = timers_.find(id);
    if (found == timers_.end())
        return false;
    // Stopped before the erase, which ends the iterator that holds Qt's id.
    widget_->killTimer(found->second);
    timers_.erase(found);
    return true;
}

void QtWindow::SetWindowTextW(std::u16string_view text) {
    widget_->setWindowTitle(ToQ(text));
}

std::u16string QtWindow::GetWindowTextW() const {
    return widget_->windowTitle().toStdU16String();
}

void QtWindow::ShowWindow(int cmd) {
    // A page has no minimised or active state, so every command but hide simply shows it.
    if (child_) {
        widget_->setVisible(cmd != kSwHide);
        return;
    }
    switch (cmd) {
        case kSwHide:
            widget_->hide();
            return;
        case kSwMinimize:
        case kSwShowMinimized:
            widget_->showMinimized();
            return;
        case kSwShowNormal:
        case kSwRestore:
            widget_->showNormal();
            break;
        default:  // kSwShow and the rest: shown as it stands, minimised or not
            widget_->show();
            // A minimised window stays so and is not pulled to the front; kSwRestore is the
            // command that brings it back.
            if (widget_->isMinimized())
                return;
            break;
    }
    widget_->raise();
    widget_->activateWindow();
}

bool QtWindow::IsWindowVisible() const {
    return widget_->isVisible();
}
bool QtWindow::IsIconic() const {
    return widget_->isMinimized();
}
void QtWindow::MoveTo(int x, int y) {
    // The program places its pages in pixels of the system it was designed on.
    widget_->move(DesignPixels(x), DesignPixels(y));
}
void QtWindow::SetIcon(int iconId) {
    widget_->setWindowIcon(core_.icons.ForWindow(iconId));
}

void QtWindow::DestroyWindow() {
    // A copy, because each child takes itself out of children_ as it goes.
    const auto children = children_;
    for (QtWindow* child : children)
        child->DestroyWindow();
    if (parent_)
        std::erase(parent_->children_, this);
    // From here on Live no longer finds the window, so messages still queued for it are dropped,
    // and a modal loop running for it is told to exit.
    core_.Forget(this);
    core_.tray->RemoveFor(this);
    for (const auto& [id, qtId] : timers_)
        widget_->killTimer(qtId);
    // Nothing below, such as an event set off by hiding the widget, may reach the handler any
    // more.
    handler_ = nullptr;
    widget_->Detach();
    widget_->hide();
    // We may be inside one of the widget's own event handlers: Qt deletes it later.
    widget_->deleteLater();
    // Callers further up the stack may still be in a method of this object; they have to ask Live
    // or the widget before they touch it again.
    delete this;
}

void QtWindow::FocusFirstControl() {
    for (const Ctl& c : controls_) {
        // The focus policy is a set of bits, so this also accepts controls that take the focus by
        // click or wheel besides Tab. Labels and lines have none of them.
        if ((c.widget->focusPolicy() & Qt::TabFocus) && c.widget->isEnabled()) {
            c.widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

const QtWindow::Ctl* QtWindow::Find(int id) const {
    // -1 finds nothing, even where a control carries it. If another id occurs twice, the first
    // control in the template wins.
    if (id == -1)
        return nullptr;
    for (const Ctl& c : controls_) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

EditBox* QtWindow::Edit(int id) const {
    const Ctl* c = Find(id);
    return c ? c->edit.get() : nullptr;
}

QWidget* QtWindow::Control(int id) const {
    const Ctl* c = Find(id);
    return c ? c->widget : nullptr;
}

bool QtWindow::SetDlgItemTextW(int id, std::u16string_view text) {
    Ctl* c = Find(id);
    if (!c)
        return false;
    // An edit goes first, through its EditBox rather than by the type of its widget.
    // GetDlgItemTextW tests in the same order, so a text is read back from where it was put.
    if (c->edit) {
        c->edit->SetText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(c->widget)) {
        button->setText(ToQ(text));
    } else if (auto* label = qobject_cast<QLabel*>(c->widget)) {
        label->setText(ToQ(text));
    } else if (auto* group = qobject_cast<QGroupBox*>(c->widget)) {
        group->setTitle(ToQ(text));
    } else if (c->kind == ControlKind::Label) {
        // Only a line gets this far with the kind Label, being a QFrame and no QLabel. The text is
        // kept for reading back and is not drawn.
        c->ruleText = text;
    } else {
        return false;
    }
    return true;
}

std::u16string QtWindow::GetDlgItemTextW(int id) const {
    const Ctl* c = Find(id);
    if (!c)
        return {};
    if (c->edit)
        return c->edit->Text();
    if (auto* button = qobject_cast<QAbstractButton*>(c->widget)) {
        return button->text().toStdU16String();
    }
    if (auto* label = qobject_cast<QLabel*>(c->widget))
        return label->text().toStdU16String();
    if (auto* group = qobject_cast<QGroupBox*>(c->widget)) {
        return group->title().toStdU16String();
    }
    // The text of a line; for a list it is empty.
    return c->ruleText;
}

void QtWindow::CheckDlgButton(int id, int state) {
    const Ctl* c = Find(id);
    auto* box = c ? qobject_cast<QAbstractButton*>(c->widget) : nullptr;
    // Push buttons are not checkable and are left alone. Any state but 0 counts as checked.
    if (box && box->isCheckable())
        box->setChecked(state != 0);
}

int QtWindow::IsDlgButtonChecked(int id) const {
    const Ctl* c = Find(id);
    auto* box = c ? qobject_cast<QAbstractButton*>(c->widget) : nullptr;
    return box && box->isCheckable() && box->isChecked() ? 1 : 0;
}

void QtWindow::ShowDlgItem(int id, bool show) {
    if (const Ctl* c = Find(id))
        c->widget->setVisible(show);
}

void QtWindow::EnableDlgItem(int id, bool enable) {
    if (const Ctl* c = Find(id))
        c->widget->setEnabled(enable);
}

void QtWindow::SetFocusItem(int id) {
    if (const Ctl* c = Find(id))
        c->widget->setFocus(Qt::OtherFocusReason);
}

void QtWindow::LimitText(int id, int limit) {
    if (EditBox* edit = Edit(id))
        edit->SetLimit(limit);
}

int QtWindow::GetLimitText(int id) const {
    const EditBox* edit = Edit(id);
    return edit ? edit->Limit() : 0;
}

int QtWindow::GetTextLength(int id) const {
    // Other controls are measured by their text in UTF-16 units, so a character outside the basic
    // plane counts as 2.
    if (const EditBox* edit = Edit(id))
        return edit->Length();
    return static_cast<int>(GetDlgItemTextW(id).size());
}

int QtWindow::LineIndex(int id, int line) const {
    const EditBox* edit = Edit(id);
    // -1 says the control is missing or no edit, as 0 would be a real position.
    return edit ? edit->LineIndex(line) : -1;
}

void QtWindow::SetSel(int id, int start, int end) {
    if (EditBox* edit = Edit(id))
        edit->SetSel(start, end);
}

void QtWindow::ReplaceSel(int id, std::u16string_view text) {
    if (EditBox* edit = Edit(id))
        edit->ReplaceSel(text);
}

void QtWindow::ScrollCaret(int id) {
    if (EditBox* edit = Edit(id))
        edit->ScrollCaret();
}

void QtWindow::InsertListItem(int id, int index, std::u16string_view text, int iconId) {
    const Ctl* c = Find(id);
    auto* list = c ? qobject_cast<QListWidget*>(c->widget) : nullptr;
    if (!list)
        return;
    // In a list of 3, index 1 goes before the second item, while -1, 3 and 7 all append.
    const int row = index < 0 || index > list->count() ? list->count() : index;
    list->insertItem(row, new QListWidgetItem(core_.icons.Get(iconId), ToQ(text)));
}

void QtWindow::SelectListItem(int id, int item) {
    const Ctl* c = Find(id);
    auto* list = c ? qobject_cast<QListWidget*>(c->widget) : nullptr;
    // Row -1 would clear the current item in Qt; here a row out of range changes nothing.
    if (!list || item < 0 || item >= list->count())
        return;
    // The change of the current item reaches the handler as the user's would.
    list->setCurrentRow(item, QItemSelectionModel::ClearAndSelect);
}

}  // namespace plat::qtui
