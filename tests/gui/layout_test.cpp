// The real program's windows laid out with whatever Chinese font the machine has: run once
// per font set (a private fontconfig configuration in FONTCONFIG_FILE, the family it must
// end up with in ZEMBRA_TEST_FONT). Every control lies inside its window, the pages inside
// the room the main window leaves them, and every text fits its control. Pictures of the
// main window with each page and of the About box go to build/screenshots/ for a look.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/qt/qt_ui.h"
#include "platform/qt/qt_widgets.h"
#include "program_files.h"
#include "resources.h"
#include "settings/app_settings.h"
#include "settings/setting_page.h"
#include "support/free_port.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Describe(const QWidget* w) {
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    const auto* label = qobject_cast<const QLabel*>(w);
    const QString text = button ? button->text() : label ? label->text() : QString();
    return std::string(w->metaObject()->className()) + " \"" + text.toStdString() + "\"";
}

// The width a control's text needs inside it, or 0 when it has none to fit.
int NeededWidth(const QWidget* w) {
    const QFontMetrics fm(w->font());
    const QStyle* style = w->style();
    if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w) +
               fm.horizontalAdvance(box->text());
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w) +
               fm.horizontalAdvance(radio->text());
    }
    if (const auto* push = qobject_cast<const QPushButton*>(w))
        return fm.horizontalAdvance(push->text()) + 2 * 3;  // inside its frame
    if (const auto* group = qobject_cast<const QGroupBox*>(w))
        return fm.horizontalAdvance(group->title()) + 2 * 6;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        // A one-line label: a text too wide would wrap into a line that is not shown.
        if (!label->text().isEmpty() && w->height() < 2 * fm.lineSpacing())
            return fm.horizontalAdvance(label->text());
    }
    return 0;
}

class Layout : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ui_ = std::make_unique<plat::QtUi>(argc_, argv_);
        plat::SetUi(ui_.get());
        char pattern[] = "/tmp/zembra-layout-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        std::ofstream(dir_ / "settings.ini")
            << "[SETTING]\r\nstrIPSource=http://127.0.0.1:" << RefusingPort() << "/ip.asp\r\n";
        SetProgramFolder(QString::fromStdString(dir_.string()).toStdU16String());
        theSettings = AppSettings{};
        g_nCurPage = 0;
        theApp.m_lpCmdLine = u"";
        ASSERT_TRUE(theApp.InitInstance());
        main_ = g_pMainDlg->GetSafeHwnd();
        ASSERT_NE(main_, nullptr);
        shots_ = Env("ZEMBRA_BIN_DIR").empty()
                     ? fs::path("screenshots")
                     : fs::path(Env("ZEMBRA_BIN_DIR")) / ".." / "screenshots";
        fs::create_directories(shots_);
    }
    void TearDown() override {
        if (g_pMainDlg && g_pMainDlg->GetSafeHwnd())
            g_pMainDlg->OnExit();
        theApp.ExitInstance();
        plat::SetUi(nullptr);
        ui_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Every control inside its window and wide enough for its text; the window in the
    // expected font.
    void CheckWindow(plat::HWND hwnd, const char* name) {
        SCOPED_TRACE(name);
        const QWidget* window = plat::QtWidgetOf(hwnd);
        EXPECT_EQ(window->font().family().toStdString(), Env("ZEMBRA_TEST_FONT"));
        const QRect inside(QPoint(0, 0), window->size());
        for (const QObject* child : window->children()) {
            const auto* w = qobject_cast<const QWidget*>(child);
            if (!w || w->isWindow() || Owned(w))
                continue;
            EXPECT_TRUE(inside.contains(w->geometry()))
                << Describe(w) << " at " << Text(w->geometry()) << " in " << Text(inside);
            EXPECT_LE(NeededWidth(w), w->width()) << Describe(w) << " is cut off";
        }
    }
    // The pages are children of the main window too, and checked on their own.
    bool Owned(const QWidget* w) const {
        for (const plat::HWND page : Pages()) {
            if (plat::QtWidgetOf(page) == w)
                return true;
        }
        return false;
    }
    std::vector<plat::HWND> Pages() const {
        return {g_pMainDlg->SettingPage().GetSafeHwnd(), g_pMainDlg->LogPage().GetSafeHwnd()};
    }
    static std::string Text(const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    }
    void Shoot(QWidget* w, const std::string& what) {
        const std::string font = Env("ZEMBRA_TEST_FONT_TAG");
        EXPECT_TRUE(w->grab().save(QString::fromStdString(
            (shots_ / ("layout-" + (font.empty() ? "default" : font) + "-" + what + ".png"))
                .string())));
    }

    int argc_ = 1;
    char name_[12] = "layout_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<plat::QtUi> ui_;
    fs::path dir_;
    fs::path shots_;
    plat::HWND main_ = nullptr;
};

TEST_F(Layout, EveryControlFitsItsWindowAndThePagesFitTheMainWindow) {
    ASSERT_FALSE(Env("ZEMBRA_TEST_FONT").empty()) << "run with a font set (ctest does)";
    QWidget* main = plat::QtWidgetOf(main_);
    main_->ShowWindow(plat::kSwShow);
    CheckWindow(main_, "main window");
    // The room the main window leaves its pages: right of the page list, above the
    // buttons, inside the window.
    const QRect list = plat::QtControlOf(main_, IDC_LIST_PAGES)->geometry();
    const QRect exit = plat::QtControlOf(main_, plat::kIdCancel)->geometry();
    const QRect room(QPoint(list.right() + 1, 0), QPoint(main->width() - 1, exit.top() - 1));
    for (const plat::HWND page : Pages()) {
        const QWidget* widget = plat::QtWidgetOf(page);
        EXPECT_TRUE(room.contains(widget->geometry()))
            << "page at " << Text(widget->geometry()) << " in " << Text(room);
        CheckWindow(page, page == Pages()[0] ? "settings page" : "log page");
    }
    Shoot(main, "settings");
    g_pMainDlg->ShowPage(1);
    Shoot(main, "log");

    struct Quiet : plat::MessageHandler {
        plat::LRESULT WindowProc(plat::HWND, unsigned, plat::WPARAM, plat::LPARAM) override {
            return 0;
        }
    } quiet;
    const plat::HWND about = ui_->CreateDialogWindow(kAboutTemplate, &quiet, main_);
    ASSERT_NE(about, nullptr);
    about->ShowWindow(plat::kSwShow);
    CheckWindow(about, "About box");
    Shoot(plat::QtWidgetOf(about), "about");
    about->DestroyWindow();
}

}  // namespace
