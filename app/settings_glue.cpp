// The main window's share of the settings: settings.ini beside the program, the page, and
// the check cycle's running state.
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
    return ::LoadSettings(m_pageSetting, theSettings, Profile());
}

bool CZembraDlg::ReloadSettings() {
    // As the web page's save: the cycle stops for the new values and starts again with them.
    const bool wasRunning = m_bRunning;
    if (wasRunning && !StopRunning()) {
        return false;
    }
    // The address last reported is the cycle's own: the file has it too, unless writing it
    // failed, and then the cycle's is the one that holds.
    const std::u16string reported = theSettings.LastIP;
    LoadSettings();
    theSettings.LastIP = reported;
    LogMessage(kSettingsReloaded);
    if (wasRunning) {
        StartRunning();
    }
    return true;
}

bool CZembraDlg::SaveSettings() {
    return ::SaveSettings(m_pageSetting, theSettings, Profile(), m_bRunning);
}

bool CZembraDlg::WriteLastIP(const std::u16string& address) {
    return ::WriteLastIP(Profile(), address);
}
