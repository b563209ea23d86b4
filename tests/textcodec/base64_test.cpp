/*
 * Checks CBase64 in both directions, from the standard vectors to line breaks, refused buffers and
 * stray characters. The Encode and Decode helpers wrap the class with buffers that are large
 * enough, so tests of capacity call the class directly. Decode passes a refusal on as -1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textcodec/base64.h"

namespace {

std::string Encode(const std::string& in, int lineLength = 76) {
    CBase64 b64;
    const auto* bytes = reinterpret_cast<const unsigned char*>(in.data());
    int n = static_cast<int>(in.size());
    // A null output buffer asks only for the size. The second call must then write exactly that
    // many characters.
    int size = b64.Encode(nullptr, bytes, n, 0, lineLength);
    std::vector<char> out(static_cast<size_t>(size) + 1, '\0');
    int written = b64.Encode(out.data(), bytes, n, size, lineLength);
    EXPECT_EQ(written, size);
    return std::string(out.data(), static_cast<size_t>(written));
}

int Decode(const std::string& in, std::string* out = nullptr) {
    CBase64 b64;
    std::vector<unsigned char> buf(in.size() + 4);
    int n = b64.Decode(in.data(), static_cast<int>(in.size()), buf.data(),
                       static_cast<int>(buf.size()));
    // A refused input leaves *out as it was, so a test that reuses the string must check the count
    // first.
    if (out && n >= 0) {
        out->assign(buf.begin(), buf.begin() + n);
    }
    return n;
}

TEST(Base64, EncodesTheStandardVectors) {
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode(c.in), c.out);
        std::string back;
        EXPECT_EQ(Decode(c.out, &back), static_cast<int>(std::string(c.in).size()));
        EXPECT_EQ(back, c.in);
    }
    // The explicit length keeps the zero byte, which would otherwise end the literal. The bits
    // split into 63, 63, 56 and 0, which gives "//4A".
    EXPECT_EQ(Encode(std::string("\xFF\xFE\x00", 3)), "//4A");
}

TEST(Base64, LineRuleAtSeventySixCharacters) {
    std::string b57(57, 'a'), b58(58, 'a');
    CBase64 b64;
    auto size = [&](const std::string& s, int line) {
        return b64.Encode(nullptr, reinterpret_cast<const unsigned char*>(s.data()),
                          static_cast<int>(s.size()), 0, line);
    };
    EXPECT_EQ(size("", 76), 0);
    // 57 bytes make 19 groups, or 76 characters, plus CR LF: 78. 58 bytes make 20 groups, or 80
    // characters, plus one CR LF after the 76th: 82. The short last line gets no line break.
    EXPECT_EQ(size(b57, 76), 78);
    EXPECT_EQ(size(b58, 76), 82);
    std::string e57 = Encode(b57);
    ASSERT_EQ(e57.size(), 78u);
    EXPECT_EQ(e57.substr(76), "\r\n") << "a full last line ends with CR LF too";
    std::string e58 = Encode(b58);
    ASSERT_EQ(e58.size(), 82u);
    EXPECT_EQ(e58.substr(76, 2), "\r\n");
    EXPECT_EQ(e58.substr(78), "YQ==");
    // No line breaks: exactly L characters.
    EXPECT_EQ(size(b58, 0), 80);
    EXPECT_EQ(Encode(b58, 0).find('\r'), std::string::npos);
    EXPECT_EQ(size(b58, -1), 80);
}

TEST(Base64, EncodeRefusesATooSmallBuffer) {
    CBase64 b64;
    char out[8];
    const unsigned char in[] = {'a', 'b', 'c', 'd'};
    // Four bytes need two groups, so 8 characters. The capacity counts no terminating zero: 8 is
    // enough and 7 is refused.
    EXPECT_EQ(b64.Encode(out, in, 4, 7), -1);
    EXPECT_EQ(b64.Encode(out, in, 4, 8), 8);
}

TEST(Base64, DecodeRefusesInputThatDoesNotEndOnAGroup) {
    std::string e57 = Encode(std::string(57, 'q'));
    EXPECT_EQ(Decode(e57), -1) << "the trailing CR LF after the last group";
    // Without its CR LF the same text decodes: 76 characters are 19 groups of 3 bytes.
    EXPECT_EQ(Decode(e57.substr(0, 76)), 57);
    EXPECT_EQ(Decode("Zm9vYmF"), -1) << "a cut group";
    EXPECT_EQ(Decode("Zm9"), -1) << "fewer than four usable characters";
    EXPECT_EQ(Decode("\r\n"), -1);
    EXPECT_EQ(Decode(""), 0);
}

TEST(Base64, DecodeSkipsForeignCharactersAndCountsOnlyFinalPadding) {
    std::string out;
    EXPECT_EQ(Decode("Zm9v\r\nYmFy", &out), 6);
    EXPECT_EQ(out, "foobar");
    // Space, '-' and '*' are dropped before grouping, which leaves "Zm9vYmFy". The '-' is not
    // taken as a digit of the URL-safe alphabet.
    EXPECT_EQ(Decode("Zm 9v-Ym*Fy", &out), 6);
    EXPECT_EQ(Decode("Zg=="), 1);
    EXPECT_EQ(Decode("Zm8="), 2);
    // Padding inside the text decodes as zero values and does not stop the decoding.
    EXPECT_EQ(Decode("Zg==Zm9v", &out), 6);
    // "Zg==" in the middle yields 'f' and two zero bytes, then "Zm9v" yields "foo". Only padding
    // at the end would shorten the count.
    EXPECT_EQ(out, std::string("f\0\0foo", 6));
}

TEST(Base64, DecodeChecksTheCapacityFirst) {
    CBase64 b64;
    unsigned char out[6];
    EXPECT_EQ(b64.Decode("Zm9vYmFy", 8, out, 5), -1);
    // Eight characters without padding give 6 bytes, so a capacity of 6 is the exact limit.
    EXPECT_EQ(b64.Decode("Zm9vYmFy", 8, out, 6), 6);
    EXPECT_EQ(b64.Decode("", 0, out, 0), 0);
}

}  // namespace
