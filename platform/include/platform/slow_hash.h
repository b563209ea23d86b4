// The slow salted hash a login password is kept as, and the random bytes for its salt
// and for session names.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace plat {

// PBKDF2 with HMAC-SHA256 (OpenSSL's libcrypto, loaded when first needed) into out. False
// when libcrypto is not there or refuses.
bool Pbkdf2Sha256(std::string_view password, std::span<const std::uint8_t> salt,
                  unsigned iterations, std::span<std::uint8_t> out);

// Bytes from the system's random source; false when it fails.
bool RandomBytes(std::span<std::uint8_t> out);

}  // namespace plat
