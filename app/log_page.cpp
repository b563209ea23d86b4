#include "log_page.h"

#include "resources.h"

bool CLogPage::Create(plat::HWND parent) {
    m_hWnd = plat::TheUi().CreateDialogWindow(kLogPageTemplate, this, parent);
    return m_hWnd != nullptr;
}

// Enter and Esc inside the page do nothing: the page has no other messages of its own.
plat::LRESULT CLogPage::WindowProc(plat::HWND hwnd, unsigned msg, plat::WPARAM, plat::LPARAM) {
    if (msg == plat::kWmInitDialog) {
        m_hWnd = hwnd;
    }
    return 0;
}
