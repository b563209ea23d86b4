// A window of the headless backend: its controls are records in memory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless_ui.h"

namespace plat {

// Created by HeadlessUi::CreateDialogWindow and deleted in HeadlessUi::Forget, so end its life
// through DestroyWindow and not with delete. Its fields have no lock of their own and belong to
// the UI thread.
class HeadlessWindow : public Window {
  public:
    HeadlessWindow(HeadlessUi& ui, const DialogTemplate& tmpl, MessageHandler* handler,
                   HeadlessWindow* parent);
    ~HeadlessWindow() override = default;

    bool SetTimer(unsigned id, unsigned ms) override;
    bool KillTimer(unsigned id) override;
    void SetWindowTextW(std::u16string_view text) override { title_ = text; }
    std::u16string GetWindowTextW() const override { return title_; }
    void ShowWindow(int cmd) override;
    bool IsWindowVisible() const override { return visible_; }
    bool IsIconic() const override { return iconic_; }
    void MoveTo(int x, int y) override {
        x_ = x;
        y_ = y;
    }
    void SetIcon(int iconId) override { iconId_ = iconId; }
    void DestroyWindow() override;

    bool SetDlgItemTextW(int id, std::u16string_view text) override;
    std::u16string GetDlgItemTextW(int id) const override;
    void CheckDlgButton(int id, int state) override;
    int IsDlgButtonChecked(int id) const override;
    void ShowDlgItem(int id, bool show) override;
    void EnableDlgItem(int id, bool enable) override;
    // Only remembers the id; it is not checked against the controls, and no message is sent.
    void SetFocusItem(int id) override { focus_ = id; }
    void LimitText(int id, int limit) override;
    int GetLimitText(int id) const override;
    int GetTextLength(int id) const override;
    int LineIndex(int id, int line) const override;
    void SetSel(int id, int start, int end) override;
    void ReplaceSel(int id, std::u16string_view text) override;
    // Nothing is drawn, so there is no view to scroll.
    void ScrollCaret(int) override {}
    void InsertListItem(int id, int index, std::u16string_view text, int iconId) override;
    // Goes through the HeadlessUi so that the handler gets the same notifications as for a user's
    // choice.
    void SelectListItem(int id, int item) override { ui_.FocusListItem(this, id, item); }

    struct ListItem {
        std::u16string text;
        int iconId;
    };
    struct Control {
        ControlKind kind = ControlKind::Label;
        unsigned style = 0;
        std::u16string text;
        // Holds whatever state CheckDlgButton is given; a click on a check box turns nonzero into
        // 0 and 0 into 1.
        int check = 0;
        bool visible = true;
        bool enabled = true;
        int limit = 0;  // 0 until set: the control's default
        // Kept with selStart not above selEnd; when both are equal they are the caret.
        int selStart = 0;
        int selEnd = 0;
        std::vector<ListItem> items;
        // An index into items, or -1 while no item has the focus.
        int focusedItem = -1;
    };

    MessageHandler* handler() const { return handler_; }
    HeadlessWindow* parent() const { return parent_; }
    const DialogTemplate& tmpl() const { return tmpl_; }
    // Null for an unknown id. The pointer leads into the map and dies with the window, so look it
    // up again after a handler has run.
    Control* control(int id);
    const Control* control(int id) const;
    int focus() const { return focus_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int iconId() const { return iconId_; }
    // The limit a user's typing meets: the set limit, or the default of an edit.
    int EffectiveLimit(const Control& c) const;

  private:
    HeadlessUi& ui_;
    // A reference, not a copy: clicks and the Enter key read the template later, so it must
    // outlive the window.
    const DialogTemplate& tmpl_;
    MessageHandler* handler_;
    // Null for a top window. Not owned: Forget destroys children before their parent.
    HeadlessWindow* parent_;
    std::u16string title_;
    bool visible_ = false;
    bool iconic_ = false;
    int x_ = 0, y_ = 0;
    int iconId_ = 0;
    // -1 until SetFocusItem is called.
    int focus_ = -1;
    std::map<int, Control> controls_;
};

}  // namespace plat
