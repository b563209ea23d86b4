// Whole texts into a code page, on top of each backend's converter.
#include <climits>

#include "platform/codepage.h"

namespace plat {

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

}  // namespace plat
