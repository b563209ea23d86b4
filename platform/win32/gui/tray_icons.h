// The notification-area icons the backend has shown, each with what the shell was last
// told of it, so that a shell that starts again (after a crash or an update) gets them
// back as they were.
#pragma once

#include <vector>

#include "win32_api.h"

namespace plat::win32 {

class TrayIcons {
  public:
    // What the shell took: a call that succeeded.
    void Remember(DWORD message, const NOTIFYICONDATAW& given);
    // Takes the icons of a window that goes out of the notification area.
    void RemoveAllOf(::HWND window);
    // Adds again the icons of a top-level window and its children, with their message,
    // icon and tip; a balloon they showed is not shown again.
    void AddAgainFor(::HWND topLevel) const;

  private:
    std::vector<NOTIFYICONDATAW> icons_;
};

}  // namespace plat::win32
