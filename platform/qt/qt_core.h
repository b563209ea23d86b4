// What the Qt backend's parts share: the application object, the registry of live windows,
// the queue to the UI thread, the tray icons, the icons and the running modal loops.
#pragma once

#include <QApplication>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "icons.h"
#include "platform/qt/qt_ui.h"

class QEventLoop;

namespace plat::qtui {
class Dispatcher;
class QtWindow;
class TrayIcons;
}  // namespace plat::qtui

namespace plat {

struct QtUi::Core {
    Core(int& argc, char** argv);
    ~Core();

    // The live window behind a handle, or null; any thread.
    qtui::QtWindow* Live(HWND hwnd) const;
    void Register(qtui::QtWindow* window);
    void Forget(qtui::QtWindow* window);
    // Queues run for the UI thread, in order with everything queued before. When it cannot
    // run (the window went first, or the backend shuts down) drop runs instead, if given.
    bool Post(HWND hwnd, std::function<void()> run, std::function<void()> drop);

    std::unique_ptr<QApplication> app;
    std::thread::id uiThread;
    qtui::Icons icons;
    std::unique_ptr<qtui::TrayIcons> tray;
    QString appName;  // the title of message boxes

    struct Modal {
        HWND dialog = nullptr;
        bool ended = false;
        int result = 0;
        QEventLoop* loop = nullptr;
    };
    std::vector<Modal*> modals;  // innermost last

  private:
    mutable std::mutex mutex_;  // guards live_, closed_ and posting
    std::set<const Window*> live_;
    bool closed_ = false;
    std::unique_ptr<qtui::Dispatcher> dispatcher_;
};

}  // namespace plat
