/*
 * Keeps one QSystemTrayIcon per pair of window and icon number and turns shell-style records into
 * calls on it. Notify looks the pair up, then adds, changes or removes its entry; Apply merges the
 * flagged fields into a stored copy, which later clicks and balloons read. A click comes back
 * through Qt's queue to Clicked, which searches by key again because the entry may have gone
 * meanwhile, and hands the stored callback message to deliver_. Removal drops the entry at once
 * but leaves the Qt object to the event loop.
 */
#include "tray.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <algorithm>

#include "icons.h"

namespace plat::qtui {

namespace {

constexpr unsigned kLButtonDblClk = 0x0203;
constexpr unsigned kMButtonUp = 0x0208;
constexpr unsigned kInfoIconMask = 0x0F;
constexpr unsigned kInfoWarning = 0x02;
constexpr unsigned kInfoError = 0x03;

QString ToQ(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// Only the low four bits choose the picture, so flags of 0x12 count as 0x02 and give the warning
// sign.
QSystemTrayIcon::MessageIcon BalloonIcon(unsigned flags) {
    switch (flags & kInfoIconMask) {
        case kNiifInfo:
            return QSystemTrayIcon::Information;
        case kInfoWarning:
            return QSystemTrayIcon::Warning;
        case kInfoError:
            return QSystemTrayIcon::Critical;
        default:
            return QSystemTrayIcon::NoIcon;
    }
}

}  // namespace

// A request of 5000 becomes 10000, 15000 stays, and 60000 becomes 30000; zero also gives 10000.
unsigned BalloonMilliseconds(unsigned uTimeout) {
    return std::clamp(uTimeout, 10000u, 30000u);
}

TrayIcons::TrayIcons(Icons& icons, const QString& appName, Deliver deliver)
    : icons_(icons), appName_(appName), deliver_(std::move(deliver)) {}

// Deletes the icons directly, without the event loop that Remove relies on. Clicks still queued go
// with their icon, which is the receiver of the connection.
TrayIcons::~TrayIcons() {
    for (auto& [key, entry] : entries_)
        delete entry.icon;
}

bool TrayIcons::Notify(unsigned message, const NotifyIconData& data) {
    const Key key{data.hWnd, data.uID};
    auto found = entries_.find(key);
    switch (message) {
        case kNimAdd: {
            // A second add for the same pair is refused and leaves the existing icon as it was.
            if (found != entries_.end())
                return false;
            auto* icon = new QSystemTrayIcon;
            // The click reaches the window through the queue, as the shell's message does:
            // what the program does about it (a menu, a modal box, its exit, which takes
            // the icon away) must not run inside the icon's own mouse handler, which the
            // toolkit goes on using once the handler returns.
            QObject::connect(
                icon, &QSystemTrayIcon::activated, icon,
                [this, key](QSystemTrayIcon::ActivationReason reason) { Clicked(key, reason); },
                Qt::QueuedConnection);
            Entry& entry = entries_.emplace(key, Entry{icon, {}}).first->second;
            entry.data.hWnd = data.hWnd;
            entry.data.uID = data.uID;
            Apply(entry, data);
            icon->show();
            return true;
        }
        case kNimModify:
            if (found == entries_.end())
                return false;
            Apply(found->second, data);
            return true;
        case kNimDelete:
            if (found == entries_.end())
                return false;
            Remove(found);
            return true;
        default:
            return false;
    }
}

// Fields whose flag is not set keep their stored values. The icon is handled before the balloon,
// so a record carrying both shows the balloon with the new image.
void TrayIcons::Apply(Entry& entry, const NotifyIconData& data) {
    QSystemTrayIcon* icon = entry.icon;
    if (data.uFlags & kNifMessage)
        entry.data.uCallbackMessage = data.uCallbackMessage;
    if (data.uFlags & kNifIcon) {
        entry.data.iconId = data.iconId;
        QIcon image = icons_.Get(data.iconId);
        // A tray entry without an image is invisible; the desktop's own icon stands in.
        if (image.isNull())
            image = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
        icon->setIcon(image);
    }
    if (data.uFlags & kNifTip) {
        // The shell's record has room for 128 units of tip, 256 of text and 64 of title, each with
        // its terminator; hence 127, 255 and 63 here.
        entry.data.szTip = data.szTip.substr(0, 127);
        icon->setToolTip(ToQ(entry.data.szTip));
    }
    if (data.uFlags & kNifInfo) {
        entry.data.szInfo = data.szInfo.substr(0, 255);
        entry.data.szInfoTitle = data.szInfoTitle.substr(0, 63);
        entry.data.uTimeout = data.uTimeout;
        entry.data.dwInfoFlags = data.dwInfoFlags;
        // An empty text asks for no balloon.
        if (!entry.data.szInfo.empty())
            ShowBalloon(entry);
    }
    // Flags add up over the calls: a change of tip alone must not clear kNifMessage, or Clicked
    // would stop reporting. kNifInfo is left out because a balloon is shown once and is no lasting
    // state.
    entry.data.uFlags |= data.uFlags & (kNifMessage | kNifIcon | kNifTip);
}

void TrayIcons::ShowBalloon(const Entry& entry) {
    if (!notifications_.Available()) {
        ShowOnTray(entry.icon, entry.data);
        return;
    }
    // Turned down by the service, the balloon still shows, on the tray.
    QPointer<QSystemTrayIcon> icon = entry.icon;
    // The fallback may run after the entry is gone, so it holds its own copy of the record and a
    // QPointer, which turns null when the icon is deleted.
    notifications_.Show(appName_, ToQ(entry.data.szInfoTitle), ToQ(entry.data.szInfo),
                        icons_.Get(entry.data.iconId),
                        static_cast<int>(BalloonMilliseconds(entry.data.uTimeout)),
                        [this, icon, data = entry.data] {
                            if (icon)
                                ShowOnTray(icon, data);
                        });
}

void TrayIcons::ShowOnTray(QSystemTrayIcon* icon, const NotifyIconData& data) {
    ++balloonsOnTray_;
    icon->showMessage(ToQ(data.szInfoTitle), ToQ(data.szInfo), BalloonIcon(data.dwInfoFlags),
                      static_cast<int>(BalloonMilliseconds(data.uTimeout)));
}

void TrayIcons::Clicked(Key key, QSystemTrayIcon::ActivationReason reason) {
    const auto found = entries_.find(key);
    if (found == entries_.end() || !(found->second.data.uFlags & kNifMessage))
        return;
    // Copied out before delivering: the window's handler may remove this entry, and a double click
    // still has a second message to send after the first.
    const unsigned message = found->second.data.uCallbackMessage;
    const auto uID = static_cast<WPARAM>(key.second);
    // Qt reports a click once, when the button goes down; the program listens for the
    // button's release, which follows it.
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            deliver_(key.first, message, uID, kWmLButtonUp);
            break;
        case QSystemTrayIcon::DoubleClick:
            deliver_(key.first, message, uID, kLButtonDblClk);
            deliver_(key.first, message, uID, kWmLButtonUp);
            break;
        case QSystemTrayIcon::Context:
            deliver_(key.first, message, uID, kWmRButtonUp);
            break;
        case QSystemTrayIcon::MiddleClick:
            deliver_(key.first, message, uID, kMButtonUp);
            break;
        default:
            break;
    }
}

void TrayIcons::RemoveFor(HWND hwnd) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Remove erases the element, which invalidates its iterator, so the successor is taken
        // first; a map's other iterators stay valid.
        auto next = std::next(it);
        if (it->first.first == hwnd)
            Remove(it);
        it = next;
    }
}

void TrayIcons::Remove(std::map<Key, Entry>::iterator it) {
    // Hiding takes the icon off the tray now, while the object itself lives until the event loop
    // deletes it.
    it->second.icon->hide();
    QObject::disconnect(it->second.icon, nullptr, nullptr, nullptr);
    it->second.icon->deleteLater();
    entries_.erase(it);
}

QSystemTrayIcon* TrayIcons::Find(HWND hwnd, unsigned uID) const {
    const auto found = entries_.find(Key{hwnd, uID});
    return found == entries_.end() ? nullptr : found->second.icon;
}

}  // namespace plat::qtui
