// The Qt objects behind the Qt backend's windows and tray icons, for tests that play the
// user on real widgets. The program itself never needs them.
#pragma once

#include "platform/window.h"

class QSystemTrayIcon;
class QWidget;

namespace plat {

class QtUi;

// The window's widget, or one of its controls; null when there is none. hwnd must be a
// live window of the Qt backend.
QWidget* QtWidgetOf(HWND hwnd);
QWidget* QtControlOf(HWND hwnd, int id);
QSystemTrayIcon* QtTrayIconOf(QtUi& ui, HWND hwnd, unsigned uID);
// How many balloons went to the tray icons, not to the desktop's notifications.
int QtTrayBalloonCount(QtUi& ui);

}  // namespace plat
