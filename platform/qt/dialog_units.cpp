#include "dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

namespace plat::qtui {

namespace {
// Installed by scripts/setup; it carries Latin and CJK glyphs in one face.
const QString kCjkFamily = QStringLiteral("WenQuanYi Micro Hei");
}  // namespace

QFont DialogFont(const DialogTemplate& tmpl) {
    QString family = tmpl.fontName ? QString::fromUtf16(tmpl.fontName) : QString();
    if (family.isEmpty() || !QFontDatabase::hasFamily(family)) {
        family = QFontDatabase::hasFamily(kCjkFamily) ? kCjkFamily : QFont().family();
    }
    QFont font(family);
    font.setPointSize(tmpl.fontPoints > 0 ? tmpl.fontPoints : 9);
    // Without this, fontconfig may pick another face for the Latin letters and the base
    // unit would no longer describe what is drawn.
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseX_ = (width52 / 26 + 1) / 2;
    baseY_ = metrics.height();
}

int DialogUnits::X(int units) const {
    return MulDiv(units, baseX_, 4);
}
int DialogUnits::Y(int units) const {
    return MulDiv(units, baseY_, 8);
}

QRect DialogUnits::Rect(int x, int y, int cx, int cy) const {
    return QRect(X(x), Y(y), X(cx), Y(cy));
}

int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    const long long q = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(q);
}

}  // namespace plat::qtui
