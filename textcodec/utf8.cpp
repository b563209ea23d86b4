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
    int missing = 0;  // continuation bytes still expected
    for (; *s; ++s) {
        unsigned char b = *s;
        if (missing > 0) {
            if ((b & 0xC0) != 0x80) {
                return -2;
            }
            --missing;
            continue;
        }
        if (b < 0x80) {
            continue;
        }
        if ((b & 0xE0) == 0xC0) {
            missing = 1;
        } else if ((b & 0xF0) == 0xE0) {
            missing = 2;
        } else if ((b & 0xF8) == 0xF0) {
            missing = 3;
        } else if ((b & 0xFC) == 0xF8) {
            missing = 4;
        } else if ((b & 0xFE) == 0xFC) {
            missing = 5;
        } else {
            return -1;
        }
    }
    return missing == 0 ? 0 : missing + 1;
}
