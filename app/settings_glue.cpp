// The main window's share of the settings: settings.ini beside the program, the page, and
// the check cycle's running state.
#include "settings/settings_store.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace {
plat::ProfileFile Profile() {
    return plat::ProfileFile(theApp.m_pszProfileName);
}
}  // namespace

bool CZembraDlg::LoadSettings() {
    return ::LoadSettings(m_pageSetting, theSettings, Profile());
}

bool CZembraDlg::SaveSettings() {
    return ::SaveSettings(m_pageSetting, theSettings, Profile(), m_bRunning);
}

bool CZembraDlg::WriteLastIP(const std::u16string& address) {
    return ::WriteLastIP(Profile(), address);
}
