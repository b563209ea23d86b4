/*
 * Defines the default address source before theSettings, whose initialisation reads it.
 */
#include "settings/app_settings.h"

#include "settings/build_config.h"

const char16_t* const kDefaultIPSource = ZEMBRA_DEFAULT_IP_SOURCE;

AppSettings theSettings;
