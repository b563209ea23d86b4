/*
 * Turns the raw bytes of a page into UTF-16 text: a byte order mark decides the encoding first,
 * and without one CheckUtf8 chooses between UTF-8 and the ANSI conversion.
 */
#include "iplookup/page_text.h"

#include "textcodec/textcodec.h"

namespace {

std::u16string Utf16Le(const std::string& body) {
    std::u16string text;
    text.reserve((body.size() - 2) / 2);
    // Starts behind the two mark bytes; an odd last byte is dropped.
    for (std::size_t i = 2; i + 1 < body.size(); i += 2) {
        const auto c = static_cast<char16_t>(static_cast<unsigned char>(body[i]) |
                                             (static_cast<unsigned char>(body[i + 1]) << 8));
        if (c == u'\0') {
            break;
        }
        text += c;
    }
    return text;
}

bool StartsWith(const std::string& body, std::string_view mark) {
    return body.size() >= mark.size() && std::string_view(body).substr(0, mark.size()) == mark;
}

}  // namespace

PageText DecodePage(const std::string& body) {
    if (StartsWith(body, "\xFF\xFE")) {
        // The length counts the code units after the mark even past a NUL, where the text stops:
        // FF FE 00 00 gives length 1 with an empty text.
        return {Utf16Le(body), static_cast<std::int32_t>((body.size() - 2) / 2)};
    }
    // The std::string ends in a NUL, so every narrow conversion stops inside it.
    std::u16string text;
    if (StartsWith(body, "\xEF\xBB\xBF")) {
        text = Utf8ToWide(body.c_str() + 3);
    } else if (CheckUtf8(body.c_str()) == 0) {
        text = Utf8ToWide(body.c_str());
    } else {
        text = AnsiToWide(body.c_str());
    }
    const auto length = static_cast<std::int32_t>(text.size());
    return {std::move(text), length};
}
