// Opens the test templates on a real X display (Xvfb) and writes what they look like to
// PNG files: the settings page, the log page, the tray with its balloon, the About box
// and a message box. Run by screenshot.sh; the pictures are for a person to look at, the
// program only checks that each one shows something.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "platform/qt/qt_ui.h"
#include "platform/qt/qt_widgets.h"
#include "test_templates.h"

namespace {

using namespace plat;

// main puts this number in nid.uCallbackMessage and Quiet::WindowProc compares against it, so both
// ends of the tray click depend on this one constant.
constexpr unsigned kWmTray = kWmUser + 5;
QString g_dir;
// Steps add to this count instead of stopping, so one bad picture does not cost the later ones.
// Any value above zero turns into exit code 1.
int g_failures = 0;

// Answers 0 to every message and reacts to just two: the OK command and a click on the tray icon.
// The windows get a pointer to it, so a handler has to outlive the use of its window.
class Quiet : public MessageHandler {
  public:
    LRESULT WindowProc(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) override {
        // onOk is set for the About box alone. Testing it first matters because calling an empty
        // std::function throws.
        if (msg == kWmCommand && LoWord(wParam) == kIdOk && onOk)
            onOk(hwnd);
        // What the program does on a click's release on its tray icon.
        if (msg == kWmTray && (lParam == kWmLButtonUp || lParam == kWmRButtonUp)) {
            hwnd->ShowWindow(kSwShow);
            hwnd->ShowWindow(kSwRestore);
            // Counted as well as shown, so that ClickTray can tell one click reported once from
            // one reported twice.
            ++trayClicks;
        }
        return 0;
    }
    std::function<void(HWND)> onOk;
    int trayClicks = 0;
};

// Clicks the tray icon the way a user does, through the X server, and checks that the
// hidden window comes back.
void ClickTray(QtUi& ui, HWND main, Quiet& handler) {
    // 100 has to equal the uID that main gave the icon. With no icon the point stays at 0,0, and
    // the checks on the window below decide the result.
    QSystemTrayIcon* icon = QtTrayIconOf(ui, main, 100);
    const QPoint at = icon ? icon->geometry().center() : QPoint();
    // The window must be seen hidden before the click; otherwise the later wait for a visible
    // window would succeed at once and prove nothing.
    main->ShowWindow(kSwHide);
    if (!QTest::qWaitFor([&] { return !main->IsWindowVisible(); }, 3000))
        ++g_failures;
    // Blocks until xdotool ends, and its result is not looked at: a click that never arrived shows
    // up in the next wait, which also runs the event loop that delivers the tray message.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    const bool shown = QTest::qWaitFor([&] { return main->IsWindowVisible(); }, 3000);
    std::printf("tray click at %d,%d: %d message(s), window %s\n", at.x(), at.y(),
                handler.trayClicks, shown ? "shown" : "NOT shown");
    if (!shown || handler.trayClicks != 1)
        ++g_failures;
}

// Writes the picture into g_dir and counts a failure if it cannot be saved or looks blank. Blank
// is judged by colours: a plain area yields one, an empty image none, and fewer than 8 fails.
void Save(const QPixmap& shot, const char* name) {
    const QImage image = shot.toImage();
    std::set<QRgb> colours;
    // Every third pixel in both directions is enough for the colour count and reads about a ninth
    // of the picture: 300x300 needs 10000 samples.
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    const QString path = QDir(g_dir).filePath(QString::fromLatin1(name));
    const bool saved = image.save(path);
    if (!saved || colours.size() < 8)
        ++g_failures;
    std::printf("%s %s (%dx%d, %zu colours)\n", saved ? "wrote" : "FAILED", qPrintable(path),
                image.width(), image.height(), colours.size());
}

QPixmap GrabWindow(QWidget* widget) {
    // Taken from the screen, not rendered from the widget, so the picture includes the window
    // manager's frame and whatever lies on top of the window.
    const QRect frame = widget->frameGeometry();
    return widget->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

// The picture once it has been drawn: two grabs in a row alike. A picture that does not
// settle within five seconds counts as a failure.
QPixmap Settled(const std::function<QPixmap()>& grab) {
    QDeadlineTimer deadline(5000);
    QImage last = grab().toImage();
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        const QImage now = grab().toImage();
        if (now == last)
            return QPixmap::fromImage(now);
        // Each grab is compared with the one just before it, not with the first. For grabs A, B, B
        // the third ends the wait, so late drawing is allowed as long as it stops.
        last = now;
    }
    ++g_failures;
    return QPixmap::fromImage(last);
}

QPixmap Settled(QWidget* widget) {
    return Settled([widget] { return GrabWindow(widget); });
}

// Runs act on the modal box as soon as it is up and exposed, looking again every 50 ms;
// a box that does not come within five seconds counts as a failure.
void WhenModalUp(std::function<void(QWidget*)> act) {
    // On the heap because this function returns before the timer fires. Call it ahead of the
    // blocking call that opens the box, since act has to run while that call is still waiting.
    auto* timer = new QTimer;
    const QDeadlineTimer deadline(5000);
    QObject::connect(timer, &QTimer::timeout, [timer, deadline, act = std::move(act)] {
        QWidget* box = QApplication::activeModalWidget();
        const bool up = box && box->windowHandle() && box->windowHandle()->isExposed();
        if (!up && !deadline.hasExpired())
            return;
        // Stopped before act runs: act waits inside Settled, which processes events, and a live
        // timer would start act a second time on the same box.
        timer->stop();
        timer->deleteLater();
        if (up)
            act(box);
        else
            ++g_failures;
    });
    timer->start(50);
}

// The ids are those of kPageControls, so the page must be created from kPageTemplate first. 1020
// is the multi-line edit, hence the line break in its text.
void FillPage(HWND page) {
    const std::pair<int, const char16_t*> texts[] = {
        {1000, u"http://ip.example.net/"},
        {1001, u"您的IP地址是：[*]"},
        {1002, u"10"},
        {1003, u"smtp.example.com"},
        {1008, u"25"},
        {1005, u"zembra@example.com"},
        {1006, u"secret"},
        {1009, u"owner@example.com"},
        {1021, u"IP地址变了"},
        {1020, u"新的IP地址是 * ,请查收.\r\n主机: *"},
        {1015, u"/usr/local/bin/update-dns"},
    };
    for (const auto& [id, text] : texts)
        page->SetDlgItemTextW(id, text);
    // 1012, 1018 and 1014 stay unticked, so the picture shows both states of a check box.
    for (const int id : {1013, 1004, 1019})
        page->CheckDlgButton(id, 1);
}

void FillLog(HWND log) {
    const char16_t* lines[] = {
        u"12/22/2026-14:00:00 - 开始运行,每隔10分钟检测一次\r\n",
        u"12/22/2026-14:00:00 - 正在连接 ip.example.net:80 ...\r\n",
        u"12/22/2026-14:00:01 - 得到的IP地址: 203.0.113.7\r\n",
        u"12/22/2026-14:00:01 - 最后一次报告的IP地址: 0.0.0.0, 这一行很长, 用来看看日志框怎样把"
        u"一行太长的文字折到下一行去而不会被截掉.\r\n",
        u"12/22/2026-14:00:02 - 邮件已发送.\r\n",
    };
    for (const char16_t* line : lines) {
        // Appends: an empty selection at the end of the text is replaced by the line. The length
        // is read again each round because the previous line has moved the end.
        const int length = log->GetTextLength(1000);
        log->SetSel(1000, length, length);
        log->ReplaceSel(1000, line);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    QtUi ui(argc, argv);
    // Given the address of a local, so it is set back to null before main returns.
    SetUi(&ui);
    g_dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_dir);

    Quiet mainHandler, pageHandler, logHandler, aboutHandler;
    const HWND main = ui.CreateDialogWindow(guitest::kMainTemplate, &mainHandler, nullptr);
    main->InsertListItem(1009, 0, u"设置", 131);
    main->InsertListItem(1009, 1, u"日志", 132);
    main->SetIcon(128);
    main->SetWindowTextW(u"203.0.113.7 IP - by Tavo");
    main->AppendSystemMenuItem(0x10, u"关于 Zembra (&A)...");
    const HWND page = ui.CreateDialogWindow(guitest::kPageTemplate, &pageHandler, main);
    const HWND log = ui.CreateDialogWindow(guitest::kLogTemplate, &logHandler, main);
    // Both pages share one position, so just one of them may be visible at a time; the log picture
    // hides the settings page first.
    for (const HWND p : {page, log})
        p->MoveTo(100, 10);
    FillPage(page);
    FillLog(log);
    page->ShowWindow(kSwShow);
    QWidget* window = QtWidgetOf(main);
    window->move(40, 40);
    main->ShowWindow(kSwShowNormal);
    // Before the window is up, two grabs of the bare screen could match and Settled would accept
    // them.
    if (!QTest::qWaitForWindowExposed(window))
        ++g_failures;
    Save(Settled(window), "settings.png");

    page->ShowWindow(kSwHide);
    log->ShowWindow(kSwShow);
    Save(Settled(window), "log.png");

    // The same structure serves to add, modify and delete the icon; hWnd and uID stay unchanged so
    // that all three calls mean the same one.
    NotifyIconData nid;
    nid.hWnd = main;
    nid.uID = 100;
    nid.uFlags = kNifMessage | kNifIcon | kNifTip;
    nid.uCallbackMessage = kWmTray;
    nid.iconId = 128;
    nid.szTip = u"203.0.113.7";
    ui.NotifyIcon(kNimAdd, nid);
    // A desktop without a tray is not a failure; it is printed and the click test is skipped.
    const bool tray =
        QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 3000);
    nid.uFlags |= kNifInfo;
    nid.szInfo = u"203.0.113.7";
    nid.szInfoTitle = u"Zembra V1.26 - by Tavo";
    nid.uTimeout = 500;
    nid.dwInfoFlags = kNiifInfo;
    ui.NotifyIcon(kNimModify, nid);
    std::printf("tray %s\n", tray ? "available" : "not available");
    // The whole screen is taken because the tray and its balloon lie outside the main window.
    Save(Settled([window] { return window->screen()->grabWindow(0); }), "screen-with-tray.png");
    if (tray)
        ClickTray(ui, main, mainHandler);

    // Return is sent to the box to trigger its default button; the resulting OK command reaches
    // onOk, which ends the dialog and lets DoModal return.
    aboutHandler.onOk = [&ui](HWND box) { ui.EndDialog(box, kIdOk); };
    WhenModalUp([](QWidget* box) {
        Save(Settled(box), "about.png");
        QTest::keyClick(box, Qt::Key_Return);
    });
    ui.DoModal(guitest::kAboutTemplate, &aboutHandler, main);

    WhenModalUp([](QWidget* box) {
        Save(Settled(box), "message.png");
        // This box has no Quiet handler to end it, so it is accepted directly.
        if (auto* message = qobject_cast<QMessageBox*>(box))
            message->accept();
        else
            ++g_failures;
    });
    ui.MessageBoxW(main, u"请输入一个介于 1 和 65535 之间的整数.");

    ui.NotifyIcon(kNimDelete, nid);
    SetUi(nullptr);
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
}
