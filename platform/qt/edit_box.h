// An edit control seen the way the program's code expects: positions count UTF-16 units
// with each line break as the two characters CR LF, a text limit bounds what the user
// types and what a replacement inserts (not what the program sets as the whole text),
// and lines are counted from 0 at the line breaks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/window.h"

class QWidget;

namespace plat::qtui {

class EditBox {
  public:
    virtual ~EditBox() = default;
    virtual QWidget* Widget() const = 0;
    virtual std::u16string Text() const = 0;
    virtual void SetText(std::u16string_view text) = 0;
    virtual int Length() const = 0;
    virtual int LineIndex(int line) const = 0;
    virtual void SetSel(int start, int end) = 0;
    virtual void ReplaceSel(std::u16string_view text) = 0;
    virtual void ScrollCaret() = 0;
    // 0 (or less) lifts the limit as far as it goes.
    void SetLimit(int limit);
    int Limit() const { return limit_; }

  protected:
    virtual void LimitChanged() = 0;
    int limit_ = kDefaultEditLimit;
};

// Builds the edit for a template entry: a line edit, or a text box for kEsMultiLine.
std::unique_ptr<EditBox> MakeEditBox(const ControlTemplate& ctl, QWidget* parent);

// The part of text that fits into room characters, a line break counting two.
std::u16string_view FitToRoom(std::u16string_view text, int room);

}  // namespace plat::qtui
