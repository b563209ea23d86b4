// The Qt backend on Qt's offscreen platform: templates become widgets at the right places,
// the user's clicks and keys become the program's messages, and messages, timers and the
// tray behave as the program relies on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "gui_helpers.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qt_widgets.h"
#include "test_templates.h"
#include "tray.h"

namespace {

using namespace guitest;
using namespace plat;

constexpr unsigned kWmPing = kWmUser + 1;
constexpr unsigned kWmTray = kWmUser + 5;

class QtUiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // ctest sets it; a bare run too
        ui_ = std::make_unique<QtUi>(argc_, argv_);
        SetUi(ui_.get());
    }
    void TearDown() override {
        SetUi(nullptr);
        ui_.reset();
    }

    // The main window with its settings page placed inside, both shown.
    void OpenMain() {
        main_ = ui_->CreateDialogWindow(kMainTemplate, &mainHandler_, nullptr);
        ASSERT_NE(main_, nullptr);
        page_ = ui_->CreateDialogWindow(kPageTemplate, &pageHandler_, main_);
        ASSERT_NE(page_, nullptr);
        page_->MoveTo(100, 10);
        page_->ShowWindow(kSwShow);
        main_->ShowWindow(kSwShow);
    }

    template <typename T>
    T* Control(HWND hwnd, int id) {
        auto* widget = qobject_cast<T*>(QtControlOf(hwnd, id));
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }

    int argc_ = 1;
    char name_[12] = "qt_ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QtUi> ui_;
    Recorder mainHandler_;
    Recorder pageHandler_;
    HWND main_ = nullptr;
    HWND page_ = nullptr;
};

TEST_F(QtUiTest, WindowsStartHiddenAndGetInitDialogBeforeCreateReturns) {
    bool initSeenInside = false;
    mainHandler_.on = [&](HWND, unsigned msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kWmInitDialog)
            initSeenInside = main_ == nullptr;
        return 0;
    };
    main_ = ui_->CreateDialogWindow(kMainTemplate, &mainHandler_, nullptr);
    ASSERT_TRUE(initSeenInside);
    page_ = ui_->CreateDialogWindow(kPageTemplate, &pageHandler_, main_);
    EXPECT_EQ(pageHandler_.messages.front().msg, kWmInitDialog);
    EXPECT_FALSE(main_->IsWindowVisible());
    EXPECT_EQ(main_->GetWindowTextW(), u"IP - by Tavo");
    main_->ShowWindow(kSwShow);
    // A page stays hidden with its parent shown until it is shown itself.
    EXPECT_TRUE(main_->IsWindowVisible());
    EXPECT_FALSE(page_->IsWindowVisible());
    page_->ShowWindow(kSwShow);
    EXPECT_TRUE(page_->IsWindowVisible());
    EXPECT_EQ(QtWidgetOf(page_)->parentWidget(), QtWidgetOf(main_));
    // A child template without a live parent makes no window.
    EXPECT_EQ(ui_->CreateDialogWindow(kPageTemplate, &pageHandler_, nullptr), nullptr);
}

TEST_F(QtUiTest, DialogUnitsAreTheDesignsInTheChineseFont) {
    OpenMain();
    for (const auto* tmpl : {&kMainTemplate, &kPageTemplate}) {
        const HWND hwnd = tmpl == &kMainTemplate ? main_ : page_;
        const QWidget* widget = QtWidgetOf(hwnd);
        const QFont font = widget->font();
        // The templates name a font of another system; the Chinese font stands in at the
        // template's size, and the layout keeps the units the templates were made with.
        EXPECT_EQ(font.family(), "WenQuanYi Micro Hei");
        EXPECT_EQ(font.pointSize(), tmpl->fontPoints);
        const int bx = tmpl->fontPoints == 8 ? 6 : 7;
        const int by = tmpl->fontPoints == 8 ? 13 : 14;
        auto px = [](int units, int base, int div) { return (units * base + div / 2) / div; };
        EXPECT_EQ(widget->size(), QSize(px(tmpl->cx, bx, 4), px(tmpl->cy, by, 8)));
        for (const ControlTemplate& ctl : tmpl->controls) {
            if (ctl.id < 0)
                continue;
            const QWidget* c = QtControlOf(hwnd, ctl.id);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->geometry(), QRect(px(ctl.x, bx, 4), px(ctl.y, by, 8), px(ctl.cx, bx, 4),
                                           px(ctl.cy, by, 8)))
                << "control " << ctl.id;
        }
    }
    // Every control of the page lies inside the page.
    const QRect page(QPoint(0, 0), QtWidgetOf(page_)->size());
    for (const QObject* child : QtWidgetOf(page_)->children()) {
        if (auto* w = qobject_cast<const QWidget*>(child)) {
            EXPECT_TRUE(page.contains(w->geometry())) << w->metaObject()->className();
        }
    }
}

TEST_F(QtUiTest, ClicksBecomeCommandsAndCheckBoxesKeepTheirState) {
    OpenMain();
    QTest::mouseClick(Control<QPushButton>(main_, 1010), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(main_, 1), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(page_, 1007), Qt::LeftButton);
    auto* box = Control<QCheckBox>(page_, 1013);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    EXPECT_EQ(mainHandler_.Commands(), (std::vector<int>{1010, 1}));
    EXPECT_EQ(pageHandler_.Commands(), (std::vector<int>{1007, 1013}));
    EXPECT_EQ(page_->IsDlgButtonChecked(1013), 1);
    // The program's own changes send nothing.
    page_->CheckDlgButton(1013, 0);
    page_->CheckDlgButton(1012, 1);
    EXPECT_EQ(page_->IsDlgButtonChecked(1013), 0);
    EXPECT_EQ(page_->IsDlgButtonChecked(1012), 1);
    EXPECT_EQ(pageHandler_.Commands().size(), 2u);
    // Disabled or hidden, a button takes no click.
    main_->EnableDlgItem(1011, false);
    QTest::mouseClick(Control<QPushButton>(main_, 1011), Qt::LeftButton);
    EXPECT_EQ(mainHandler_.Commands().size(), 2u);
    EXPECT_TRUE(main_->SetDlgItemTextW(1, u"停止"));
    EXPECT_EQ(main_->GetDlgItemTextW(1), u"停止");
    EXPECT_FALSE(main_->SetDlgItemTextW(4242, u"x"));
}

TEST_F(QtUiTest, ListFocusChangesNotifyTheHandler) {
    OpenMain();
    main_->InsertListItem(1009, 0, u"设置", 131);
    main_->InsertListItem(1009, 1, u"日志", 132);
    auto* list = Control<QListWidget>(main_, 1009);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "日志");
    EXPECT_FALSE(list->item(0)->icon().isNull());
    // Getting the keyboard focus chooses no item.
    QApplication::setActiveWindow(QtWidgetOf(main_));
    ASSERT_TRUE(QTest::qWaitForWindowActive(QtWidgetOf(main_)));
    main_->SetFocusItem(1009);
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
    EXPECT_TRUE(mainHandler_.Of(kWmNotify).empty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    auto notes = mainHandler_.Of(kWmNotify);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].wParam, 1009u);
    EXPECT_EQ(notes[0].notify.hdr.idFrom, 1009u);
    EXPECT_EQ(notes[0].notify.hdr.code, kLvnItemChanging);
    EXPECT_EQ(notes[0].notify.iItem, 1);
    EXPECT_TRUE(notes[0].notify.uChanged & kLvifState);
    EXPECT_TRUE(notes[0].notify.uNewState & kLvisFocused);
    // The keyboard moves the focus too: the old item loses it, the new one gets it.
    QTest::keyClick(list, Qt::Key_Up);
    notes = mainHandler_.Of(kWmNotify);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[1].notify.iItem, 1);
    EXPECT_FALSE(notes[1].notify.uNewState & kLvisFocused);
    EXPECT_EQ(notes[2].notify.iItem, 0);
    EXPECT_TRUE(notes[2].notify.uNewState & kLvisFocused);
}

TEST_F(QtUiTest, KeyboardFocusIsDrawnAlsoBeforeTabIsPressed) {
    OpenMain();
    main_->InsertListItem(1009, 0, u"设置", 131);
    main_->InsertListItem(1009, 1, u"日志", 132);
    main_->SelectListItem(1009, 0);
    QApplication::setActiveWindow(QtWidgetOf(main_));
    ASSERT_TRUE(QTest::qWaitForWindowActive(QtWidgetOf(main_)));
    auto* list = Control<QListWidget>(main_, 1009);
    auto* button = Control<QPushButton>(main_, kIdOk);
    ASSERT_TRUE(button->isDefault());
    // Focus given by the program, not by Tab: each control looks different with it.
    main_->SetFocusItem(1009);
    ASSERT_TRUE(WaitFor([&] { return list->hasFocus(); }));
    const QImage listFocused = list->grab().toImage();
    const QImage buttonPlain = button->grab().toImage();
    main_->SetFocusItem(kIdOk);
    ASSERT_TRUE(WaitFor([&] { return button->hasFocus(); }));
    EXPECT_NE(list->grab().toImage(), listFocused) << "the page list shows no focus";
    EXPECT_NE(button->grab().toImage(), buttonPlain) << "the default button shows no focus";
}

TEST_F(QtUiTest, EnterAndEscapeFollowTheDialogRules) {
    OpenMain();
    struct Case {
        HWND* window;
        int focus;  // control that has the focus
        Qt::Key key;
        std::vector<int> main, page;  // commands that arrive
    };
    const Case cases[] = {
        {&main_, 1009, Qt::Key_Return, {1}, {}},  // the default button
        {&main_, 1009, Qt::Key_Enter, {1}, {}},   // the keypad's Enter too
        {&main_, 1009, Qt::Key_Escape, {kIdCancel}, {}},
        {&main_, 2, Qt::Key_Escape, {kIdCancel}, {}},
        {&main_, 1010, Qt::Key_Return, {1010}, {}},   // a focused push button is pressed
        {&page_, 1000, Qt::Key_Return, {}, {kIdOk}},  // a page keeps its keys
        {&page_, 1000, Qt::Key_Escape, {}, {kIdCancel}},
        {&page_, 1013, Qt::Key_Return, {}, {kIdOk}},
        {&page_, 1020, Qt::Key_Return, {}, {}},  // a multi-line edit takes the line break
    };
    for (const Case& c : cases) {
        mainHandler_.messages.clear();
        pageHandler_.messages.clear();
        QWidget* target = QtControlOf(*c.window, c.focus);
        ASSERT_NE(target, nullptr);
        (*c.window)->SetFocusItem(c.focus);
        QTest::keyClick(target, c.key);
        EXPECT_EQ(mainHandler_.Commands(), c.main) << "focus " << c.focus << " key " << c.key;
        EXPECT_EQ(pageHandler_.Commands(), c.page) << "focus " << c.focus << " key " << c.key;
    }
    EXPECT_EQ(page_->GetDlgItemTextW(1020), u"\r\n");
}

TEST_F(QtUiTest, TheCloseBoxOnlyAsksTheHandler) {
    OpenMain();
    EXPECT_FALSE(QtWidgetOf(main_)->close());  // refused: the handler decides
    ASSERT_EQ(mainHandler_.Of(kWmClose).size(), 1u);
    EXPECT_TRUE(main_->IsWindowVisible());
    // What the program does on close: minimise, then hide; the tray brings it back.
    main_->ShowWindow(kSwMinimize);
    EXPECT_TRUE(main_->IsIconic());
    main_->ShowWindow(kSwHide);
    EXPECT_FALSE(main_->IsWindowVisible());
    main_->ShowWindow(kSwShow);
    EXPECT_TRUE(main_->IsWindowVisible());
    main_->ShowWindow(kSwRestore);
    EXPECT_TRUE(main_->IsWindowVisible());
    EXPECT_FALSE(main_->IsIconic());
}

TEST_F(QtUiTest, SendFromAWorkerBlocksUntilTheUiThreadHandledIt) {
    OpenMain();
    const auto uiThread = std::this_thread::get_id();
    std::u16string seen;
    mainHandler_.on = [&](HWND, unsigned msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg != kWmPing)
            return 0;
        seen = reinterpret_cast<const char16_t*>(lParam);  // valid for the call only
        return static_cast<LRESULT>(wParam) * 2;
    };
    std::atomic<LRESULT> result{-1};
    std::atomic<bool> workerIsNotUi{false};
    std::thread worker([&] {
        workerIsNotUi = !ui_->IsUiThread();
        std::u16string text = u"1.2.3.4";
        result = ui_->SendMessageW(main_, kWmPing, 21, reinterpret_cast<LPARAM>(text.c_str()));
        text.assign(u"freed");  // the handler must have copied it by now
    });
    ASSERT_TRUE(WaitFor([&] { return result != -1; }));
    worker.join();
    EXPECT_TRUE(workerIsNotUi);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(seen, u"1.2.3.4");
    ASSERT_EQ(mainHandler_.Of(kWmPing).size(), 1u);
    EXPECT_EQ(mainHandler_.Of(kWmPing)[0].thread, uiThread);
    // On the UI thread the handler runs within the call, without a turn of the loop.
    EXPECT_TRUE(ui_->IsUiThread());
    EXPECT_EQ(ui_->SendMessageW(main_, kWmPing, 5, reinterpret_cast<LPARAM>(u"x")), 10);
    EXPECT_EQ(mainHandler_.Of(kWmPing).size(), 2u);
}

TEST_F(QtUiTest, AWindowThatGoesAnswersZeroAndDropsWhatWasQueued) {
    OpenMain();
    mainHandler_.on = [](HWND, unsigned, WPARAM, LPARAM) -> LRESULT { return 7; };
    const HWND gone = main_;
    // Queued first on the UI thread, so it runs before the worker's send is handled.
    ASSERT_TRUE(ui_->PostTask(main_, [gone] { gone->DestroyWindow(); }));
    ASSERT_TRUE(ui_->PostMessageW(main_, kWmPing, 1, 0));
    std::atomic<LRESULT> queued{-1};
    std::thread worker([&] { queued = ui_->SendMessageW(gone, kWmPing, 2, 0); });
    ASSERT_TRUE(WaitFor([&] { return queued != -1; }));
    worker.join();
    EXPECT_EQ(queued, 0);
    EXPECT_TRUE(mainHandler_.Of(kWmPing).empty());
    EXPECT_FALSE(ui_->IsWindow(gone));
    EXPECT_FALSE(ui_->IsWindow(page_));  // the page went with its parent
    // Afterwards every call with the old handle is refused at once.
    std::atomic<LRESULT> late{-1};
    std::thread again([&] { late = ui_->SendMessageW(gone, kWmPing, 3, 0); });
    again.join();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(ui_->SendMessageW(gone, kWmPing, 3, 0), 0);
    EXPECT_FALSE(ui_->PostMessageW(gone, kWmPing, 3, 0));
    EXPECT_FALSE(ui_->PostTask(gone, [] {}));
}

TEST_F(QtUiTest, PostedMessagesAndTasksRunInOrder) {
    OpenMain();
    std::vector<int> order;
    mainHandler_.on = [&](HWND, unsigned msg, WPARAM wParam, LPARAM) -> LRESULT {
        if (msg == kWmPing)
            order.push_back(static_cast<int>(wParam));
        return 0;
    };
    std::thread worker([&] {
        ui_->PostMessageW(main_, kWmPing, 1, 0);
        ui_->PostTask(main_, [&] { order.push_back(2); });
        ui_->PostMessageW(main_, kWmPing, 3, 0);
    });
    worker.join();
    EXPECT_TRUE(order.empty());  // nothing runs before the loop turns
    ASSERT_TRUE(WaitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(QtUiTest, TimersTickByIdUntilKilled) {
    OpenMain();
    std::vector<WPARAM> ticks;
    bool slow = false;
    mainHandler_.on = [&](HWND, unsigned msg, WPARAM wParam, LPARAM) -> LRESULT {
        if (msg != kWmTimer)
            return 0;
        ticks.push_back(wParam);
        if (slow && ticks.size() == 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 0;
    };
    ASSERT_TRUE(main_->SetTimer(100, 20));
    ASSERT_TRUE(WaitFor([&] { return ticks.size() >= 3; }));
    EXPECT_EQ(ticks[0], 100u);
    EXPECT_TRUE(main_->KillTimer(100));
    EXPECT_FALSE(main_->KillTimer(100));
    const std::size_t killed = ticks.size();
    QTest::qWait(100);
    EXPECT_EQ(ticks.size(), killed);

    // A handler that holds the loop up gets one late tick, not the missed ones.
    ticks.clear();
    slow = true;
    ASSERT_TRUE(main_->SetTimer(7, 20));
    ASSERT_TRUE(WaitFor([&] { return ticks.size() >= 2; }));
    QTest::qWait(10);
    EXPECT_LE(ticks.size(), 3u);
    // Setting an id again restarts it; the window's end ends its timers.
    ASSERT_TRUE(main_->SetTimer(7, 50));
    main_->DestroyWindow();
    const std::size_t before = ticks.size();
    QTest::qWait(120);
    EXPECT_EQ(ticks.size(), before);
}

TEST_F(QtUiTest, LogEditCountsLinesAndKeepsItsLimit) {
    Recorder logHandler;
    OpenMain();
    const HWND log = ui_->CreateDialogWindow(kLogTemplate, &logHandler, main_);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetLimitText(1000), 30000);
    // Appending as the log view does: caret to the end, replace the empty selection.
    auto append = [&](std::u16string_view text) {
        const int length = log->GetTextLength(1000);
        log->SetSel(1000, length, length);
        log->ScrollCaret(1000);
        log->ReplaceSel(1000, text);
    };
    append(u"one\r\n");
    append(u"two\r\n");
    append(u"three\r\n");
    EXPECT_EQ(log->GetDlgItemTextW(1000), u"one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(log->GetTextLength(1000), 17);
    struct Line {
        int line, index;
    };
    for (const Line l :
         {Line{0, 0}, Line{1, 5}, Line{2, 10}, Line{3, 17}, Line{4, -1}, Line{-2, -1}}) {
        EXPECT_EQ(log->LineIndex(1000, l.line), l.index) << "line " << l.line;
    }
    // Removing the oldest lines: select up to the start of line 2 and replace with nothing.
    log->SetSel(1000, 0, log->LineIndex(1000, 2));
    log->ReplaceSel(1000, u"");
    EXPECT_EQ(log->GetDlgItemTextW(1000), u"three\r\n");
    // A selection end of -1 reaches the end: this empties the view.
    log->SetSel(1000, 0, -1);
    log->ReplaceSel(1000, u"");
    EXPECT_EQ(log->GetTextLength(1000), 0);
    EXPECT_EQ(log->LineIndex(1000, 0), 0);
    // A replacement inserts only what fits; a line break counts two.
    log->LimitText(1000, 8);
    append(u"abc\r\ndef\r\n");
    EXPECT_EQ(log->GetDlgItemTextW(1000), u"abc\r\ndef");
    append(u"x");
    EXPECT_EQ(log->GetTextLength(1000), 8);
    // Setting the whole text is not bound by the limit.
    log->SetDlgItemTextW(1000, u"0123456789");
    EXPECT_EQ(log->GetTextLength(1000), 10);
    log->LimitText(1000, 0);
    EXPECT_EQ(log->GetLimitText(1000), 0x7FFFFFFE);
    // The log view keeps no undo history and cannot be typed into.
    auto* view = Control<QPlainTextEdit>(log, 1000);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_FALSE(view->document()->isUndoRedoEnabled());
}

TEST_F(QtUiTest, LineEditsKeepTheirLimitAndMaskPasswords) {
    OpenMain();
    auto* edit = Control<QLineEdit>(page_, 1002);
    EXPECT_EQ(page_->GetLimitText(1002), 30000);
    page_->LimitText(1002, 5);
    edit->setFocus();
    QTest::keyClicks(edit, "1234567");
    EXPECT_EQ(page_->GetDlgItemTextW(1002), u"12345");
    EXPECT_EQ(page_->LineIndex(1002, 0), 0);
    EXPECT_EQ(page_->LineIndex(1002, 1), -1);
    // The program may set a longer text; the user can then only shorten it.
    page_->SetDlgItemTextW(1002, u"abcdefgh");
    EXPECT_EQ(page_->GetTextLength(1002), 8);
    edit->end(false);
    QTest::keyClicks(edit, "z");
    EXPECT_EQ(page_->GetDlgItemTextW(1002), u"abcdefgh");
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "xyz");
    EXPECT_EQ(page_->GetDlgItemTextW(1002), u"abcdx");
    page_->SetSel(1002, 1, 3);
    page_->ReplaceSel(1002, u"QQQQ");  // room for two
    EXPECT_EQ(page_->GetDlgItemTextW(1002), u"aQQdx");

    // The multi-line edit stops the user at its limit as well.
    auto* body = Control<QPlainTextEdit>(page_, 1020);
    page_->LimitText(1020, 4);
    body->setFocus();
    QTest::keyClicks(body, "abcdef");
    EXPECT_EQ(page_->GetDlgItemTextW(1020), u"abcd");

    auto* password = Control<QLineEdit>(page_, 1006);
    page_->SetDlgItemTextW(1006, u"secret");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(password->displayText().contains("secret"));
    EXPECT_EQ(page_->GetDlgItemTextW(1006), u"secret");
    EXPECT_EQ(Control<QLineEdit>(page_, 1000)->echoMode(), QLineEdit::Normal);
}

TEST_F(QtUiTest, TrayIconTakesItsRecordAndReportsClicks) {
    OpenMain();
    NotifyIconData nid;
    nid.hWnd = main_;
    nid.uID = 100;
    nid.uFlags = kNifMessage | kNifIcon | kNifTip;
    nid.uCallbackMessage = kWmTray;
    nid.iconId = 128;
    nid.szTip = u"Zembra V1.26 - by Tavo";
    nid.szInfo = u"0.0.0.0";
    nid.uTimeout = 500;
    nid.szInfoTitle = u"Zembra V1.26 - by Tavo";
    nid.dwInfoFlags = kNiifInfo;
    ASSERT_TRUE(ui_->NotifyIcon(kNimAdd, nid));
    EXPECT_FALSE(ui_->NotifyIcon(kNimAdd, nid));  // the same icon twice
    QSystemTrayIcon* icon = QtTrayIconOf(*ui_, main_, 100);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "Zembra V1.26 - by Tavo");
    EXPECT_FALSE(icon->icon().isNull());

    // Offscreen there is no tray: the balloon is asked for and quietly not shown.
    nid.uFlags = kNifMessage | kNifIcon | kNifTip | kNifInfo;
    nid.szTip = u"5.6.7.8";
    nid.szInfo = u"5.6.7.8";
    EXPECT_TRUE(ui_->NotifyIcon(kNimModify, nid));
    EXPECT_EQ(icon->toolTip(), "5.6.7.8");

    // The clicks come through the queue, in order, not inside the icon's own handler.
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(mainHandler_.Of(kWmTray).empty());
    QCoreApplication::sendPostedEvents(icon, QEvent::MetaCall);
    const auto clicks = mainHandler_.Of(kWmTray);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].wParam, 100u);
    EXPECT_EQ(clicks[0].lParam, static_cast<LPARAM>(kWmLButtonUp));
    EXPECT_EQ(clicks[1].lParam, static_cast<LPARAM>(kWmRButtonUp));

    EXPECT_TRUE(ui_->NotifyIcon(kNimDelete, nid));
    EXPECT_EQ(QtTrayIconOf(*ui_, main_, 100), nullptr);
    EXPECT_FALSE(ui_->NotifyIcon(kNimModify, nid));
    EXPECT_FALSE(ui_->NotifyIcon(kNimDelete, nid));
    // An icon for a window that is gone is refused; a window takes its icon along.
    ASSERT_TRUE(ui_->NotifyIcon(kNimAdd, nid));
    main_->DestroyWindow();
    EXPECT_EQ(QtTrayIconOf(*ui_, main_, 100), nullptr);
    EXPECT_FALSE(ui_->NotifyIcon(kNimAdd, nid));
}

TEST_F(QtUiTest, ExitFromItsOwnButtonEndsTheLoop) {
    OpenMain();
    NotifyIconData nid;
    nid.hWnd = main_;
    nid.uID = 100;
    nid.uFlags = kNifMessage | kNifIcon | kNifTip;
    nid.uCallbackMessage = kWmTray;
    nid.iconId = 128;
    ASSERT_TRUE(ui_->NotifyIcon(kNimAdd, nid));
    ASSERT_TRUE(main_->SetTimer(1, 10));
    std::vector<int> after;
    mainHandler_.on = [&](HWND hwnd, unsigned msg, WPARAM wParam, LPARAM) -> LRESULT {
        if (msg == kWmCommand && LoWord(wParam) == kIdCancel) {
            ui_->NotifyIcon(kNimDelete, nid);
            hwnd->DestroyWindow();
            ui_->PostQuitMessage(3);
        }
        if (msg == kWmPing)
            after.push_back(1);
        return 0;
    };
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(QtControlOf(main_, 2), Qt::LeftButton);  // still queued: dropped
        ui_->PostMessageW(main_, kWmPing, 0, 0);
    });
    EXPECT_EQ(ui_->Run(), 3);
    EXPECT_FALSE(ui_->IsWindow(main_));
    EXPECT_TRUE(after.empty());
}

TEST_F(QtUiTest, ModalDialogRunsUntilEndDialogWhileOthersGoOn) {
    OpenMain();
    Recorder about;
    int mainTicks = 0;
    HWND aboutWindow = nullptr;
    about.on = [&](HWND hwnd, unsigned msg, WPARAM wParam, LPARAM) -> LRESULT {
        if (msg == kWmInitDialog)
            aboutWindow = hwnd;
        if (msg == kWmCommand && LoWord(wParam) == kIdOk)
            ui_->EndDialog(hwnd, kIdOk);
        return 0;
    };
    mainHandler_.on = [&](HWND, unsigned msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kWmTimer)
            ++mainTicks;
        return 0;
    };
    ASSERT_TRUE(main_->SetTimer(1, 10));
    bool mainBlocked = false;
    bool waited = false;
    std::atomic<LRESULT> workerResult{-1};
    std::thread worker;
    QTimer::singleShot(0, [&] {
        // While the box is up the worker's send is answered and the main window's timer
        // ticks; the main window itself takes no input.
        worker = std::thread([&] { workerResult = ui_->SendMessageW(main_, kWmPing, 0, 0); });
        waited = WaitFor([&] { return mainTicks >= 3 && workerResult != -1; });
        mainBlocked = QApplication::activeModalWidget() == QtWidgetOf(aboutWindow);
        QTest::keyClick(QtWidgetOf(aboutWindow), Qt::Key_Return);
    });
    EXPECT_EQ(ui_->DoModal(kAboutTemplate, &about, main_), kIdOk);
    worker.join();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(mainBlocked);
    EXPECT_GE(mainTicks, 3);
    EXPECT_EQ(workerResult, 0);
    EXPECT_FALSE(ui_->IsWindow(aboutWindow));
    // Ended during its initialisation, the box never shows.
    about.on = [&](HWND hwnd, unsigned msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == kWmInitDialog)
            ui_->EndDialog(hwnd, 5);
        return 0;
    };
    EXPECT_EQ(ui_->DoModal(kAboutTemplate, &about, main_), 5);
}

TEST_F(QtUiTest, TheAboutItemSitsInTheWindowsContextMenu) {
    OpenMain();
    ASSERT_TRUE(main_->AppendSystemMenuItem(0x10, u"关于 Zembra (&A)..."));
    EXPECT_FALSE(page_->AppendSystemMenuItem(0x10, u"x"));  // a page has no menu
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 1);
        shown = menu->actions()[0]->text();
        menu->actions()[0]->trigger();
        menu->close();
    });
    // A right click on the page's background reaches the window it sits in.
    QWidget* page = QtWidgetOf(page_);
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2),
                            page->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(page, &click);
    EXPECT_EQ(shown, "关于 Zembra (&A)...");
    const auto commands = mainHandler_.Of(kWmSysCommand);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 0x10u);
}

TEST_F(QtUiTest, MessageBoxIsChineseAndModal) {
    OpenMain();
    QString text, button;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        button = box->buttons().value(0)->text();
        box->accept();
    });
    ui_->MessageBoxW(main_, u"请输入一个整数.");
    EXPECT_EQ(text, "请输入一个整数.");
    EXPECT_EQ(button, "确定");
    // Qt's own texts, such as an edit's context menu, are Chinese where Qt's translations
    // are installed.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm")) {
        GTEST_SKIP() << "qt6-translations-l10n is not installed";
    }
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), "复制(&C)");
}

TEST_F(QtUiTest, QuitPostedBeforeTheLoopEndsItAfterWhatWasQueued) {
    OpenMain();
    int pings = 0;
    mainHandler_.on = [&](HWND, unsigned msg, WPARAM, LPARAM) -> LRESULT {
        pings += msg == kWmPing;
        return 0;
    };
    ui_->PostMessageW(main_, kWmPing, 0, 0);
    ui_->PostQuitMessage(9);
    ui_->PostMessageW(main_, kWmPing, 0, 0);
    EXPECT_EQ(ui_->Run(), 9);
    EXPECT_GE(pings, 1);
}

TEST(QtUiStatic, BalloonTimeOutIsKeptWithinTheShellsRange) {
    struct Case {
        unsigned asked, shown;
    };
    for (const Case c : {Case{0, 10000}, Case{500, 10000}, Case{15000, 15000}, Case{30000, 30000},
                         Case{60000, 30000}}) {
        EXPECT_EQ(qtui::BalloonMilliseconds(c.asked), c.shown) << c.asked;
    }
}

TEST(QtUiStatic, DisplayAvailableNeedsADisplayOrAPlatform) {
    const char* names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
        unsetenv(names[i]);
    }
    EXPECT_FALSE(QtUi::DisplayAvailable());
    for (const char* name : names) {
        setenv(name, "x", 1);
        EXPECT_TRUE(QtUi::DisplayAvailable()) << name;
        unsetenv(name);
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
    }
}

}  // namespace
