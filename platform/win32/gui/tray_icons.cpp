#include "tray_icons.h"

#include <algorithm>
#include <iterator>

namespace plat::win32 {

namespace {

// What the shell keeps of a record from one call to the next; a balloon is shown once.
constexpr UINT kKeptFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

void Keep(NOTIFYICONDATAW& kept, const NOTIFYICONDATAW& given) {
    if (given.uFlags & NIF_MESSAGE) {
        kept.uCallbackMessage = given.uCallbackMessage;
    }
    if (given.uFlags & NIF_ICON) {
        kept.hIcon = given.hIcon;  // shared with the module, so it stays valid
    }
    if (given.uFlags & NIF_TIP) {
        std::copy(std::begin(given.szTip), std::end(given.szTip), kept.szTip);
    }
    kept.uFlags |= given.uFlags & kKeptFlags;
}

}  // namespace

void TrayIcons::Remember(DWORD message, const NOTIFYICONDATAW& given) {
    auto it = std::find_if(icons_.begin(), icons_.end(), [&](const NOTIFYICONDATAW& icon) {
        return icon.hWnd == given.hWnd && icon.uID == given.uID;
    });
    if (message == NIM_DELETE) {
        if (it != icons_.end()) {
            icons_.erase(it);
        }
        return;
    }
    if (message == NIM_ADD) {
        // A new icon: nothing is kept of an earlier one with the same window and id.
        if (it == icons_.end()) {
            it = icons_.insert(icons_.end(), NOTIFYICONDATAW{});
        }
        *it = NOTIFYICONDATAW{};
        it->cbSize = sizeof(*it);
        it->hWnd = given.hWnd;
        it->uID = given.uID;
    }
    if (it != icons_.end()) {
        Keep(*it, given);
    }
}

void TrayIcons::RemoveAllOf(::HWND window) {
    auto gone = std::remove_if(icons_.begin(), icons_.end(), [&](NOTIFYICONDATAW& icon) {
        if (icon.hWnd != window) {
            return false;
        }
        // A window that goes takes its icon with it; the shell would otherwise show it
        // until the mouse passes over it.
        ::Shell_NotifyIconW(NIM_DELETE, &icon);
        return true;
    });
    icons_.erase(gone, icons_.end());
}

void TrayIcons::AddAgainFor(::HWND topLevel) const {
    for (const NOTIFYICONDATAW& icon : icons_) {
        if (::GetAncestor(icon.hWnd, GA_ROOT) == topLevel) {
            NOTIFYICONDATAW copy = icon;
            ::Shell_NotifyIconW(NIM_ADD, &copy);
        }
    }
}

}  // namespace plat::win32
