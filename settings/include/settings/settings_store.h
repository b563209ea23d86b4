// settings.ini: loading it into theSettings and the setting page, and saving the page's
// values back after checking them. The main window's LoadSettings and SaveSettings call
// these with its page, theSettings, the program's settings file and its running state.
#pragma once

#include <string_view>

#include "platform/profile.h"
#include "settings/app_settings.h"
#include "settings/setting_page.h"

// Reads every key (a missing one as its default), the password from its stored form and
// bRunAtBoot from the autostart entry; fills the page and shows it. Always true.
bool LoadSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile);

// Takes the page's values, checks them in order and writes them; logs why it refuses.
// True when the settings were checked and written. Nothing changes on a refusal.
bool SaveSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile,
                  bool running);

// The address last reported, kept in the IP section. Logs when the file cannot take it.
bool WriteLastIP(const plat::ProfileFile& profile, std::u16string_view address);
