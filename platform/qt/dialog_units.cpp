#include "dialog_units.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <cstdlib>

namespace plat::qtui {

namespace {

// Chinese fonts by preference: the one the templates were matched with first, then the
// common sans-serif faces of Linux desktops.
const char* const kChineseFamilies[] = {
    "WenQuanYi Micro Hei", "Noto Sans CJK SC",  "Source Han Sans SC",  "Source Han Sans CN",
    "Noto Sans SC",        "WenQuanYi Zen Hei", "Droid Sans Fallback",
};

QString BestChineseFamily() {
    for (const char* name : kChineseFamilies) {
        const QString family = QString::fromLatin1(name);
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        if (!QFontDatabase::isFixedPitch(family))
            return family;
    }
    return QFont().family();
}

bool Installed(const QString& family) {
    return !family.isEmpty() && QFontDatabase::hasFamily(family);
}

// The design's base units at 96 dots per inch, by point size.
struct DesignUnits {
    int points, baseX, baseY;
};
constexpr DesignUnits kDesignUnits[] = {{8, 6, 13}, {9, 7, 14}};

double ScreenScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace

QString DialogFamily(const char16_t* templateFont) {
    const QString named = templateFont ? QString::fromUtf16(templateFont) : QString();
    if (Installed(named))
        return named;
    // Chosen once: every dialog shows the same face.
    static const QString best = BestChineseFamily();
    return best;
}

QFont DialogFont(const DialogTemplate& tmpl) {
    QFont font(DialogFamily(tmpl.fontName));
    font.setPointSize(tmpl.fontPoints > 0 ? tmpl.fontPoints : 9);
    // Without this, fontconfig may pick another face for the Latin letters and the base
    // unit would no longer describe what is drawn.
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

DialogUnits DialogUnits::Measured(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width52 = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return DialogUnits((width52 / 26 + 1) / 2, metrics.height());
}

DialogUnits DialogUnits::For(const DialogTemplate& tmpl, const QFont& font) {
    const QString named = tmpl.fontName ? QString::fromUtf16(tmpl.fontName) : QString();
    if (Installed(named) && font.family() == named)
        return Measured(font);
    const int points = font.pointSize() > 0 ? font.pointSize() : 9;
    // Sizes the templates do not use follow the nearest designed one in proportion.
    const DesignUnits* design = &kDesignUnits[0];
    for (const DesignUnits& d : kDesignUnits) {
        if (std::abs(d.points - points) < std::abs(design->points - points))
            design = &d;
    }
    const double scale = ScreenScale() * points / design->points;
    return DialogUnits(static_cast<int>(design->baseX * scale + 0.5),
                       static_cast<int>(design->baseY * scale + 0.5));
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

int DesignPixels(int pixels) {
    return static_cast<int>(pixels * ScreenScale() + (pixels < 0 ? -0.5 : 0.5));
}

int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    const long long q = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(q);
}

}  // namespace plat::qtui
