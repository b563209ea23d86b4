// The log page: one read-only edit that the main window appends the log lines to.
#pragma once

#include "platform/window.h"

class CLogPage : public plat::MessageHandler {
  public:
    bool Create(plat::HWND parent);
    plat::HWND GetSafeHwnd() const { return m_hWnd; }
    plat::LRESULT WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM wParam,
                             plat::LPARAM lParam) override;

  private:
    plat::HWND m_hWnd = nullptr;
};
