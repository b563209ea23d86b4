#include "settings/app_settings.h"

#include "settings/settings_schema.h"

AppSettings::AppSettings() {
    for (const SettingRow& row : kSettingRows) {
        SetSettingDefault(row, *this);
    }
    // Until the load finds the key: whatever the port says.
    nSecurity = SecurityForPort(Port);
}

AppSettings theSettings;
