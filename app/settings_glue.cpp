// The main window's share of the settings: settings.ini beside the program, the page, the
// check cycle's running state and the address it stores.
#include "app_texts.h"
#include "log/logger.h"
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

bool CZembraDlg::ReloadSettings() {
    // As the web page's save: the cycle stops for the new values and starts again with them.
    const bool wasRunning = m_engine.IsRunning();
    if (wasRunning && !m_engine.StopRunning()) {
        return false;
    }
    // The address last reported is the cycle's own: the file has it too, unless writing it
    // failed, and then the cycle's is the one that holds.
    const std::u16string reported = m_engine.Reported();
    LoadSettings();
    theSettings.LastIP = reported;
    m_engine.SetReported(reported);
    LogMessage(kSettingsReloaded);
    if (wasRunning) {
        m_engine.StartRunning();
    }
    ShowRunState();
    return true;
}

bool CZembraDlg::SaveSettings() {
    return ::SaveSettings(m_pageSetting, theSettings, Profile(), m_engine.IsRunning());
}

bool CZembraDlg::StoreAddress(Family family, const std::u16string& address) {
    return ::WriteLastIP(Profile(), address, family == Family::IPv4 ? kLastIpKey : kLastIp6Key);
}
