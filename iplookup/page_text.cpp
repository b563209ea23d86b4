#include "iplookup/page_text.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "textcodec/textcodec.h"

namespace {

// The units after the byte-order mark up to the first zero one. They are taken a block at
// a time into a buffer that stays in the cache, the zero looked for there, and the block
// appended whole.
std::u16string Utf16Le(std::string_view bytes) {
    std::u16string text;
    const std::size_t units = bytes.size() / 2;
    text.reserve(units);
    constexpr std::size_t kBlock = 2048;
    char16_t block[kBlock];
    for (std::size_t at = 0; at < units; at += kBlock) {
        const std::size_t n = std::min(kBlock, units - at);
        const char* from = bytes.data() + at * 2;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(block, from, n * 2);
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                block[k] = static_cast<char16_t>(static_cast<unsigned char>(from[2 * k]) |
                                                 static_cast<unsigned char>(from[2 * k + 1]) << 8);
            }
        }
        const char16_t* zero = std::char_traits<char16_t>::find(block, n, u'\0');
        text.append(block, zero != nullptr ? static_cast<std::size_t>(zero - block) : n);
        if (zero != nullptr) {
            break;
        }
    }
    return text;
}

bool StartsWith(const std::string& body, std::string_view mark) {
    return body.size() >= mark.size() && std::string_view(body).substr(0, mark.size()) == mark;
}

}  // namespace

PageText DecodePage(const std::string& body) {
    if (StartsWith(body, "\xFF\xFE")) {
        return {Utf16Le(std::string_view(body).substr(2)),
                static_cast<std::int32_t>((body.size() - 2) / 2)};
    }
    // The std::string ends in a NUL, so every narrow conversion stops inside it.
    std::u16string text;
    // The decoder for well-formed UTF-8 is the fast one; after the mark, ill-formed bytes
    // are still read as UTF-8, with their replacement characters.
    if (StartsWith(body, "\xEF\xBB\xBF")) {
        if (!WellFormedUtf8ToWide(body.c_str() + 3, text)) {
            text = Utf8ToWide(body.c_str() + 3);
        }
    } else if (!WellFormedUtf8ToWide(body.c_str(), text)) {
        text = AnsiToWide(body.c_str());
    }
    const auto length = static_cast<std::int32_t>(text.size());
    return {std::move(text), length};
}
