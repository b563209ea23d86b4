#include "platform/qt/qt_ui.h"

#include <QAbstractButton>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThreadPool>
#include <QTranslator>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "application.h"
#include "dispatcher.h"
#include "focus_style.h"
#include "platform/qt/qt_widgets.h"
#include "qt_core.h"
#include "qt_window.h"
#include "tray.h"

namespace plat {

using qtui::QtWindow;

namespace {

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// A worker's blocking send: the worker waits here until the UI thread has answered.
class SendState {
  public:
    void Finish(LRESULT result) {
        {
            const std::lock_guard lock(mutex_);
            if (done_)
                return;
            result_ = result;
            done_ = true;
        }
        cv_.notify_all();
    }
    LRESULT Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return done_; });
        return result_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    LRESULT result_ = 0;
};

// Opens a window built from its template: registered, then kWmInitDialog. Null when the
// parent is gone or the handler destroyed the window while initialising it.
QtWindow* OpenWindow(QtUi::Core& core, const DialogTemplate& tmpl, MessageHandler* handler,
                     HWND parent, QtUi::Core::Modal* modal) {
    QtWindow* parentWindow = parent ? core.Live(parent) : nullptr;
    if ((parent && !parentWindow) || (tmpl.child && !parentWindow))
        return nullptr;
    auto* window = new QtWindow(core, tmpl, handler, parentWindow);
    core.Register(window);
    if (modal)
        modal->dialog = window;
    const LRESULT focusDefault = window->Deliver(kWmInitDialog, 0, 0);
    if (!core.Live(window))
        return nullptr;
    if (focusDefault)
        window->FocusFirstControl();
    return window;
}

// When a modal box goes, its owner is the active window again, as the system makes it;
// without a window manager (or offscreen) Qt would leave no window active.
void Reactivate(const QPointer<QWidget>& owner) {
    if (owner && owner->isVisible())
        owner->activateWindow();
}

void CenterOver(QWidget* widget, QWidget* owner) {
    QRect area;
    if (owner && owner->isVisible()) {
        area = owner->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    QRect frame = widget->frameGeometry();
    frame.moveCenter(area.center());
    widget->move(frame.topLeft());
}

}  // namespace

QtUi::Core::Core(int& argc, char** argv)
    : app(qtui::MakeApplication(argc, argv)), uiThread(std::this_thread::get_id()) {
    // The program lives on in its tray icon when no window is shown.
    QApplication::setQuitOnLastWindowClosed(false);
    appName = QGuiApplication::applicationDisplayName();
    QApplication::setStyle(new qtui::FocusStyle);
    // Qt fills a tall gradient, a scroll bar's groove, on its global thread pool, a slice
    // per 64 lines, while the filling thread waits: seven threads, each with its stack and
    // heap kept for half a minute, for one scroll bar of the settings page. One does the
    // same fills; the program itself gives the pool no work.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The interface is Chinese, Qt's own texts too (an edit's context menu, for one).
    auto* translator = new QTranslator(app.get());
    if (translator->load(QStringLiteral("qtbase_zh_CN"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
    dispatcher_ = std::make_unique<qtui::Dispatcher>();
    tray = std::make_unique<qtui::TrayIcons>(
        icons, appName, [this](HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
            if (QtWindow* window = Live(hwnd))
                window->Deliver(msg, wParam, lParam);
        });
}

QtUi::Core::~Core() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;  // from now on no send or post is queued
    }
    for (;;) {
        QtWindow* window = nullptr;
        {
            const std::lock_guard lock(mutex_);
            if (live_.empty())
                break;
            window = static_cast<QtWindow*>(const_cast<Window*>(*live_.begin()));
        }
        window->DestroyWindow();
    }
    tray.reset();
    // Deleting the receiver drops what is still queued, which answers blocked senders.
    dispatcher_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
}

QtWindow* QtUi::Core::Live(HWND hwnd) const {
    const std::lock_guard lock(mutex_);
    return hwnd && live_.count(hwnd) ? static_cast<QtWindow*>(hwnd) : nullptr;
}

void QtUi::Core::Register(QtWindow* window) {
    const std::lock_guard lock(mutex_);
    live_.insert(window);
}

void QtUi::Core::Forget(QtWindow* window) {
    {
        const std::lock_guard lock(mutex_);
        live_.erase(window);
    }
    for (Modal* modal : modals) {
        if (modal->dialog == window && modal->loop)
            modal->loop->exit();
    }
}

bool QtUi::Core::Post(HWND hwnd, std::function<void()> run, std::function<void()> drop) {
    const std::lock_guard lock(mutex_);
    if (closed_ || (hwnd && !live_.count(hwnd)))
        return false;
    auto checked = [this, hwnd, run = std::move(run), drop] {
        if (hwnd && !Live(hwnd)) {
            if (drop)
                drop();
            return;
        }
        run();
    };
    QCoreApplication::postEvent(dispatcher_.get(), new qtui::TaskEvent(checked, drop));
    return true;
}

bool QtUi::DisplayAvailable() {
    return EnvSet("QT_QPA_PLATFORM") || EnvSet("WAYLAND_DISPLAY") || EnvSet("DISPLAY");
}

QtUi::QtUi(int& argc, char** argv) : core_(std::make_unique<Core>(argc, argv)) {}

QtUi::~QtUi() = default;

HWND QtUi::CreateDialogWindow(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) {
    return OpenWindow(*core_, tmpl, handler, parent, nullptr);
}

int QtUi::DoModal(const DialogTemplate& tmpl, MessageHandler* handler, HWND parent) {
    Core& core = *core_;
    Core::Modal modal;
    core.modals.push_back(&modal);
    DialogTemplate popup = tmpl;
    popup.child = false;
    QtWindow* window = OpenWindow(core, popup, handler, parent, &modal);
    QPointer<QWidget> owner;
    if (window && !modal.ended) {
        QWidget* widget = window->Widget();
        owner = widget->parentWidget();
        // The owner takes no input meanwhile; other windows, the tray, timers and
        // messages go on.
        widget->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
        CenterOver(widget, owner);
        widget->show();
        widget->raise();
        widget->activateWindow();
        QEventLoop loop;
        modal.loop = &loop;
        if (!modal.ended)
            loop.exec();
        modal.loop = nullptr;
    }
    std::erase(core.modals, &modal);
    if (QtWindow* still = core.Live(modal.dialog))
        still->DestroyWindow();
    Reactivate(owner);
    return modal.ended ? modal.result : -1;
}

void QtUi::EndDialog(HWND dialog, int result) {
    QtWindow* window = core_->Live(dialog);
    if (!window)
        return;
    window->Widget()->hide();
    for (Core::Modal* modal : core_->modals) {
        if (modal->dialog != dialog || modal->ended)
            continue;
        modal->ended = true;
        modal->result = result;
        if (modal->loop)
            modal->loop->exit();
    }
}

LRESULT QtUi::SendMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    Core& core = *core_;
    if (IsUiThread()) {
        // Directly, as the system does: a queued call to our own thread would wait on
        // itself.
        QtWindow* window = core.Live(hwnd);
        return window ? window->Deliver(msg, wParam, lParam) : 0;
    }
    auto state = std::make_shared<SendState>();
    const bool queued = core.Post(
        hwnd,
        [&core, state, hwnd, msg, wParam, lParam] {
            QtWindow* window = core.Live(hwnd);
            state->Finish(window ? window->Deliver(msg, wParam, lParam) : 0);
        },
        [state] { state->Finish(0); });
    return queued ? state->Wait() : 0;
}

bool QtUi::PostMessageW(HWND hwnd, unsigned msg, WPARAM wParam, LPARAM lParam) {
    Core& core = *core_;
    if (!hwnd)
        return false;
    return core.Post(
        hwnd,
        [&core, hwnd, msg, wParam, lParam] {
            if (QtWindow* window = core.Live(hwnd))
                window->Deliver(msg, wParam, lParam);
        },
        nullptr);
}

bool QtUi::PostTask(HWND hwnd, std::function<void()> task) {
    if (!hwnd || !task)
        return false;
    return core_->Post(hwnd, std::move(task), nullptr);
}

bool QtUi::IsWindow(HWND hwnd) const {
    return core_->Live(hwnd) != nullptr;
}

void QtUi::MessageBoxW(HWND owner, std::u16string_view text) {
    QtWindow* window = core_->Live(owner);
    QWidget* parent = window ? window->Widget()->window() : nullptr;
    QMessageBox box(QMessageBox::Warning, core_->appName,
                    QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const QPointer<QWidget> ownerWidget = parent;
    box.exec();
    Reactivate(ownerWidget);
}

bool QtUi::NotifyIcon(unsigned message, const NotifyIconData& data) {
    if (message == kNimAdd && !core_->Live(data.hWnd))
        return false;
    return core_->tray->Notify(message, data);
}

bool QtUi::IsTrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

unsigned QtUi::TrackPopupMenu(HWND owner, std::span<const MenuItem> items) {
    if (!core_->Live(owner))
        return 0;
    // Without a parent: the menu of a tray icon pops up while its window is hidden, and
    // outlives the window should that go while the menu is open.
    QMenu menu;
    for (const MenuItem& item : items) {
        if (item.id == 0) {
            menu.addSeparator();
        } else {
            menu.addAction(
                    QString::fromUtf16(item.text.data(), static_cast<qsizetype>(item.text.size())))
                ->setData(item.id);
        }
    }
    const QAction* chosen = menu.exec(QCursor::pos());
    return chosen ? chosen->data().toUInt() : 0;
}

int QtUi::Run() {
    return QApplication::exec();
}

void QtUi::PostQuitMessage(int exitCode) {
    // Queued, so what was posted before still runs; it ends every loop, modal ones too.
    core_->Post(
        nullptr, [exitCode] { QCoreApplication::exit(exitCode); }, nullptr);
}

void QtUi::SetAppName(std::u16string_view name) {
    core_->appName = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

bool QtUi::IsUiThread() const {
    return std::this_thread::get_id() == core_->uiThread;
}

QWidget* QtWidgetOf(HWND hwnd) {
    auto* window = dynamic_cast<QtWindow*>(hwnd);
    return window ? window->Widget() : nullptr;
}

QWidget* QtControlOf(HWND hwnd, int id) {
    auto* window = dynamic_cast<QtWindow*>(hwnd);
    return window ? window->Control(id) : nullptr;
}

QSystemTrayIcon* QtTrayIconOf(QtUi& ui, HWND hwnd, unsigned uID) {
    return ui.core_->tray->Find(hwnd, uID);
}

int QtTrayBalloonCount(QtUi& ui) {
    return ui.core_->tray->BalloonsOnTray();
}

}  // namespace plat
