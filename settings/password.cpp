#include "settings/password.h"

#include <vector>

#include "settings/des.h"
#include "textcodec/base64.h"
#include "textcodec/textcodec.h"

std::u16string EncryptPassword(const std::u16string& strPwd) {
    if (strPwd.empty()) {
        return strPwd;
    }
    std::string bytes = WideToAnsi(strPwd.c_str());
    int n = static_cast<int>(bytes.size());
    DES des;
    des.SetKey();
    int m = (n + 7) / 8 * 8;
    std::vector<unsigned char> enciphered(static_cast<size_t>(m) + 1, 0);
    des.Encrypt(enciphered.data(), reinterpret_cast<const unsigned char*>(bytes.data()), n, m);
    // Without line breaks: a value of settings.ini is one line, and the decoder reads the
    // text the same with or without them.
    CBase64 base64;
    int size = base64.Encode(nullptr, enciphered.data(), m, 0, 0);
    if (size < 0) {
        return {};
    }
    std::vector<char> text(static_cast<size_t>(size) + 1, 0);
    base64.Encode(text.data(), enciphered.data(), m, size, 0);
    return AnsiToWide(text.data());
}

std::u16string DecryptPassword(const std::u16string& strPwd) {
    if (strPwd.empty()) {
        return strPwd;
    }
    std::string text = WideToAnsi(strPwd.c_str());
    int t = static_cast<int>(text.size());
    int capacity = 3 * (t / 4);
    std::vector<unsigned char> decoded(static_cast<size_t>(capacity) + 1, 0);
    CBase64 base64;
    int c = base64.Decode(text.data(), t, decoded.data(), capacity);
    if (c < 0) {
        return {};
    }
    DES des;
    des.SetKey();
    // One byte more than the data keeps the text terminated when no padding ends it.
    std::vector<unsigned char> clear(static_cast<size_t>(c) + 1, 0);
    if (des.Decrypt(decoded.data(), c, clear.data(), c) < 0) {
        return {};
    }
    return AnsiToWide(reinterpret_cast<const char*>(clear.data()));
}
