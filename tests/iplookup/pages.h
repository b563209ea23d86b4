// Pages that the IP source tests serve, in the encodings real IP sources use.
#pragma once

#include <string>

inline const std::u16string kDefaultFormat = u"您的IP地址是：[*]";

// "<html>…您的IP地址是：[198.51.100.23] 本机…</html>" in UTF-8 and in CP936.
inline const std::string kUtf8Page =
    "<html><head><meta charset=\"utf-8\"></head><body>\xE6\x82\xA8\xE7\x9A\x84IP\xE5\x9C\xB0"
    "\xE5\x9D\x80\xE6\x98\xAF\xEF\xBC\x9A[198.51.100.23] \xE6\x9C\xAC\xE6\x9C\xBA</body></html>\n";
inline const std::string kCp936Page =
    "<html><head><meta charset=\"gb2312\"></head><body>\xC4\xFA\xB5\xC4IP\xB5\xD8\xD6\xB7"
    "\xCA\xC7\xA3\xBA[198.51.100.23] \xB1\xBE\xBB\xFA</body></html>\n";
inline const std::u16string kPageAddress = u"198.51.100.23";
