// The desktop's own notifications (org.freedesktop.Notifications on the session bus),
// which show a balloon's title and text where the desktop shows its other notices, with
// or without a tray.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>

namespace plat::qtui {

class DesktopNotifications {
  public:
    DesktopNotifications();
    // Whether a notification service runs on the session bus, or would be started by it.
    bool Available() const;
    // Shows title and text with the icon for about ms milliseconds, in place of the one
    // shown before. failed runs on this thread if the service turns it down.
    void Show(const QString& appName, const QString& title, const QString& text, const QIcon& icon,
              int ms, std::function<void()> failed);

  private:
    QObject context_;  // ends the answers still awaited with the object
    unsigned lastId_ = 0;
};

}  // namespace plat::qtui
