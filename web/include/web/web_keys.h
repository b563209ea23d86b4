// The web page's settings, section WEB of settings.ini.
#pragma once

#include <string>

namespace web {

inline constexpr const char16_t* kWebSection = u"WEB";
inline constexpr const char16_t* kWebEnableKey = u"bEnable";        // serve the page
inline constexpr const char16_t* kWebListenKey = u"strListen";      // [ADDRESS:]PORT
inline constexpr const char16_t* kWebPasswordKey = u"strPassword";  // the stored form
inline constexpr const char16_t* kWebCertKey = u"strCert";          // PEM certificate (chain)
inline constexpr const char16_t* kWebKeyKey = u"strKey";            // PEM key
inline constexpr const char16_t* kWebHostsKey = u"strHosts";        // further names of the machine

// Stores a new web password (`zembra config web-password`) in the settings file at
// profilePath as its salted hash; an empty password removes the login, and with it every
// address but loopback. False when the hash cannot be made (no libcrypto) or the file not
// written.
bool SetWebPassword(const std::u16string& profilePath, const std::string& password);

}  // namespace web
