// Dialog units to pixels, by the rule of the system the templates were designed on: the
// horizontal base unit comes from the average width of the 52 Latin letters, the vertical
// one is the font's height; a control's x and width are base x / 4 per unit, its y and
// height base y / 8.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "platform/window.h"

namespace plat::qtui {

// The one family every dialog is drawn in: the templates' own font where it is installed,
// otherwise the best Chinese font installed, so the Chinese texts never render as boxes.
QString DialogFamily(const char16_t* templateFont);
// The font of a template's controls: that family at the template's size.
QFont DialogFont(const DialogTemplate& tmpl);

class DialogUnits {
  public:
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}
    // The base units that the font itself gives.
    static DialogUnits Measured(const QFont& font);
    // The units a template is laid out in. With the template's own font, that font's;
    // with any other, those the templates were designed with (6 x 13 pixels at 8 points,
    // 7 x 14 at 9, at 96 dots per inch, scaled to the screen), so windows and pages keep
    // their designed sizes and fit into each other whatever font draws the text. The
    // Chinese texts take the same room in every Chinese font: one em per character.
    static DialogUnits For(const DialogTemplate& tmpl, const QFont& font);

    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }
    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int cx, int cy) const;

  private:
    int baseX_;
    int baseY_;
};

// Pixels of the system the templates were designed on (96 dots per inch) on this screen.
int DesignPixels(int pixels);

// a * b / c rounded half away from zero, as the system's MulDiv.
int MulDiv(int a, int b, int c);

}  // namespace plat::qtui
