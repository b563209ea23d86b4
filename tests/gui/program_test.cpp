// The real program on the Qt backend, offscreen: started as the desktop starts it, then
// played by the user through its widgets (clicks, keys, the tray icon, the window menu),
// with its log, settings.ini and window title watched from outside.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "log/logger.h"
#include "platform/profile.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qt_widgets.h"
#include "program_files.h"
#include "resources.h"
#include "settings/app_settings.h"
#include "settings/setting_page.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/free_port.h"
#include "support/nginx_server.h"
#include "support/smtp_server.h"
#include "support/text.h"
#include "zembra_app.h"
#include "zembra_dlg.h"
#include "zembra_version.h"

// Failures show Qt's texts readably.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

namespace fs = std::filesystem;

// Offscreen there is no tray. The runs on a virtual display set ZEMBRA_TEST_TRAY: "1"
// where a tray runs from the start, "later" where the test starts one itself.
std::string TrayMode() {
    const char* tray = std::getenv("ZEMBRA_TEST_TRAY");
    return tray ? tray : "";
}
bool TrayExpected() {
    return TrayMode() == "1";
}

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Every line the program logs, from any thread.
struct LogLines {
    std::mutex mutex;
    std::vector<std::u16string> lines;
};

class Collector : public TavoLogger::Appender {
  public:
    explicit Collector(std::shared_ptr<LogLines> lines) : lines_(std::move(lines)) {}
    int write(const std::u16string& line) override {
        const std::lock_guard lock(lines_->mutex);
        lines_->lines.push_back(line);
        return 0;
    }
    bool isReady() const override { return true; }
    void close() override {}

  private:
    std::shared_ptr<LogLines> lines_;
};

// Plays the user while a nested loop runs (a menu, a modal box): polls for the widget
// and acts on it once, from inside that loop. One that never comes fails the test, and
// whatever popup or modal window is up is closed so the loop ends.
class WhenShown {
  public:
    WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act)
        : find_(std::move(find)), act_(std::move(act)) {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* w = find_()) {
                timer_.stop();
                act_(w);
            } else if (clock_.elapsed() > 10000) {
                timer_.stop();
                ADD_FAILURE() << "the awaited window did not show";
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            }
        });
        timer_.start(10);
    }
    bool Done() const { return !timer_.isActive(); }

  private:
    std::function<QWidget*()> find_;
    std::function<void(QWidget*)> act_;
    QTimer timer_;
    QElapsedTimer clock_;
};

// A click on the tray icon as the desktop reports it, and the queue that takes it to the
// program.
void TrayClick(QSystemTrayIcon* icon, QSystemTrayIcon::ActivationReason reason) {
    emit icon->activated(reason);
    QCoreApplication::sendPostedEvents(icon, QEvent::MetaCall);
}

QWidget* ShownWindowTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    }
    return nullptr;
}

// What a message box showed, and over which window; the box is closed with its button.
struct Shown {
    QString title;
    QString text;
    QString button;
    QWidget* owner;
    Qt::WindowModality modality;
};

class MessageBoxes {
  public:
    MessageBoxes() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QAbstractButton* ok = box->buttons().value(0);
            QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            shown.push_back({box->windowTitle(), box->text(), ok ? ok->text() : QString(), owner,
                             box->windowModality()});
            if (ok) {
                QTest::mouseClick(ok, Qt::LeftButton);
            } else {
                box->reject();
            }
        });
        timer_.start(10);
    }
    std::vector<Shown> shown;

  private:
    QTimer timer_;
};

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (TrayMode().empty())
            setenv("QT_QPA_PLATFORM", "offscreen", 0);  // ctest sets it; a bare run too
        char pattern[] = "/tmp/zembra-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // A save registers or removes the autostart entry: here, not in the user's.
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ui_ = std::make_unique<plat::QtUi>(argc_, argv_);
        plat::SetUi(ui_.get());
        SetProgramFolder(QString::fromStdString(dir_.string()).toStdU16String());
        theLogger.addAppender(std::make_unique<Collector>(log_));
        // A fresh start when several tests share one process (a bare run of the program).
        g_nCurPage = 0;
        theSettings = AppSettings{};
    }

    void TearDown() override {
        if (started_) {
            // The program's own way out when the test has not taken it, so no window
            // outlives its handler.
            if (g_pMainDlg && ui_->IsWindow(main_))
                g_pMainDlg->OnExit();
            theApp.ExitInstance();
        }
        plat::SetUi(nullptr);
        ui_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    void WriteSettings(const std::string& text) { std::ofstream(Ini(), std::ios::binary) << text; }
    fs::path Ini() const { return dir_ / "settings.ini"; }

    // Starts the program as the desktop does, with the text after the program's name.
    void Start(const char16_t* commandLine = u"") {
        theApp.m_lpCmdLine = commandLine;
        ASSERT_TRUE(theApp.InitInstance());
        started_ = true;
        ASSERT_NE(g_pMainDlg, nullptr);
        main_ = g_pMainDlg->GetSafeHwnd();
        page_ = g_pMainDlg->SettingPage().GetSafeHwnd();
        logPage_ = g_pMainDlg->LogPage().GetSafeHwnd();
        ASSERT_NE(main_, nullptr);
        ASSERT_NE(page_, nullptr);
        ASSERT_NE(logPage_, nullptr);
        g_pMainDlg->onCheckDone = [this](bool ok) { checks_.push_back(ok); };
        g_pMainDlg->onTestDone = [this](bool ok) { tests_.push_back(ok); };
        // Taken before any event is handled: a quick first check may end while the window
        // is being activated.
        startTitle_ = Main()->windowTitle();
        startTip_ = Tray() != nullptr ? Tray()->toolTip() : QString();
        if (Main()->isVisible()) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(Main()));
        }
    }

    QWidget* Main() { return plat::QtWidgetOf(main_); }
    template <typename T>
    T* Control(plat::HWND hwnd, int id) {
        auto* widget = qobject_cast<T*>(plat::QtControlOf(hwnd, id));
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }
    QListWidget* List() { return Control<QListWidget>(main_, IDC_LIST_PAGES); }
    QString RunText() { return Control<QPushButton>(main_, plat::kIdOk)->text(); }
    QString Note() { return Control<QLabel>(page_, IDC_NOTE)->text(); }
    QSystemTrayIcon* Tray() { return plat::QtTrayIconOf(*ui_, main_, 100); }
    bool SettingsShown() { return plat::QtWidgetOf(page_)->isVisible(); }
    bool LogShown() { return plat::QtWidgetOf(logPage_)->isVisible(); }

    // The user's clicks and keys, through the main window as the desktop delivers them,
    // so a modal box can hold them up and only the focused control gets the keys.
    void ClickAt(QWidget* widget, QPoint at) {
        QTest::mouseClick(Main()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(Main(), at));
    }
    void Click(plat::HWND hwnd, int id) {
        QWidget* button = Control<QPushButton>(hwnd, id);
        ClickAt(button, button->rect().center());
    }
    void ClickItem(int row) {
        QListWidget* list = List();
        ClickAt(list->viewport(), list->visualItemRect(list->item(row)).center());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(Main()->windowHandle(), key, modifiers);
    }
    // Types over what an edit of the settings page holds (ASCII).
    void Type(int id, const std::string& text) {
        QWidget* edit = plat::QtControlOf(page_, id);
        ASSERT_NE(edit, nullptr) << "edit " << id;
        ClickAt(edit, edit->rect().center());
        ASSERT_TRUE(edit->hasFocus()) << "edit " << id;
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Delete);
        for (char c : text)
            QTest::keyClick(Main()->windowHandle(), c);
    }

    bool Logged(std::u16string_view text) {
        const std::lock_guard lock(log_->mutex);
        for (const auto& line : log_->lines) {
            if (line.find(text) != std::u16string::npos)
                return true;
        }
        return false;
    }
    bool WaitLogged(std::u16string_view text, int ms = 10000) {
        return QTest::qWaitFor([&] { return Logged(text); }, ms);
    }
    std::string LogText() {
        const std::lock_guard lock(log_->mutex);
        std::string all;
        for (const auto& line : log_->lines)
            all += Utf8(line);
        return all;
    }
    bool WaitChecks(size_t n) {
        return QTest::qWaitFor([&] { return checks_.size() >= n; }, 15000);
    }
    bool WaitTests(size_t n) {
        return QTest::qWaitFor([&] { return tests_.size() >= n; }, 15000);
    }

    int argc_ = 1;
    char name_[13] = "program_test";
    char* argv_[2] = {name_, nullptr};
    fs::path dir_;
    std::unique_ptr<plat::QtUi> ui_;
    std::shared_ptr<LogLines> log_ = std::make_shared<LogLines>();
    bool started_ = false;
    QString startTitle_;
    QString startTip_;
    plat::HWND main_ = nullptr;
    plat::HWND page_ = nullptr;
    plat::HWND logPage_ = nullptr;
    std::vector<bool> checks_;
    std::vector<bool> tests_;
};

// A source nobody answers: every check fails at once, and that is all these tests need.
std::string RefusedSettings() {
    return "[SETTING]\r\nstrIPSource=http://127.0.0.1:" + std::to_string(RefusingPort()) +
           "/ip.asp\r\nstrFmt=[*]\r\n";
}

TEST_F(ProgramTest, PagesFollowTheFocusedItemOfTheList) {
    WriteSettings(RefusedSettings());
    Start();
    QListWidget* list = List();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "设置");
    EXPECT_EQ(list->item(1)->text(), "日志");
    EXPECT_FALSE(list->item(0)->icon().isNull());
    EXPECT_FALSE(list->item(1)->icon().isNull());
    // At start the list has the focus and marks the settings page, which shows.
    EXPECT_TRUE(list->hasFocus());
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->isSelected());
    EXPECT_TRUE(SettingsShown());
    EXPECT_FALSE(LogShown());

    ClickItem(1);
    EXPECT_TRUE(LogShown());
    EXPECT_FALSE(SettingsShown());
    EXPECT_EQ(g_nCurPage, 1);
    Key(Qt::Key_Up);
    EXPECT_TRUE(SettingsShown());
    EXPECT_FALSE(LogShown());
    Key(Qt::Key_Down);
    EXPECT_TRUE(LogShown());
    ClickItem(1);  // the focused item again: nothing changes
    EXPECT_TRUE(LogShown());
    ClickItem(0);
    EXPECT_TRUE(SettingsShown());
    EXPECT_EQ(g_nCurPage, 0);

    // The program's own switches move the list's mark too, so one click brings the
    // settings back: after a test and after the run button.
    Click(page_, IDC_TEST_IP_SOURCE);
    EXPECT_TRUE(LogShown());
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->item(1)->isSelected());
    ASSERT_TRUE(WaitTests(1));
    ClickItem(0);
    EXPECT_TRUE(SettingsShown());
    Click(main_, plat::kIdOk);
    EXPECT_TRUE(LogShown());
    EXPECT_EQ(list->currentRow(), 1);
    ASSERT_TRUE(WaitChecks(1));
    ClickItem(0);
    EXPECT_TRUE(SettingsShown());
    EXPECT_FALSE(LogShown());
    Click(main_, plat::kIdOk);  // stopped: no check outlives the test
}

TEST_F(ProgramTest, EveryControlTakesTheClickAtItsCentre) {
    WriteSettings(RefusedSettings());
    Start();
    // The group boxes, which the templates list last and so lie on top, let the click
    // through to the control they frame, as the system's do.
    for (const plat::DialogTemplate* tmpl : {&kMainDialogTemplate, &SettingPageTemplate()}) {
        const plat::HWND hwnd = tmpl == &kMainDialogTemplate ? main_ : page_;
        for (const plat::ControlTemplate& ctl : tmpl->controls) {
            QWidget* control = plat::QtControlOf(hwnd, ctl.id);
            if (ctl.id < 0 || ctl.kind == plat::ControlKind::Label || !control)
                continue;
            const QPoint centre = control->mapTo(Main(), control->rect().center());
            QWidget* hit = Main()->childAt(centre);
            EXPECT_TRUE(hit == control || control->isAncestorOf(hit))
                << "control " << ctl.id << " is under "
                << (hit ? hit->metaObject()->className() : "nothing");
        }
    }
}

// At the template's metrics the security choices and the address check of the settings
// page show their whole text: none is cut off by the control beside it.
TEST_F(ProgramTest, TheNewChoicesShowTheirWholeText) {
    WriteSettings(RefusedSettings());
    Start();
    for (const plat::ControlTemplate& ctl : SettingPageTemplate().controls) {
        if (ctl.kind != plat::ControlKind::RadioButton && ctl.id != IDC_CHECK_IP)
            continue;
        QWidget* control = plat::QtControlOf(page_, ctl.id);
        ASSERT_NE(control, nullptr) << ctl.id;
        EXPECT_LE(control->sizeHint().width(), control->width())
            << "control " << ctl.id << " " << Utf8(ctl.text);
    }
}

// The security choice is one of three: a click moves it, and so does the loaded value.
TEST_F(ProgramTest, TheSecurityChoiceIsOneOfThree) {
    WriteSettings(RefusedSettings() + "[EMAIL]\r\nPort=465\r\n");  // no key: TLS, by the port
    Start();
    const int radios[] = {IDC_SECURITY_NONE, IDC_SECURITY_STARTTLS, IDC_SECURITY_TLS};
    auto checked = [&] {
        std::vector<int> on;
        for (int id : radios)
            on.push_back(page_->IsDlgButtonChecked(id));
        return on;
    };
    EXPECT_EQ(checked(), (std::vector<int>{0, 0, 1}));
    QWidget* startTls = plat::QtControlOf(page_, IDC_SECURITY_STARTTLS);
    ASSERT_NE(startTls, nullptr);
    ClickAt(startTls, QPoint(6, startTls->height() / 2));
    EXPECT_EQ(checked(), (std::vector<int>{0, 1, 0}));
    g_pMainDlg->SettingPage().values.nSecurity = 0;
    g_pMainDlg->SettingPage().UpdateData(false);
    EXPECT_EQ(checked(), (std::vector<int>{1, 0, 0}));
}

TEST_F(ProgramTest, SaveShowsItsResultForAboutASecond) {
    WriteSettings(RefusedSettings());
    Start();
    EXPECT_EQ(Note(), Q(kSettingNote));

    // A source without "http://" is refused and says why in the log.
    Type(IDC_IP_SOURCE, "127.0.0.1/ip.asp");
    QElapsedTimer clock;
    clock.start();
    Click(page_, IDC_SAVE);
    EXPECT_EQ(Note(), Q(kSettingSaveFailed));
    EXPECT_TRUE(Logged(u"配置保存失败,IP源要包含\"http://\" ."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Note() == Q(kSettingNote); }, 5000));
    EXPECT_GE(clock.elapsed(), 900);

    // Saved: the note says so, the file holds the typed values; a second press within
    // the second starts the second again.
    Type(IDC_IP_SOURCE, "http://127.0.0.1:1/typed.asp");
    Type(IDC_MINUTE, "7");
    Click(page_, IDC_SAVE);
    EXPECT_EQ(Note(), Q(kSettingSaved));
    QTest::qWait(500);
    clock.start();
    Click(page_, IDC_SAVE);
    EXPECT_EQ(Note(), Q(kSettingSaved));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Note() == Q(kSettingNote); }, 5000));
    EXPECT_GE(clock.elapsed(), 900);
    const plat::ProfileFile ini(QString::fromStdString(Ini().string()).toStdU16String());
    EXPECT_EQ(ini.GetProfileIntW(u"SETTING", u"nMinute", -1), 7);
    EXPECT_EQ(Utf8(ini.GetProfileStringW(u"SETTING", u"strIPSource", u"")),
              "http://127.0.0.1:1/typed.asp");
    EXPECT_EQ(theSettings.nMinute, 7);
}

TEST_F(ProgramTest, RefusedNumbersShowAMessageAndSaveNothing) {
    WriteSettings(RefusedSettings() + "nMinute=3\r\n[EMAIL]\r\nPort=25\r\n");
    Start();
    const std::string before = ReadBytes(Ini());
    MessageBoxes boxes;
    struct Case {
        int id;
        const char* typed;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {IDC_MINUTE, "0", "请输入一个介于 1 和 1000000 之间的整数."},
        {IDC_PORT, "65536", "请输入一个介于 1 和 65535 之间的整数."},
        {IDC_MINUTE, "abc", "请输入一个整数."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Type(IDC_MINUTE, "3");
        Type(IDC_PORT, "25");
        Type(c.id, c.typed);
        boxes.shown.clear();
        Click(page_, IDC_SAVE);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(boxes.shown[0].title, "Zembra V" ZEMBRA_VERSION " - by Tavo");
        EXPECT_EQ(boxes.shown[0].button, "确定");
        EXPECT_EQ(boxes.shown[0].owner, Main());
        EXPECT_NE(boxes.shown[0].modality, Qt::NonModal);
        EXPECT_EQ(Note(), Q(kSettingSaveFailed));
        // The refused value's edit has the focus once the window is active again.
        EXPECT_TRUE(QTest::qWaitForWindowActive(Main()));
        EXPECT_EQ(QApplication::focusWidget(), plat::QtControlOf(page_, c.id));
        EXPECT_EQ(ReadBytes(Ini()), before);
        EXPECT_EQ(theSettings.nMinute, 3);
        EXPECT_EQ(theSettings.Port, 25);
        EXPECT_FALSE(Logged(u"配置保存成功."));
    }
    // The edges of the ranges are taken.
    Type(IDC_MINUTE, "1");
    Type(IDC_PORT, "65535");
    boxes.shown.clear();
    Click(page_, IDC_SAVE);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(Note(), Q(kSettingSaved));
    EXPECT_TRUE(Logged(u"配置保存成功."));
    EXPECT_EQ(theSettings.nMinute, 1);
    EXPECT_EQ(theSettings.Port, 65535);
}

TEST_F(ProgramTest, IpSourceTestUsesTheUnsavedSourceAndFormat) {
    NginxServer http;
    ASSERT_TRUE(
        http.Start({{"saved.html", "<p>[1.1.1.1]</p>"}, {"unsaved.html", "<b>9.9.9.9</b>"}}))
        << http.Error();
    const std::string port = std::to_string(http.port());
    WriteSettings("[SETTING]\r\nstrIPSource=http://127.0.0.1:" + port +
                  "/saved.html\r\nstrFmt=[*]\r\n");
    Start();
    const std::string before = ReadBytes(Ini());
    const std::string source = "http://127.0.0.1:" + port + "/unsaved.html";
    Type(IDC_IP_SOURCE, source);
    Type(IDC_IP_FORMAT, "<b>*</b>");
    Click(page_, IDC_TEST_IP_SOURCE);
    EXPECT_TRUE(LogShown());
    EXPECT_TRUE(Logged(u"开始测试IP源..."));
    ASSERT_TRUE(WaitTests(1)) << LogText();
    EXPECT_TRUE(tests_[0]) << LogText();
    const std::u16string typed = QString::fromStdString(source).toStdU16String();
    EXPECT_TRUE(Logged(u"正在连接到IP源: " + typed + u" ...")) << LogText();
    EXPECT_TRUE(Logged(u"读取成功: 9.9.9.9.")) << LogText();
    EXPECT_TRUE(Logged(u"测试结束:成功."));
    EXPECT_NE(http.AccessLog().find("GET /unsaved.html"), std::string::npos) << http.AccessLog();
    EXPECT_EQ(http.AccessLog().find("GET /saved.html"), std::string::npos) << http.AccessLog();
    // The log page shows every line, the worker's too, in the order they were written;
    // nothing was saved.
    std::u16string all;
    {
        const std::lock_guard lock(log_->mutex);
        for (const auto& line : log_->lines)
            all += line;
    }
    EXPECT_EQ(Utf8(logPage_->GetDlgItemTextW(IDC_LOG_EDIT)), Utf8(all));
    EXPECT_TRUE(
        Control<QPlainTextEdit>(logPage_, IDC_LOG_EDIT)->toPlainText().contains("测试结束:成功."));
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_EQ(Utf8(theSettings.strIPSource), "http://127.0.0.1:" + port + "/saved.html");
    EXPECT_EQ(Utf8(theSettings.strFmt), "[*]");
}

TEST_F(ProgramTest, MailTestSendsWithTheUnsavedMailSettings) {
    SmtpServer smtp;
    ASSERT_TRUE(smtp.Start("typed@example.cn", "typed-pass")) << smtp.Error();
    WriteSettings(
        RefusedSettings() +
        "[EMAIL]\r\nstrSmtp=saved.example.cn\r\nPort=25\r\nstrUserName=saved@example.cn\r\n"
        "strRecvName=saved-to@example.cn\r\n");
    Start();
    const std::string before = ReadBytes(Ini());
    Type(IDC_SMTP, "127.0.0.1");
    Type(IDC_PORT, std::to_string(smtp.port()));
    Type(IDC_USER_NAME, "typed@example.cn");
    Type(IDC_PASSWORD, "typed-pass");
    Type(IDC_RECV_NAME, "to@example.cn");
    Type(IDC_SUBJECT, "Typed subject");
    Type(IDC_CONTENT, "Typed body @NEWIP");
    Click(page_, IDC_TEST_MAIL);
    EXPECT_TRUE(LogShown());
    EXPECT_TRUE(Logged(u"开始测试邮件..."));
    ASSERT_TRUE(WaitTests(1)) << LogText();
    EXPECT_TRUE(tests_[0]) << LogText();
    EXPECT_TRUE(Logged(u"连接到SMTP服务器:127.0.0.1..."));
    EXPECT_TRUE(Logged(u"邮件测试结束: 成功."));
    EXPECT_EQ(smtp.Envelope(1),
              "from typed@example.cn\nto to@example.cn\nlogin typed@example.cn\n"
              "subject Typed subject\n");
    EXPECT_NE(smtp.Body(1).find("Typed body 0.0.0.0"), std::string::npos);
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_EQ(Utf8(theSettings.strSmtp), "saved.example.cn");
    EXPECT_EQ(theSettings.Port, 25);
}

TEST_F(ProgramTest, CommandTestRunsTheUnsavedCommand) {
    WriteSettings(RefusedSettings() + "strExec=/bin/false\r\n");
    Start();
    const std::string before = ReadBytes(Ini());
    // The command copies the file it is given, so the run can be seen.
    const fs::path script = dir_ / "copy.sh";
    std::ofstream(script) << "#!/bin/sh\ncp \"$1\" \"$1.tmp\" && mv \"$1.tmp\" \"$1.copy\"\n";
    fs::permissions(script, fs::perms::owner_all);
    Type(IDC_EXEC_COMMAND, script.string());
    Click(page_, IDC_TEST_COMMAND);
    EXPECT_TRUE(LogShown());
    ASSERT_EQ(tests_.size(), 1u);
    EXPECT_TRUE(tests_[0]) << LogText();
    EXPECT_TRUE(Logged(u"测试结束:运行成功.")) << LogText();
    const fs::path copy = dir_ / "TESTIP.TXT.copy";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(copy); }, 10000));
    EXPECT_EQ(ReadBytes(copy), std::string("\xFF\xFE"
                                           "0\0.\0"
                                           "0\0.\0"
                                           "0\0.\0"
                                           "0\0",
                                           16));
    EXPECT_EQ(ReadBytes(Ini()), before);
    EXPECT_EQ(Utf8(theSettings.strExec), "/bin/false");
}

TEST_F(ProgramTest, RunButtonFollowsTheCycle) {
    WriteSettings(RefusedSettings());
    Start();
    EXPECT_EQ(RunText(), "运行");
    EXPECT_TRUE(SettingsShown());
    Click(main_, plat::kIdOk);
    EXPECT_EQ(RunText(), "停止");
    EXPECT_TRUE(LogShown());  // the cycle brings the log to the front
    EXPECT_TRUE(Logged(u"定时器[10分钟]设置成功,开始运行 ... "));
    ASSERT_TRUE(WaitChecks(1)) << LogText();
    EXPECT_FALSE(checks_[0]);
    EXPECT_EQ(RunText(), "停止");  // a failed check keeps the cycle going
    Click(main_, plat::kIdOk);
    EXPECT_EQ(RunText(), "运行");
    EXPECT_TRUE(Logged(u"定时器关闭,停止运行."));
    // The log view empties on its button.
    EXPECT_NE(logPage_->GetTextLength(IDC_LOG_EDIT), 0);
    Click(main_, IDC_CLEAR_LOG);
    EXPECT_EQ(logPage_->GetTextLength(IDC_LOG_EDIT), 0);
    // Saving is refused while the cycle runs.
    Click(main_, plat::kIdOk);
    ClickItem(0);
    Click(page_, IDC_SAVE);
    EXPECT_EQ(Note(), Q(kSettingSaveFailed));
    EXPECT_TRUE(Logged(u"配置保存失败,先停止后再保存配置."));
    ASSERT_TRUE(WaitChecks(2)) << LogText();
}

TEST_F(ProgramTest, TitleAndTrayTipFollowTheAddress) {
    NginxServer http;
    ASSERT_TRUE(http.Start({{"ip.html", "<p>[5.6.7.8]</p>"}})) << http.Error();
    WriteSettings(
        "[SETTING]\r\nbAutoRun=1\r\nstrIPSource=http://127.0.0.1:" + std::to_string(http.port()) +
        "/ip.html\r\nstrFmt=[*]\r\n[IP]\r\nLastIP=10.1.2.3\r\n");
    Start();
    // The address of the last run first; with bAutoRun the check is already under way.
    EXPECT_EQ(startTitle_, "10.1.2.3 - Zembra V" ZEMBRA_VERSION " - by Tavo");
    ASSERT_NE(Tray(), nullptr);
    EXPECT_EQ(startTip_, "10.1.2.3");
    EXPECT_TRUE(LogShown());
    EXPECT_EQ(RunText(), "停止");

    ASSERT_TRUE(WaitChecks(1)) << LogText();
    EXPECT_TRUE(checks_[0]) << LogText();
    EXPECT_EQ(Main()->windowTitle(), "5.6.7.8 - Zembra V" ZEMBRA_VERSION " - by Tavo");
    EXPECT_EQ(Tray()->toolTip(), "5.6.7.8");
    const plat::ProfileFile ini(QString::fromStdString(Ini().string()).toStdU16String());
    EXPECT_EQ(Utf8(ini.GetProfileStringW(u"IP", u"LastIP", u"")), "5.6.7.8");

    // Cleared (after stopping), both go back to no address.
    Click(main_, plat::kIdOk);
    Click(main_, IDC_CLEAR_IP);
    EXPECT_EQ(Main()->windowTitle(), "0.0.0.0 - Zembra V" ZEMBRA_VERSION " - by Tavo");
    EXPECT_EQ(Tray()->toolTip(), "0.0.0.0");
    EXPECT_EQ(Utf8(ini.GetProfileStringW(u"IP", u"LastIP", u"")), "0.0.0.0");
}

// A failed check: the title gets its mark, the tip says when and why, the tray icon turns
// grey with a mark; the next good check brings back all three.
TEST_F(ProgramTest, AFailedCheckShowsInTitleTipAndIconUntilAGoodOne) {
    NginxServer http;
    ASSERT_TRUE(
        http.Start({{"none.html", "<p>no address here</p>"}, {"ip.html", "<p>[5.6.7.8]</p>"}}))
        << http.Error();
    const std::string base = "http://127.0.0.1:" + std::to_string(http.port());
    WriteSettings("[SETTING]\r\nbAutoRun=1\r\nstrIPSource=" + base +
                  "/none.html\r\nstrFmt=[*]\r\n[IP]\r\nLastIP=10.1.2.3\r\n");
    Start();
    ASSERT_NE(Tray(), nullptr);
    auto small = [](const QIcon& icon) {
        return icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    auto file = [](const char* name) {
        return QImage(QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32);
    };
    // The designed icon and the failed one (the first check may already have failed).
    const QImage designed = file(":/icons/128-16.png");
    const QImage failed = file(":/icons/133-16.png");
    ASSERT_FALSE(failed.isNull());
    // Pixel by pixel, each channel within the rounding an icon's pixmap may add on its way;
    // the colour of nearly transparent pixels is not compared.
    auto samePixels = [](const QImage& a, const QImage& b) {
        if (a.size() != b.size())
            return false;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                if (std::abs(qAlpha(p) - qAlpha(q)) > 3)
                    return false;
                if (qAlpha(p) >= 64 &&
                    (std::abs(qRed(p) - qRed(q)) > 3 || std::abs(qGreen(p) - qGreen(q)) > 3 ||
                     std::abs(qBlue(p) - qBlue(q)) > 3))
                    return false;
            }
        }
        return true;
    };
    ASSERT_FALSE(samePixels(designed, failed));

    ASSERT_TRUE(WaitChecks(1)) << LogText();
    EXPECT_FALSE(checks_[0]);
    EXPECT_EQ(Main()->windowTitle(), "10.1.2.3 [检测失败] - Zembra V" ZEMBRA_VERSION " - by Tavo");
    const QString tip = Tray()->toolTip();
    EXPECT_TRUE(tip.startsWith("10.1.2.3\n上次检测失败 (")) << tip.toStdString();
    EXPECT_TRUE(tip.endsWith("): 页面中找不到IP地址")) << tip.toStdString();
    EXPECT_TRUE(samePixels(small(Tray()->icon()), failed));

    Click(main_, plat::kIdOk);
    theSettings.strIPSource = QString::fromStdString(base + "/ip.html").toStdU16String();
    Click(main_, plat::kIdOk);
    ASSERT_TRUE(WaitChecks(2)) << LogText();
    EXPECT_TRUE(checks_[1]) << LogText();
    EXPECT_EQ(Main()->windowTitle(), "5.6.7.8 - Zembra V" ZEMBRA_VERSION " - by Tavo");
    EXPECT_EQ(Tray()->toolTip(), "5.6.7.8");
    EXPECT_TRUE(samePixels(small(Tray()->icon()), designed));
}

TEST_F(ProgramTest, EnterInTheMainWindowRunsAndStops) {
    WriteSettings(RefusedSettings());
    Start();
    QListWidget* list = List();
    ASSERT_TRUE(list->hasFocus());
    Key(Qt::Key_Return);
    EXPECT_EQ(RunText(), "停止");
    ASSERT_TRUE(WaitChecks(1)) << LogText();
    list->setFocus();
    Key(Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter
    EXPECT_EQ(RunText(), "运行");
    EXPECT_TRUE(ui_->IsWindow(main_));
}

TEST_F(ProgramTest, EscInTheMainWindowEndsTheProgram) {
    WriteSettings(RefusedSettings());
    Start();
    ASSERT_NE(Tray(), nullptr);
    ASSERT_TRUE(List()->hasFocus());
    QTimer::singleShot(0, [this] { Key(Qt::Key_Escape); });
    EXPECT_EQ(ui_->Run(), 0);
    EXPECT_FALSE(ui_->IsWindow(main_));
    EXPECT_EQ(plat::QtTrayIconOf(*ui_, main_, 100), nullptr);
    EXPECT_EQ(theApp.ExitInstance(), 0);
    started_ = false;
}

TEST_F(ProgramTest, EnterAndEscInsideTheSettingsPageDoNothing) {
    WriteSettings(RefusedSettings());
    Start();
    for (int id : {static_cast<int>(IDC_IP_SOURCE), static_cast<int>(IDC_AUTO_RUN),
                   static_cast<int>(IDC_PASSWORD)}) {
        QWidget* control = plat::QtControlOf(page_, id);
        ASSERT_NE(control, nullptr);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        Key(Qt::Key_Return);
        Key(Qt::Key_Escape);
    }
    // The log page's view neither.
    ClickItem(1);
    ASSERT_TRUE(LogShown());
    QWidget* view = plat::QtControlOf(logPage_, IDC_LOG_EDIT);
    ASSERT_NE(view, nullptr);
    ClickAt(view, view->rect().center());
    ASSERT_TRUE(view->hasFocus());
    Key(Qt::Key_Return);
    Key(Qt::Key_Escape);
    ClickItem(0);
    // Had a key reached the main window, its quit (or the cycle) would come first.
    ui_->PostQuitMessage(7);
    EXPECT_EQ(ui_->Run(), 7);
    EXPECT_TRUE(ui_->IsWindow(main_));
    EXPECT_TRUE(Main()->isVisible());
    EXPECT_TRUE(SettingsShown());
    EXPECT_EQ(RunText(), "运行");
    EXPECT_EQ(Note(), Q(kSettingNote));
    EXPECT_FALSE(Logged(u"定时器"));
}

TEST_F(ProgramTest, HideStartsWithOnlyTheTrayIconOrMinimisedWithoutATray) {
    WriteSettings(RefusedSettings());
    Start(u"HiDe");
    ASSERT_EQ(QSystemTrayIcon::isSystemTrayAvailable(), TrayExpected());
    if (TrayExpected()) {
        EXPECT_FALSE(Main()->isVisible());
    } else {
        EXPECT_TRUE(Main()->isVisible());
        EXPECT_TRUE(Main()->isMinimized());
    }
    EXPECT_EQ(Main()->windowTitle(), "0.0.0.0 - Zembra V" ZEMBRA_VERSION " - by Tavo");
    QSystemTrayIcon* icon = Tray();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->toolTip(), "0.0.0.0");
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_EQ(RunText(), "运行");  // hide does not start the cycle
    TrayClick(icon, QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Main()->isVisible());
    EXPECT_FALSE(Main()->isMinimized());
}

TEST_F(ProgramTest, CloseBoxHidesIntoTheTrayOrMinimisesWithoutOne) {
    WriteSettings(RefusedSettings());
    Start();
    ASSERT_EQ(QSystemTrayIcon::isSystemTrayAvailable(), TrayExpected());
    ASSERT_TRUE(Main()->isVisible());
    EXPECT_FALSE(Main()->close());
    EXPECT_EQ(Main()->isVisible(), !TrayExpected());
    EXPECT_TRUE(Main()->isMinimized());  // and hidden besides, where a tray takes it
    EXPECT_TRUE(ui_->IsWindow(main_));
    QSystemTrayIcon* icon = Tray();
    ASSERT_NE(icon, nullptr);
    TrayClick(icon, QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Main()->isVisible());
    EXPECT_FALSE(Main()->isMinimized());
    // The program goes on.
    ui_->PostQuitMessage(5);
    EXPECT_EQ(ui_->Run(), 5);
}

TEST_F(ProgramTest, ATrayThatComesLaterTakesTheClosedWindowAgain) {
    if (TrayMode() != "later")
        GTEST_SKIP() << "runs on a virtual display without a tray (program_late_tray_test)";
    WriteSettings(RefusedSettings());
    Start();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Main()->close();
    EXPECT_TRUE(Main()->isVisible());
    EXPECT_TRUE(Main()->isMinimized());
    TrayClick(Tray(), QSystemTrayIcon::Trigger);

    support::ChildSpec trayer;
    trayer.argv = {TRAYER,  "--edge",        "bottom", "--align",      "right", "--widthtype",
                   "pixel", "--width",       "96",     "--heighttype", "pixel", "--height",
                   "32",    "--SetDockType", "true"};
    pid_t tray = support::StartChild(trayer);
    ASSERT_GT(tray, 0);
    EXPECT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    // The icon goes into the new tray, and the close box hides into it again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Tray()->geometry().isEmpty(); }, 10000));
    Main()->close();
    EXPECT_FALSE(Main()->isVisible());
    TrayClick(Tray(), QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Main()->isVisible());
    support::StopChild(tray);
}

// The tray menu as the user sees it, the item with the given text chosen in it.
QStringList ChooseInTrayMenu(QSystemTrayIcon* icon, const QString& text) {
    QStringList texts;
    WhenShown chooser([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                      [&](QWidget* w) {
                          auto* menu = static_cast<QMenu*>(w);
                          QAction* pick = nullptr;
                          for (QAction* action : menu->actions()) {
                              texts << (action->isSeparator() ? "-" : action->text());
                              if (action->text() == text)
                                  pick = action;
                          }
                          if (pick) {
                              menu->setActiveAction(pick);
                              QTest::keyClick(menu, Qt::Key_Return);
                          } else {
                              menu->close();
                          }
                      });
    TrayClick(icon, QSystemTrayIcon::Context);
    EXPECT_TRUE(chooser.Done());
    return texts;
}

TEST_F(ProgramTest, TrayMenuShowsRunsStopsOpensTheAboutBoxAndExits) {
    WriteSettings(RefusedSettings());
    Start(u"hide");
    QSystemTrayIcon* icon = Tray();
    ASSERT_NE(icon, nullptr);
    const QStringList stopped{"显示主窗口", "运行", "关于 Zembra...", "-", "退出"};
    EXPECT_EQ(ChooseInTrayMenu(icon, "显示主窗口"), stopped);
    EXPECT_TRUE(Main()->isVisible());
    EXPECT_FALSE(Main()->isMinimized());

    EXPECT_EQ(ChooseInTrayMenu(icon, "运行").value(1), "运行");
    EXPECT_EQ(RunText(), "停止");
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_EQ(ChooseInTrayMenu(icon, "停止").value(1), "停止");
    EXPECT_EQ(RunText(), "运行");

    WhenShown about([] { return ShownWindowTitled("关于 Zembra"); },
                    [](QWidget* box) { box->close(); });
    ChooseInTrayMenu(icon, "关于 Zembra...");
    EXPECT_TRUE(about.Done());

    ChooseInTrayMenu(icon, "退出");
    EXPECT_FALSE(ui_->IsWindow(main_));
    EXPECT_EQ(Tray(), nullptr);
    EXPECT_EQ(ui_->Run(), 0);
}

TEST_F(ProgramTest, MinimisedItStaysOnTheTaskbarUntilTheTrayRestoresIt) {
    WriteSettings(RefusedSettings());
    Start();
    Main()->setWindowState(Qt::WindowMinimized);  // what the minimise box asks for
    EXPECT_TRUE(Main()->isVisible());
    EXPECT_TRUE(Main()->isMinimized());
    TrayClick(Tray(), QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Main()->isVisible());
    EXPECT_FALSE(Main()->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(Main()));
}

TEST_F(ProgramTest, LogViewKeepsWithinItsLimitAndKeepsTheNewestLines) {
    WriteSettings(RefusedSettings());
    Start();
    for (int i = 0; i < 1500; ++i) {
        theLogger.begin(3) << u"line " << (10000 + i) << u" of a long run\r\n";
        theLogger.end();
    }
    const std::u16string text = logPage_->GetDlgItemTextW(IDC_LOG_EDIT);
    EXPECT_LT(logPage_->GetTextLength(IDC_LOG_EDIT), 30000);
    EXPECT_GT(logPage_->GetTextLength(IDC_LOG_EDIT), 10000);
    const std::string shown = Utf8(text);
    EXPECT_TRUE(shown.ends_with(" - line 11499 of a long run\r\n"))
        << shown.substr(shown.size() - 80);
    // Whole lines were dropped from the top, oldest first.
    const size_t first = shown.find(" - line ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(first, 19u);  // right after the first line's time stamp
    EXPECT_EQ(shown.find("\r\n"), first + 27);
    const int oldest = std::atoi(shown.c_str() + first + 8);
    const size_t lines = static_cast<size_t>(std::count(shown.begin(), shown.end(), '\n'));
    EXPECT_EQ(static_cast<size_t>(11499 - oldest + 1), lines);
}

TEST_F(ProgramTest, AboutItemOpensTheAboutBoxModally) {
    // The cycle runs, so a worker reports while the box is up.
    WriteSettings(RefusedSettings() + "bAutoRun=1\r\n");
    Start();
    QString item;
    WhenShown menu([] { return QApplication::activePopupWidget(); },
                   [&](QWidget* w) {
                       auto* popup = qobject_cast<QMenu*>(w);
                       ASSERT_NE(popup, nullptr);
                       ASSERT_FALSE(popup->actions().isEmpty());
                       item = popup->actions().back()->text();
                       popup->actions().back()->trigger();
                       popup->close();
                   });
    QString title;
    QStringList texts;
    QWidget* owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool reported = false;
    WhenShown about([] { return ShownWindowTitled("关于 Zembra"); },
                    [&](QWidget* box) {
                        title = box->windowTitle();
                        owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
                        modality = box->windowModality();
                        for (QLabel* label : box->findChildren<QLabel*>())
                            texts << label->text();
                        reported = WaitChecks(1);
                        // The main window takes no key and no click meanwhile.
                        Key(Qt::Key_Escape);
                        Key(Qt::Key_Return);
                        Click(main_, plat::kIdCancel);
                        for (QPushButton* button : box->findChildren<QPushButton*>()) {
                            if (button->text() == "确定")
                                QTest::mouseClick(button, Qt::LeftButton);
                        }
                    });
    // A right click on the window's background: its menu, then the box, each running a
    // loop of its own.
    QTest::mouseClick(Main()->windowHandle(), Qt::RightButton, {}, QPoint(4, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return about.Done(); }, 5000));
    EXPECT_TRUE(menu.Done());
    EXPECT_EQ(item, Q(kAboutItemText));
    EXPECT_EQ(title, "关于 Zembra");
    EXPECT_EQ(owner, Main());
    EXPECT_NE(modality, Qt::NonModal);
    EXPECT_TRUE(texts.join("|").contains("Zembra V" ZEMBRA_VERSION " - "))
        << texts.join("|").toStdString();
    EXPECT_TRUE(reported) << LogText();
    // The box is gone with its button; the program goes on as it was.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(Main()));
    EXPECT_EQ(RunText(), "停止");
    ui_->PostQuitMessage(9);
    EXPECT_EQ(ui_->Run(), 9);
    EXPECT_TRUE(ui_->IsWindow(main_));
}

}  // namespace
