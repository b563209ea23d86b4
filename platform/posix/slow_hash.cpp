/*
 * Derives PBKDF2 hashes through the OpenSSL functions loaded at run time and fills buffers with
 * random bytes from the kernel.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/slow_hash.h"
#include "tls_openssl_api.h"

namespace plat {

bool Pbkdf2Sha256(std::string_view password, std::span<const std::uint8_t> salt,
                  unsigned iterations, std::span<std::uint8_t> out) {
    const openssl::Api* api = openssl::Load();
    if (api == nullptr || iterations == 0) {
        return false;
    }
    return api->PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                                  static_cast<int>(salt.size()), static_cast<int>(iterations),
                                  api->EVP_sha256(), static_cast<int>(out.size()), out.data()) == 1;
}

bool RandomBytes(std::span<std::uint8_t> out) {
    size_t done = 0;
    while (done < out.size()) {
        // One call may deliver fewer bytes than asked: if 256 of 300 arrive, the next asks for 44
        // at offset 256.
        ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Bytes already written stay in out, so its contents count only after true.
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace plat
