#include "focus_style.h"

#include <QPainter>
#include <QPen>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace plat::qtui {

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    if (element != PE_FrameFocusRect || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // On a selected item the frame takes the selection's text colour, elsewhere the text's.
    QColor colour = option->palette.color(QPalette::WindowText);
    if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option)) {
        if (focus->backgroundColor == option->palette.color(QPalette::Highlight))
            colour = option->palette.color(QPalette::HighlightedText);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(colour, 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    // Some styles mark a focused button only by a tint of its edge, or not at all until
    // Tab was pressed.
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element == CE_PushButton && button && (button->state & State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*button);
        focus.rect = subElementRect(SE_PushButtonFocusRect, button, widget);
        drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

}  // namespace plat::qtui
