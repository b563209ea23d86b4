#include "web/web_password.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "platform/slow_hash.h"
#include "web/sessions.h"
#include "web/web_keys.h"

namespace web {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// A stored form asking for more would let an edited file stall every login.
constexpr unsigned kMostIterations = 10000000;

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

bool FromHex(std::string_view text, std::vector<std::uint8_t>& bytes) {
    if (text.empty() || text.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (error != std::errc() || end != text.data() + i + 2) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

}  // namespace

std::string HashWebPassword(std::string_view password, unsigned iterations) {
    std::vector<std::uint8_t> salt(kSaltBytes);
    std::vector<std::uint8_t> hash(kHashBytes);
    if (!plat::RandomBytes(salt) || !plat::Pbkdf2Sha256(password, salt, iterations, hash)) {
        return {};
    }
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + Hex(salt) + "$" +
           Hex(hash);
}

bool VerifyWebPassword(std::string_view password, std::string_view stored) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t end = stored.find('$', start);
        parts.push_back(stored.substr(start, end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    if (parts.size() != 4 || parts[0] != kScheme) {
        return false;
    }
    unsigned iterations = 0;
    auto [end, error] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> expected;
    if (error != std::errc() || end != parts[1].data() + parts[1].size() || iterations == 0 ||
        iterations > kMostIterations || !FromHex(parts[2], salt) || !FromHex(parts[3], expected)) {
        return false;
    }
    std::vector<std::uint8_t> hash(expected.size());
    if (!plat::Pbkdf2Sha256(password, salt, iterations, hash)) {
        return false;
    }
    return SameSecret(Hex(hash), Hex(expected));
}

bool SetWebPassword(const std::u16string& profilePath, const std::string& password) {
    std::string stored;
    if (!password.empty()) {
        stored = HashWebPassword(password);
        if (stored.empty()) {
            return false;
        }
    }
    return plat::ProfileFile(profilePath)
        .WriteProfileStringW(kWebSection, kWebPasswordKey,
                             plat::FromCodePage(plat::kCpUtf8, stored));
}

}  // namespace web
