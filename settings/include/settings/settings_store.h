// settings.ini: loading it into the settings record and the setting page, and saving the
// page's values back after checking them. The main window's LoadSettings and SaveSettings
// call these with its page, theSettings, the program's settings file and its running
// state; a caller without the page uses ReadSettings, SettingsRefusal and WriteSettings.
#pragma once

#include <string_view>

#include "platform/profile.h"
#include "settings/app_settings.h"
#include "settings/setting_page.h"

// Reads every key (a missing one as its default), the password from its stored form and
// bRunAtBoot from the autostart entry. A value the page would refuse is logged with the
// page's refusal and its default used (the file keeps it); a file that holds what is no
// setting is logged once. Always true.
bool ReadSettings(const plat::ProfileFile& profile, AppSettings& settings);

// ReadSettings, then the page is filled and shows the values. Always true.
bool LoadSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile);

// The log line of the first check that the values fail (the order of the save), or null.
const char16_t* SettingsRefusal(const AppSettings& settings);

// Writes the keys of the page's settings; logs when the file cannot take them.
bool WriteSettings(const plat::ProfileFile& profile, const AppSettings& settings);

// Takes the page's values, checks them in order and writes them; logs why it refuses.
// True when the settings were checked and written. Nothing changes on a refusal.
bool SaveSettings(CSettingPage& page, AppSettings& settings, const plat::ProfileFile& profile,
                  bool running);

// The address last reported, kept in the IP section. Logs when the file cannot take it.
bool WriteLastIP(const plat::ProfileFile& profile, std::u16string_view address,
                 std::u16string_view key = kLastIpKey);
