// A window of the Qt backend: a dialog built from its template, with its controls by id,
// its timers, and the keyboard and mouse conventions of a dialog (Enter, Esc, the close
// box, the window menu) turned into messages to its handler.
#pragma once

#include <QPoint>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialog_units.h"
#include "edit_box.h"
#include "qt_core.h"

namespace plat::qtui {

class QtWindow;

// The Qt widget of a window. It forwards the user's requests to its window while it has
// one; once the window is destroyed it only waits for Qt to delete it.
class DialogWidget final : public QWidget {
  public:
    DialogWidget(QtWindow* owner, QWidget* parent, Qt::WindowFlags flags);
    QtWindow* Owner() const { return owner_; }
    void Detach() { owner_ = nullptr; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

  private:
    QtWindow* owner_;
};

class QtWindow final : public Window {
  public:
    QtWindow(QtUi::Core& core, const DialogTemplate& tmpl, MessageHandler* handler,
             QtWindow* parent);

    bool SetTimer(unsigned id, unsigned ms) override;
    bool KillTimer(unsigned id) override;
    void SetWindowTextW(std::u16string_view text) override;
    std::u16string GetWindowTextW() const override;
    void ShowWindow(int cmd) override;
    bool IsWindowVisible() const override;
    bool IsIconic() const override;
    void MoveTo(int x, int y) override;
    void SetIcon(int iconId) override;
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

    // Calls the handler on the UI thread. The window may be gone when this returns, so
    // callers touch nothing of it afterwards.
    LRESULT Deliver(unsigned msg, WPARAM wParam, LPARAM lParam);
    // Desktops on Linux offer no system menu to extend, so the item appears in the
    // window's context menu (a right click on the window's background).
    bool AppendSystemMenuItem(unsigned id, std::u16string_view text) override;
    // Gives the keyboard focus to the first control that takes it.
    void FocusFirstControl();
    DialogWidget* Widget() const { return widget_; }
    QWidget* Control(int id) const;

    // From the widget.
    void OnEnter();
    void OnEscape();
    void OnClose();
    bool OnContextMenu(QPoint globalPos);
    void OnTimer(int qtTimerId);

  private:
    struct Ctl {
        int id;
        ControlKind kind;
        QWidget* widget;
        std::unique_ptr<EditBox> edit;  // edits only
        std::u16string ruleText;        // a rule drawn for a static of underscores
    };

    ~QtWindow() override = default;  // DestroyWindow frees the object
    void Build(const DialogTemplate& tmpl);
    void AddControl(const ControlTemplate& ctl, const DialogUnits& units, const QFont& font);
    void Command(int id);
    void ListFocusChanged(int id, int item, int previous);
    const Ctl* Find(int id) const;
    Ctl* Find(int id) { return const_cast<Ctl*>(std::as_const(*this).Find(id)); }
    EditBox* Edit(int id) const;

    QtUi::Core& core_;
    MessageHandler* handler_;
    QtWindow* parent_;
    std::vector<QtWindow*> children_;
    DialogWidget* widget_ = nullptr;
    bool child_;
    int defaultId_ = kIdOk;
    std::vector<Ctl> controls_;
    std::map<unsigned, int> timers_;  // our id -> Qt's timer id
    std::vector<std::pair<unsigned, std::u16string>> menu_;
};

}  // namespace plat::qtui
