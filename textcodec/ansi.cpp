/*
 * Converts between UTF-16 and narrow code-page text through the platform layer, giving an empty
 * string for null input.
 */
#include <vector>

#include "platform/codepage.h"
#include "textcodec/textcodec.h"

std::string WideToAnsi(const char16_t* text) {
    if (!text) {
        return {};
    }
    int size = plat::WideCharToMultiByte(plat::kCpAcp, text, -1, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    // The extra char stays zero, so the string built from data() ends inside the buffer.
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
    if (plat::WideCharToMultiByte(plat::kCpAcp, text, -1, buffer.data(), size) == 0) {
        return {};
    }
    return std::string(buffer.data());
}

std::u16string NarrowToWide(const char* text, unsigned codePage) {
    if (!text) {
        return {};
    }
    return plat::FromCodePage(codePage, text);
}

std::u16string AnsiToWide(const char* text) {
    return NarrowToWide(text, plat::kCpAcp);
}
