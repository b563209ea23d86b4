// The system's own converter: the ANSI code page is whatever Windows is set to (936 on a
// Chinese system), so the program reads and writes what other Windows programs do.
#include "platform/codepage.h"

#include <windows.h>

#include <climits>

namespace plat {

// A srcLen of -1 means a NUL-terminated source, and the result then counts the terminator. A
// dstCap of 0 asks only for the size needed.
int WideCharToMultiByte(unsigned codePage, const char16_t* src, int srcLen, char* dst, int dstCap) {
    if (!src || srcLen == 0 || srcLen < -1 || dstCap < 0) {
        return 0;
    }
    // wchar_t has 16 bits on Windows, so the cast changes the type and not the data.
    return ::WideCharToMultiByte(codePage, 0, reinterpret_cast<const wchar_t*>(src), srcLen,
                                 dstCap == 0 ? nullptr : dst, dstCap, nullptr, nullptr);
}

int MultiByteToWideChar(unsigned codePage, const char* src, int srcLen, char16_t* dst, int dstCap) {
    if (!src || srcLen == 0 || srcLen < -1 || dstCap < 0) {
        return 0;
    }
    return ::MultiByteToWideChar(codePage, 0, src, srcLen,
                                 dstCap == 0 ? nullptr : reinterpret_cast<wchar_t*>(dst), dstCap);
}

// Measures, then converts: two Chinese characters in code page 936 give a size of 4, and the
// second call must fill exactly that. The explicit length keeps a terminator out of the result. An
// empty result stands for empty input as well as for failure.
std::string ToCodePage(unsigned codePage, std::u16string_view text) {
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    int len = static_cast<int>(text.size());
    int size = WideCharToMultiByte(codePage, text.data(), len, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(codePage, text.data(), len, out.data(), size) != size) {
        return {};
    }
    return out;
}

// The same two steps the other way: those 4 bytes in 936 become 2 units.
std::u16string FromCodePage(unsigned codePage, std::string_view bytes) {
    if (bytes.empty() || bytes.size() > INT_MAX) {
        return {};
    }
    int len = static_cast<int>(bytes.size());
    int size = MultiByteToWideChar(codePage, bytes.data(), len, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::u16string out(static_cast<size_t>(size), u'\0');
    if (MultiByteToWideChar(codePage, bytes.data(), len, out.data(), size) != size) {
        return {};
    }
    return out;
}

}  // namespace plat
