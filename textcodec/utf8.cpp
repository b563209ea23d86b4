#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Widens the ASCII run at s (its first byte is ASCII; left bytes remain) into w, which
// has room for sixteen units, and returns its length. Where the processor can, sixteen
// bytes are taken at once and all of them widened: the units past the run are written
// over by the characters after it.
std::size_t WidenAscii(const unsigned char* s, std::size_t left, char16_t* w) {
#if defined(__SSE2__)
    if (left >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + 8), _mm_unpackhi_epi8(bytes, zero));
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));  // bytes >= 0x80
        return high == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(high));
    }
#endif
    (void)left;
    *w = static_cast<char16_t>(*s);
    return 1;
}

}  // namespace

bool WellFormedUtf8ToWide(std::string_view bytes, std::u16string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // Never more UTF-16 units than bytes. The units are decoded into a small block that
    // stays in the cache and appended from there: sizing the text first would have it
    // zero-filled, a second pass over memory as large as the text.
    text.clear();
    text.reserve(n);
    constexpr std::size_t kBlock = 2048;
    char16_t block[kBlock + 16];  // room for the last ASCII widening of sixteen units
    char16_t* w = block;
    std::size_t i = 0;
    const auto continuation = [s](std::size_t at) { return (s[at] & 0xC0) == 0x80; };
    while (i < n) {
        if (w >= block + kBlock) {
            text.append(block, w);
            w = block;
        }
        const unsigned b = s[i];
        if (b < 0x80) {
            const std::size_t run = WidenAscii(s + i, n - i, w);
            i += run;
            w += run;
        } else if (b >= 0xE0 && b <= 0xEF) {  // most CJK text first
            if (n - i < 3 || !continuation(i + 1) || !continuation(i + 2)) {
                return false;
            }
            const unsigned c = (b & 0x0F) << 12 | (s[i + 1] & 0x3FU) << 6 | (s[i + 2] & 0x3FU);
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) {  // overlong, or a surrogate
                return false;
            }
            *w++ = static_cast<char16_t>(c);
            i += 3;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (n - i < 2 || !continuation(i + 1)) {
                return false;
            }
            *w++ = static_cast<char16_t>((b & 0x1F) << 6 | (s[i + 1] & 0x3FU));
            i += 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (n - i < 4 || !continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) {
                return false;
            }
            const unsigned c = (b & 0x07) << 18 | (s[i + 1] & 0x3FU) << 12 |
                               (s[i + 2] & 0x3FU) << 6 | (s[i + 3] & 0x3FU);
            if (c < 0x10000 || c > 0x10FFFF) {  // overlong, or beyond the last code point
                return false;
            }
            *w++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *w++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            i += 4;
        } else {  // C0, C1, F5-FF and a stray continuation byte start nothing
            return false;
        }
    }
    text.append(block, w);
    return true;
}
