// The web page's password, kept in settings.ini (WEB/strPassword) as a salted slow hash,
// "pbkdf2-sha256$ITERATIONS$SALT$HASH" with salt and hash in hex: nothing in the file gives
// the password back, not even with the program's own key.
#pragma once

#include <string>
#include <string_view>

namespace web {

inline constexpr unsigned kPasswordIterations = 600000;

// The stored form of a new password, with a fresh salt; empty when the hash or the random
// source is not available (no libcrypto).
std::string HashWebPassword(std::string_view password, unsigned iterations = kPasswordIterations);

// Whether the password is the one of the stored form; false for a form it cannot read.
bool VerifyWebPassword(std::string_view password, std::string_view stored);

}  // namespace web
