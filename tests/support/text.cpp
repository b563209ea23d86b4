/*
 * Converts test strings between UTF-16 and bytes: code pages go through the platform's conversion
 * functions, while the two UTF-16 byte orders are laid out by hand, with no byte order mark added.
 */
#include "support/text.h"

#include "platform/codepage.h"

namespace {

std::string FromWide(unsigned codePage, std::u16string_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = static_cast<int>(text.size());
    // The first call has no buffer and only asks for the size; the second fills the string made to
    // that size.
    const int n = plat::WideCharToMultiByte(codePage, text.data(), length, nullptr, 0);
    std::string out(static_cast<std::size_t>(n), '\0');
    plat::WideCharToMultiByte(codePage, text.data(), length, out.data(), n);
    return out;
}

std::string Units(std::u16string_view text, bool lowFirst) {
    std::string out;
    for (char16_t c : text) {
        // U+20AC gives the bytes AC 20 with the low one first, and 20 AC otherwise. A surrogate
        // pair keeps the order of its two units.
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        out += lowFirst ? low : high;
        out += lowFirst ? high : low;
    }
    return out;
}

}  // namespace

std::string Utf8(std::u16string_view text) {
    return FromWide(plat::kCpUtf8, text);
}

std::string Ansi(std::u16string_view text) {
    return FromWide(plat::kCpAcp, text);
}

std::u16string Wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int length = static_cast<int>(utf8.size());
    // n counts UTF-16 units, not bytes: the three UTF-8 bytes of U+20AC need one.
    const int n = plat::MultiByteToWideChar(plat::kCpUtf8, utf8.data(), length, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    plat::MultiByteToWideChar(plat::kCpUtf8, utf8.data(), length, out.data(), n);
    return out;
}

std::string Utf16Le(std::u16string_view text) {
    return Units(text, true);
}

std::string Utf16Be(std::u16string_view text) {
    return Units(text, false);
}
