#include "platform/codepage.h"
#include "textcodec/textcodec.h"

std::u16string Utf8ToWide(const char* text) {
    return NarrowToWide(text, plat::kCpUtf8);
}

int CheckUtf8(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (!s || !*s) {
        return 0;
    }
    if (s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF) {
        return 0;
    }
    // Exactly what the UTF-8 decoder takes whole: no C0, C1 or F5-FF, no overlong form, no
    // encoded surrogate, nothing above U+10FFFF. Anything it would replace by U+FFFD is
    // not UTF-8 here, so such a page goes to the ANSI code page instead.
    int missing = 0;           // continuation bytes still expected
    unsigned char low = 0x80;  // the range of the next continuation byte
    unsigned char high = 0xBF;
    for (; *s; ++s) {
        if (missing == 0) {
            // ASCII runs, the bulk of most pages, in a loop of their own.
            while (*s >= 0x01 && *s < 0x80) {
                ++s;
            }
            if (!*s) {
                break;
            }
        }
        unsigned char b = *s;
        if (missing > 0) {
            if (b < low || b > high) {
                return -2;
            }
            low = 0x80;
            high = 0xBF;
            --missing;
            continue;
        }
        if (b < 0x80) {
            continue;
        }
        if (b >= 0xC2 && b <= 0xDF) {
            missing = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            missing = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;   // below: an overlong form
            high = b == 0xED ? 0x9F : 0xBF;  // above: a surrogate
        } else if (b >= 0xF0 && b <= 0xF4) {
            missing = 3;
            low = b == 0xF0 ? 0x90 : 0x80;   // below: an overlong form
            high = b == 0xF4 ? 0x8F : 0xBF;  // above: beyond U+10FFFF
        } else {
            return -1;
        }
    }
    return missing == 0 ? 0 : missing + 1;
}
