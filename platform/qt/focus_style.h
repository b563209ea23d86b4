// The desktop's style with one change: the keyboard focus is always drawn, as a dotted
// frame, also before the user has pressed Tab, so the page list and the default button
// show where Enter and the arrow keys go.
#pragma once

#include <QProxyStyle>

namespace plat::qtui {

class FocusStyle final : public QProxyStyle {
  public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace plat::qtui
