#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace plat {

namespace {

// The ANSI code page of the system the program was designed on; GB2312 is its subset.
constexpr const char* kAnsiCharset = "CP936";
constexpr char32_t kReplacement = 0xFFFD;

// Counting the NUL makes the converted text carry its own terminator: u"ab" counts as 3.
int Length(const char16_t* s) {
    int n = 0;
    while (s[n]) {
        ++n;
    }
    return n + 1;  // with the NUL, as the converter counts it
}

// UTF-16 to code points; an unpaired surrogate is reported as a value above 0x10FFFF.
std::u32string CodePoints(const char16_t* src, int len) {
    // Lies just past the last code point, so it cannot collide with real text. AppendUtf8 turns it
    // into U+FFFD and ToAnsi into a question mark.
    constexpr char32_t kUnpaired = 0x110000;
    std::u32string out;
    out.reserve(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i) {
        char32_t c = src[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the end
        // counts as unpaired. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && src[i + 1] >= 0xDC00 &&
            src[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back(kUnpaired);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF) {
        c = kReplacement;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+4E2D, for example, becomes E4 B8 AD: the top four bits, then two groups of six.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// One converter per direction and thread, kept for the thread's life: opening one costs
// more than a short conversion, and closing the last one makes the C library unload its
// modules, which the next conversion then loads again.
class Converter {
  public:
    // A failed iconv_open does not throw, so users must test ok() before get().
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) {
            iconv_close(cd_);
        }
    }
    // A copy would close the same descriptor a second time.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // The converter in its initial state.
    iconv_t get() {
        // An earlier conversion may have stopped in mid-sequence; the call with null buffers
        // clears what it left behind.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return cd_;
    }

  private:
    iconv_t cd_;
};

bool ToAnsi(const std::u32string& points, std::string& out) {
    // Opened on a thread's first call. A failure is kept as well, so later calls on that thread
    // also return false. Naming the byte order keeps a byte order mark out of the exchange.
    thread_local Converter converter(kAnsiCharset, "UTF-32LE");
    if (!converter.ok()) {
        return false;
    }
    iconv_t cd = converter.get();
    // Points are converted one at a time, so a refused one costs exactly one question mark and the
    // loop knows where to go on.
    for (char32_t c : points) {
        if (c > 0x10FFFF) {
            out.push_back('?');
            continue;
        }
        // Built by shifts, so the bytes are little-endian on any host, as the converter expects.
        char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                      static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
        char buf[16];
        char* inp = in;
        size_t inLeft = sizeof in;
        char* outp = buf;
        size_t outLeft = sizeof buf;
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
            out.push_back('?');  // the platform's default character
            // Clears whatever state the failed point left, so that the next one starts afresh.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        } else {
            out.append(buf, static_cast<size_t>(outp - buf));
        }
    }
    return true;
}

// The code page to code points in one call, into room for as many characters as bytes
// (no character takes less than a byte), then the code points to UTF-16 in one pass: the
// C library converts to its own wide characters in one step, to UTF-16 in two.
bool FromAnsi(const char* src, int len, std::u16string& out) {
    // ASCII is the same bytes in the code page: widened with no converter, so that a text
    // such as a stored password never loads the code page's modules.
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    if (std::all_of(bytes, bytes + len, [](unsigned char b) { return b < 0x80; })) {
        out.append(bytes, bytes + len);
        return true;
    }
    static_assert(sizeof(wchar_t) == sizeof(char32_t), "the C library's wide characters are UCS-4");
    thread_local Converter converter("WCHAR_T", kAnsiCharset);
    if (!converter.ok()) {
        return false;
    }
    iconv_t cd = converter.get();
    const auto size = static_cast<size_t>(len);
    const std::unique_ptr<wchar_t[]> points(new wchar_t[size]);
    char* const start = reinterpret_cast<char*>(points.get());
    char* outp = start;
    size_t outLeft = size * sizeof(wchar_t);
    char* inp = const_cast<char*>(src);
    size_t inLeft = size;
    while (inLeft > 0 && iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
        if (outLeft < sizeof(wchar_t)) {
            return false;  // more characters than bytes: no code page does that
        }
        // A byte sequence the code page does not map, or one cut off at the end.
        const wchar_t unknown = L'?';
        std::memcpy(outp, &unknown, sizeof unknown);
        outp += sizeof unknown;
        outLeft -= sizeof unknown;
        ++inp;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    const wchar_t* const begin = points.get();
    const wchar_t* const end = begin + static_cast<size_t>(outp - start) / sizeof(wchar_t);
    const auto pairs = std::count_if(begin, end, [](wchar_t c) { return c > 0xFFFF; });
    const size_t base = out.size();
    out.resize(base + static_cast<size_t>(end - begin) + static_cast<size_t>(pairs));
    char16_t* w = out.data() + base;
    for (const wchar_t* p = begin; p < end; ++p) {
        const auto c = static_cast<char32_t>(*p);
        if (c > 0xFFFF) {
            *w++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *w++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            *w++ = static_cast<char16_t>(c);
        }
    }
    return true;
}

// UTF-8 to UTF-16; each maximal part of an ill-formed sequence becomes one U+FFFD.
void FromUtf8(const unsigned char* s, int len, std::u16string& out) {
    // Never more UTF-16 units than bytes: written in place, then cut to size.
    const size_t base = out.size();
    // The bound holds because one to three bytes give one unit, four give two, and each U+FFFD
    // uses up at least one byte. The write pointer stays valid because out is not resized again
    // until the end.
    out.resize(base + static_cast<size_t>(len));
    char16_t* w = out.data() + base;
    int i = 0;
    while (i < len) {
        // ASCII runs, the bulk of most pages, go straight across.
        while (i < len && s[i] < 0x80) {
            *w++ = s[i++];
        }
        if (i >= len) {
            break;
        }
        unsigned char b = s[i];
        int need;
        char32_t c;
        unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
        // C0 and C1 are left out, since they could only begin overlong forms.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            c = b & 0x0F;
            // The narrowed second-byte ranges reject overlong forms after E0 and F0, surrogates
            // after ED and values above 0x10FFFF after F4.
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            c = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            *w++ = static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        int j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            unsigned char lower = k == 0 ? lo : 0x80, upper = k == 0 ? hi : 0xBF;
            // The byte that does not fit is not consumed, as j stays on it. E4 B8 41 thus gives
            // one U+FFFD followed by the letter A.
            if (j >= len || s[j] < lower || s[j] > upper) {
                ok = false;
                break;
            }
            c = (c << 6) | (s[j] & 0x3F);
        }
        if (!ok) {
            *w++ = static_cast<char16_t>(kReplacement);
        } else if (c >= 0x10000) {
            // 0x1F600 leaves 0xF600, which splits into D83D and DE00.
            c -= 0x10000;
            *w++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *w++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *w++ = static_cast<char16_t>(c);
        }
        i = j;
    }
    out.resize(static_cast<size_t>(w - out.data()));
}

// Zero capacity asks for the size, and dst is then not looked at. Otherwise the result is copied
// whole or not at all, and 0 reports the failure. No terminator is added: there is one only if the
// source length included it.
template <typename T>
int Deliver(const std::basic_string<T>& result, T* dst, int dstCap) {
    if (result.empty() || result.size() > 0x7FFFFFFF) {
        return 0;
    }
    int size = static_cast<int>(result.size());
    if (dstCap == 0) {
        return size;
    }
    if (!dst || dstCap < size) {
        return 0;
    }
    std::memcpy(dst, result.data(), result.size() * sizeof(T));
    return size;
}

}  // namespace

int WideCharToMultiByte(unsigned codePage, const char16_t* src, int srcLen, char* dst, int dstCap) {
    if (!src || dstCap < 0 || srcLen == 0 || srcLen < -1) {
        return 0;
    }
    int len = srcLen == -1 ? Length(src) : srcLen;
    if (codePage == kCpGbk) {
        codePage = kCpAcp;
    }
    if (codePage != kCpUtf8 && codePage != kCpAcp) {
        return 0;
    }
    std::string result;
    if (std::all_of(src, src + len, [](char16_t c) { return c < 0x80; })) {
        // ASCII, as host names and request lines are, is the same bytes in both code pages:
        // no converter is needed, nor opened on a worker's thread for one short text.
        result.resize(static_cast<size_t>(len));
        std::transform(src, src + len, result.begin(),
                       [](char16_t c) { return static_cast<char>(c); });
        return Deliver(result, dst, dstCap);
    }
    std::u32string points = CodePoints(src, len);
    if (codePage == kCpUtf8) {
        for (char32_t c : points) {
            AppendUtf8(result, c);
        }
    } else if (!ToAnsi(points, result)) {
        return 0;
    }
    return Deliver(result, dst, dstCap);
}

int MultiByteToWideChar(unsigned codePage, const char* src, int srcLen, char16_t* dst, int dstCap) {
    if (!src || dstCap < 0 || srcLen == 0 || srcLen < -1) {
        return 0;
    }
    int len = srcLen == -1 ? static_cast<int>(std::strlen(src)) + 1 : srcLen;
    std::u16string result;
    if (codePage == kCpUtf8) {
        FromUtf8(reinterpret_cast<const unsigned char*>(src), len, result);
    } else if (codePage != kCpAcp || !FromAnsi(src, len, result)) {
        return 0;
    }
    return Deliver(result, dst, dstCap);
}

std::u16string FromCodePage(unsigned codePage, std::string_view bytes) {
    // Decoded once, straight into the result: a page is large enough for a second pass
    // and its copies to count.
    std::u16string out;
    // The decoders count in int, so anything longer than its maximum is turned away before the
    // cast.
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF) {
        return out;
    }
    const int len = static_cast<int>(bytes.size());
    if (codePage == kCpUtf8) {
        FromUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), len, out);
    } else if (codePage != kCpAcp || !FromAnsi(bytes.data(), len, out)) {
        return {};
    }
    return out;
}

}  // namespace plat
