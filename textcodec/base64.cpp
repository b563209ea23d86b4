/*
 * Turns bytes into Base64 text and back, three bytes to a group of four characters. Encode works
 * out the exact size before writing, so a call with null output measures for a second call that
 * fills. Decode collects usable characters into groups and writes three bytes for each. Neither
 * keeps state between calls.
 */
#include "textcodec/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kInvalid = -1;

int Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Padding supplies zero bits; Decode checks the character itself to tell it from 'A', which is
    // also 0.
    if (c == '=')
        return 0;
    return kInvalid;
}

}  // namespace

int CBase64::Encode(char* output, const unsigned char* input, int n, int capacity, int lineLength) {
    if (n < 0 || (n > 0 && !input)) {
        return -1;
    }
    // Computed in 64 bits so a large n cannot overflow. With n = 4 and lineLength 4: 8 characters
    // plus two CR LF pairs, 12 in all.
    long long chars = 4LL * ((static_cast<long long>(n) + 2) / 3);
    long long size = chars + (lineLength > 0 ? 2 * (chars / lineLength) : 0);
    if (size > 0x7FFFFFFF) {
        return -1;
    }
    if (!output) {
        return static_cast<int>(size);
    }
    if (capacity < size) {
        return -1;
    }
    int written = 0;
    int count = 0;
    auto put = [&](char c) {
        output[written++] = c;
        // Counts characters without the line breaks, which written includes.
        ++count;
        if (lineLength > 0 && count % lineLength == 0) {
            output[written++] = '\r';
            output[written++] = '\n';
        }
    };
    for (int i = 0; i < n; i += 3) {
        unsigned b0 = input[i];
        unsigned b1 = i + 1 < n ? input[i + 1] : 0;
        unsigned b2 = i + 2 < n ? input[i + 2] : 0;
        put(kAlphabet[b0 >> 2]);
        put(kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)]);
        put(i + 1 < n ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=');
        put(i + 2 < n ? kAlphabet[b2 & 0x3F] : '=');
    }
    return written;
}

int CBase64::Decode(const char* input, int len, unsigned char* output, int capacity) {
    // Whole groups are written before padding is taken off, so "TQ==" needs room for 3 bytes
    // though it yields 1.
    if (capacity < 3 * (len / 4)) {
        return -1;
    }
    if (len <= 0) {
        return 0;
    }
    if (!input || !output) {
        return -1;
    }
    unsigned char group[4];
    int inGroup = 0;
    int count = 0;
    int padding = 0;
    for (int i = 0; i < len; ++i) {
        auto c = static_cast<unsigned char>(input[i]);
        if (Value(c) == kInvalid) {
            continue;
        }
        group[inGroup++] = c;
        if (inGroup < 4) {
            continue;
        }
        int v[4];
        for (int k = 0; k < 4; ++k) {
            v[k] = Value(group[k]);
        }
        // The capacity check covers every full group: usable characters never exceed len.
        output[count++] = static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4));
        output[count++] = static_cast<unsigned char>(((v[1] & 0x0F) << 4) | (v[2] >> 2));
        output[count++] = static_cast<unsigned char>(((v[2] & 0x03) << 6) | v[3]);
        padding = group[3] == '=' ? (group[2] == '=' ? 2 : 1) : 0;
        inGroup = 0;
    }
    // Input that does not end exactly at the end of a group, trailing skipped characters
    // included, is refused.
    auto last = static_cast<unsigned char>(input[len - 1]);
    if (inGroup != 0 || count == 0 || Value(last) == kInvalid) {
        return -1;
    }
    // "TQ==" wrote 77, 0, 0 with padding 2, so 1 is returned.
    return count - padding;
}
