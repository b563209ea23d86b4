// The balloon on the desktop's notification service: a private session bus
// (dbus-daemon) with a notification server of the test's own on it, which records what
// it receives. The backend sends title, text and the program's icon there, replacing its
// previous notice; without the service, or when the service turns it down, the balloon
// goes to the tray. The real program sends the change of address there only with bPop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_texts.h"
#include "nginx_server.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/qt_widgets.h"
#include "program_files.h"
#include "settings/app_settings.h"
#include "support/child_process.h"
#include "test_templates.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Serve, StopServing and the wait conditions all use this one name, so what is registered and what
// is waited for can't drift apart.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// One notice as the server received it.
struct Notice {
    QString appName;
    unsigned replacesId = 0;
    QString summary;
    QString body;
    int timeout = 0;
    // The three image values stay 0 when a notice carries no image-data hint, so a test that
    // expects 64 by 64 also proves that a picture was sent.
    int imageWidth = 0;
    int imageHeight = 0;
    qsizetype imageBytes = 0;
    QString desktopEntry;
};

// Stands in for the desktop's service. Registered at kPath, it gets the calls sent to that path in
// handleMessage, answers each one itself and keeps the accepted ones in received for the tests to
// read.
class NotificationServer final : public QDBusVirtualObject {
  public:
    bool refuse = false;
    std::vector<Notice> received;

    // Describes Notify alone, with its eight inputs and the returned id. handleMessage does not
    // consult this text; it checks the name and the argument count itself.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"u\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "</interface>");
    }

    // Returns true on every path, which tells Qt that the message has been dealt with, so each
    // path must send its own reply or error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("Notify") || message.arguments().size() != 8) {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "unknown"));
            return true;
        }
        // Checked before anything is recorded: a refused notice leaves received empty, and the
        // caller gets an error instead of an id.
        if (refuse) {
            connection.send(message.createErrorReply(QDBusError::Failed, "no notices now"));
            return true;
        }
        const QList<QVariant> args = message.arguments();
        Notice notice;
        notice.appName = args[0].toString();
        notice.replacesId = args[1].toUInt();
        notice.summary = args[3].toString();
        notice.body = args[4].toString();
        notice.timeout = args[7].toInt();
        // A map inside a message arrives still packed as a QDBusArgument, so it has to be unpacked
        // by qdbus_cast before its hints can be looked up by name.
        const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
        notice.desktopEntry = hints.value(QStringLiteral("desktop-entry")).toString();
        const QVariant image = hints.value(QStringLiteral("image-data"));
        if (image.canConvert<QDBusArgument>()) {
            // The const matters: QDBusArgument has const overloads for reading and non-const ones
            // for writing, and beginStructure must be the reading one here. The fields then have
            // to be taken in the order in which they were sent.
            const QDBusArgument in = image.value<QDBusArgument>();
            int stride = 0, bits = 0, channels = 0;
            bool alpha = false;
            QByteArray pixels;
            in.beginStructure();
            in >> notice.imageWidth >> notice.imageHeight >> stride >> alpha >> bits >> channels >>
                pixels;
            in.endStructure();
            notice.imageBytes = pixels.size();
            // The stride is bytes per row, padding included. A picture 64 high with a stride of
            // 256 must bring 256 * 64 = 16384 bytes.
            EXPECT_EQ(pixels.size(), static_cast<qsizetype>(stride) * notice.imageHeight);
            EXPECT_EQ(channels, 4);
            EXPECT_TRUE(alpha);
        }
        received.push_back(notice);
        // The id is taken after the push, so the first notice gets 1 + 40 = 41 and the second 42.
        // Starting above 0 keeps a real id apart from the 0 of a notice that replaces nothing.
        connection.send(
            message.createReply(QVariant::fromValue(static_cast<unsigned>(received.size() + 40))));
        return true;
    }
};

// dbus-daemon with an address of its own, for the whole test process: Qt keeps its
// session bus connection for the life of the process.
class PrivateBus : public ::testing::Environment {
  public:
    void SetUp() override {
        // A writable array, because mkdtemp puts the name it chose in place of the X's.
        char pattern[] = "/tmp/zembra-bus-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        // A session bus that starts no services of this machine's on demand: only the
        // test's own server is there.
        std::ofstream(dir_ / "bus.conf")
            << "<busconfig><type>session</type><listen>unix:path=" << (dir_ / "bus").string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>\n";
        support::ChildSpec spec;
        spec.argv = {DBUS_DAEMON, "--config-file=" + (dir_ / "bus.conf").string(), "--nofork",
                     "--print-address"};
        spec.outFd = out[1];
        pid_ = support::StartChild(spec);
        // With the parent's copy of the write end closed, a daemon that dies without printing
        // gives end of file on the pipe instead of holding the reader until its timeout.
        close(out[1]);
        ASSERT_GT(pid_, 0);
        std::string line = support::ReadFirstLine(out[0], std::chrono::seconds(20));
        close(out[0]);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. It also shows that line is not empty, which pop_back needs.
        ASSERT_EQ(line.rfind("unix:", 0), 0u) << "dbus-daemon said: " << line;
        line.pop_back();
        address = line;
        // Has to happen before anything first asks for QDBusConnection::sessionBus(), since a
        // later change would not move that connection. The 1 replaces an address inherited from
        // the desktop session.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    void TearDown() override {
        support::StopChild(pid_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string address;

  private:
    fs::path dir_;
    pid_t pid_ = -1;
};

// Lets the fixture read the private bus address; googletest owns the object once main has
// registered it.
PrivateBus* g_bus = nullptr;

class NotifyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(g_bus->address.empty()) << "no private session bus";
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ui_ = std::make_unique<plat::QtUi>(argc_, argv_);
        plat::SetUi(ui_.get());
        // A named connection of its own, apart from sessionBus(), so the test's server and the
        // program's side are two separate clients of the daemon although they share a process.
        serverBus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
            QString::fromStdString(g_bus->address), QStringLiteral("notification-server")));
        ASSERT_TRUE(serverBus_->isConnected());
    }
    void TearDown() override {
        StopServing();
        // This handle goes first because disconnectFromBus closes the connection only when no
        // QDBusConnection object refers to it any more. The next test opens a new one under the
        // same name.
        serverBus_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
        plat::SetUi(nullptr);
        ui_.reset();
    }
    // The object is registered before the name, so whoever sees the service finds something
    // answering at its path. The wait ends once the session connection sees the name too.
    void Serve() {
        ASSERT_TRUE(serverBus_->registerVirtualObject(kPath, &server_));
        ASSERT_TRUE(serverBus_->registerService(kService));
        ASSERT_TRUE(QTest::qWaitFor([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(kService).value();
        }));
    }
    // Waits until the name is really gone, because a later test may count on starting without the
    // service. It also takes server_ off the bus before the fixture destroys it.
    void StopServing() {
        serverBus_->unregisterService(kService);
        serverBus_->unregisterObject(kPath);
        EXPECT_TRUE(QTest::qWaitFor([] {
            return !QDBusConnection::sessionBus()
                        .interface()
                        ->isServiceRegistered(kService)
                        .value();
        }));
    }
    // A window with a tray icon, and a balloon on it.
    plat::NotifyIconData TrayIcon() {
        window_ = ui_->CreateDialogWindow(guitest::kMainTemplate, &handler_, nullptr);
        // The checks in this function are EXPECTs, since an ASSERT returns without a value and
        // can't be used in a function that returns one.
        EXPECT_NE(window_, nullptr);
        plat::NotifyIconData nid;
        nid.hWnd = window_;
        nid.uID = 100;
        nid.uFlags = plat::kNifIcon | plat::kNifTip;
        nid.iconId = 128;
        nid.szTip = u"tip";
        EXPECT_TRUE(ui_->NotifyIcon(plat::kNimAdd, nid));
        return nid;
    }
    void Balloon(plat::NotifyIconData& nid, const char16_t* text) {
        // Replaces the icon and tip flags set by TrayIcon, so this change concerns the balloon
        // alone; hWnd and uID still name the same icon.
        nid.uFlags = plat::kNifInfo;
        nid.szInfo = text;
        nid.szInfoTitle = u"标题 Zembra";
        // Deliberately not what the service is told: the first test expects a timeout of 10000 for
        // this 500.
        nid.uTimeout = 500;
        ASSERT_TRUE(ui_->NotifyIcon(plat::kNimModify, nid));
    }

    class Handler : public plat::MessageHandler {
      public:
        plat::LRESULT WindowProc(plat::HWND, unsigned, plat::WPARAM, plat::LPARAM) override {
            return 0;
        }
    };

    // These three come before ui_, so they are destroyed after it and the argument pointers given
    // to QtUi stay valid for its whole life.
    int argc_ = 1;
    char name_[12] = "notify_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<plat::QtUi> ui_;
    std::unique_ptr<QDBusConnection> serverBus_;
    NotificationServer server_;
    Handler handler_;
    plat::HWND window_ = nullptr;
};

TEST_F(NotifyTest, BalloonGoesToTheServiceWithTitleTextAndIcon) {
    Serve();
    ui_->SetAppName(u"Zembra V9 - by Tavo");
    plat::NotifyIconData nid = TrayIcon();
    Balloon(nid, u"203.0.113.9");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.received.size() == 1; }));
    const Notice& first = server_.received[0];
    EXPECT_EQ(first.appName, "Zembra V9 - by Tavo");
    EXPECT_EQ(first.summary, "标题 Zembra");
    EXPECT_EQ(first.body, "203.0.113.9");
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.timeout, 10000) << "the balloon's time, as the shell keeps it";
    EXPECT_EQ(first.imageWidth, 64);
    EXPECT_EQ(first.imageHeight, 64);
    EXPECT_EQ(first.desktopEntry, "zembra");
    // The next one takes the place of the first (once its answer is in); text that looks
    // like markup stays text.
    QTest::qWait(300);
    Balloon(nid, u"<b>1.2.3.4</b>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.received.size() == 2; }));
    EXPECT_EQ(server_.received[1].replacesId, 41u);
    EXPECT_EQ(server_.received[1].body, "&lt;b&gt;1.2.3.4&lt;/b&gt;");
    // Time for a mistaken fallback to reach the tray before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(plat::QtTrayBalloonCount(*ui_), 0);
    window_->DestroyWindow();
}

// The count adds up over the test: 1 for the missing service, then 2 after the refusal. The first
// is read at once, while the second needs a wait because the error reply comes back through the
// event loop.
TEST_F(NotifyTest, WithoutTheServiceOrTurnedDownTheBalloonGoesToTheTray) {
    plat::NotifyIconData nid = TrayIcon();
    Balloon(nid, u"198.51.100.1");
    EXPECT_EQ(plat::QtTrayBalloonCount(*ui_), 1);
    Serve();
    server_.refuse = true;
    Balloon(nid, u"198.51.100.2");
    EXPECT_TRUE(QTest::qWaitFor([&] { return plat::QtTrayBalloonCount(*ui_) == 2; }));
    EXPECT_TRUE(server_.received.empty());
    window_->DestroyWindow();
}

// The real program, with a check that finds a new address at a real HTTP server.
TEST_F(NotifyTest, TheProgramShowsTheNewAddressThereOnlyWithBalloonsOn) {
    Serve();
    NginxServer http;
    ASSERT_TRUE(http.Start({{"ip.html", "<p>[192.0.2.77]</p>"}})) << http.Error();
    char pattern[] = "/tmp/zembra-notify-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path dir = pattern;
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    SetProgramFolder(QString::fromStdString(dir.string()).toStdU16String());
    for (const bool pop : {false, true}) {
        SCOPED_TRACE(pop ? "bPop=1" : "bPop=0");
        // Both passes share one server, so the notices of the earlier one must not count in the
        // later.
        server_.received.clear();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before InitInstance runs. The bool is written as 0 or 1.
        std::ofstream(dir / "settings.ini", std::ios::binary)
            << "[SETTING]\r\nbPop=" << pop << "\r\nstrIPSource=http://127.0.0.1:" << http.port()
            << "/ip.html\r\nstrFmt=[*]\r\n[IP]\r\nLastIP=10.0.0.1\r\n";
        // The program is started twice in one process, so its global state is put back by hand
        // before each start.
        theSettings = AppSettings{};
        g_nCurPage = 0;
        theApp.m_lpCmdLine = u"";
        ASSERT_TRUE(theApp.InitInstance());
        int checks = 0;
        g_pMainDlg->onCheckDone = [&](bool) { ++checks; };
        g_pMainDlg->Engine().StartQuery();
        ASSERT_TRUE(QTest::qWaitFor([&] { return checks == 1; }, 15000));
        // The check may be done before its notice arrives. With bPop=0 the pause also gives an
        // unwanted notice time to show up, without which the empty list would prove little.
        QTest::qWait(200);
        if (pop) {
            ASSERT_EQ(server_.received.size(), 1u);
            EXPECT_EQ(server_.received[0].summary, "IP地址已改变");
            // The new address is the part of the served page between the brackets of strFmt, and
            // the old one is LastIP from the settings file.
            EXPECT_EQ(server_.received[0].body, "新IP: 192.0.2.77\n原IP: 10.0.0.1");
        } else {
            EXPECT_TRUE(server_.received.empty());
        }
        EXPECT_EQ(plat::QtTrayBalloonCount(*ui_), 0);
        g_pMainDlg->OnExit();
        theApp.ExitInstance();
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Not deleted here: googletest takes ownership on registration. It runs the environment's
    // SetUp before the first test, so the bus address is set by the time a fixture needs it.
    g_bus = new PrivateBus;
    ::testing::AddGlobalTestEnvironment(g_bus);
    return RUN_ALL_TESTS();
}
