// Names and environment values on Linux are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace plat {

inline std::string ToUtf8(std::u16string_view text) {
    return ToCodePage(kCpUtf8, text);
}

inline std::u16string FromUtf8(std::string_view text) {
    return FromCodePage(kCpUtf8, text);
}

}  // namespace plat
