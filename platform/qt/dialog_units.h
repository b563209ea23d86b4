// Dialog units to pixels, by the rule of the system the templates were designed on: the
// horizontal base unit comes from the average width of the 52 Latin letters, the vertical
// one is the font's height; a control's x and width are base x / 4 per unit, its y and
// height base y / 8.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/window.h"

namespace plat::qtui {

// The font a template's controls are drawn with. The templates name a font of their home
// system; where it is missing a CJK-capable font at the same point size takes its place,
// so the Chinese texts never render as boxes.
QFont DialogFont(const DialogTemplate& tmpl);

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }
    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int cx, int cy) const;

  private:
    int baseX_;
    int baseY_;
};

// a * b / c rounded half away from zero, as the system's MulDiv.
int MulDiv(int a, int b, int c);

}  // namespace plat::qtui
