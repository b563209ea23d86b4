// The main window's share of the settings: settings.ini beside the program, the page, the
// check cycle's running state and the address it stores.
#include "settings/settings_store.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace {
plat::ProfileFile Profile() {
    return plat::ProfileFile(theApp.m_pszProfileName);
}
}  // namespace

bool CZembraDlg::LoadSettings() {
    const bool loaded = ::LoadSettings(m_pageSetting, theSettings, Profile());
    m_engine.SetReported(theSettings.LastIP);
    m_engine.SetReported6(theSettings.LastIP6);
    return loaded;
}

bool CZembraDlg::SaveSettings() {
    return ::SaveSettings(m_pageSetting, theSettings, Profile(), m_engine.IsRunning());
}

bool CZembraDlg::StoreAddress(Family family, const std::u16string& address) {
    return ::WriteLastIP(Profile(), address, family == Family::IPv4 ? kLastIpKey : kLastIp6Key);
}
