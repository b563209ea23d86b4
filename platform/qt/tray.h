// The tray icons of the program's windows, on QSystemTrayIcon: tip, balloon, and a click
// reported to the window as the record's callback message with the mouse message. A
// balloon goes to the desktop's notifications where it has them, else to the tray.
#pragma once

#include <QSystemTrayIcon>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "notifications.h"
#include "platform/window.h"

namespace plat::qtui {

class Icons;

class TrayIcons {
  public:
    // deliver sends a message to a window if it is still alive.
    using Deliver = std::function<void(HWND, unsigned, WPARAM, LPARAM)>;
    // appName names the program to the notification service (it may change later).
    TrayIcons(Icons& icons, const QString& appName, Deliver deliver);
    ~TrayIcons();

    // kNimAdd, kNimModify, kNimDelete. True when the record was taken; the icon shows
    // whenever the desktop offers a tray, also one that starts later.
    bool Notify(unsigned message, const NotifyIconData& data);
    // A destroyed window takes its icons along.
    void RemoveFor(HWND hwnd);
    // For tests: the Qt icon of a record, or null.
    QSystemTrayIcon* Find(HWND hwnd, unsigned uID) const;
    int BalloonsOnTray() const { return balloonsOnTray_; }

  private:
    struct Entry {
        QSystemTrayIcon* icon;  // deleted later: a click handler may remove its own icon
        NotifyIconData data;
    };
    using Key = std::pair<HWND, unsigned>;
    void Apply(Entry& entry, const NotifyIconData& data);
    void ShowBalloon(const Entry& entry);
    void ShowOnTray(QSystemTrayIcon* icon, const NotifyIconData& data);
    void Clicked(Key key, QSystemTrayIcon::ActivationReason reason);
    void Remove(std::map<Key, Entry>::iterator it);

    Icons& icons_;
    const QString& appName_;
    Deliver deliver_;
    DesktopNotifications notifications_;
    int balloonsOnTray_ = 0;
    std::map<Key, Entry> entries_;
};

// The shell keeps a balloon between 10 and 30 seconds, whatever the record asks for.
unsigned BalloonMilliseconds(unsigned uTimeout);

}  // namespace plat::qtui
