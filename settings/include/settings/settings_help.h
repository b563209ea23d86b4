// The list of settings.ini's keys that --help prints after the usage.
#pragma once

#include <string>

// One line per key: its name, what it takes and its default, in UTF-8.
std::string SettingsHelp();
