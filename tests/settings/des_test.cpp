/*
 * Checks the DES class against known answers and then against its own rules for padding and
 * lengths. Keys and blocks come from hex text, SetKey runs before any block is processed, and
 * results are compared as hex text again. Tests with fixed answers ask for the standard expansion
 * table explicitly. The others construct the object without naming a table and compare its results
 * with one another, so they need no published value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "settings/des.h"

namespace {

// Turns 16 hex digits into 8 bytes, the pair at 2 * i giving byte i: "85E8..." starts with 0x85,
// 0xE8. The array reference makes the compiler refuse an output of another size. A pair that does
// not start with a hex digit makes stoul throw.
void FromHex(const char* hex, unsigned char (&out)[8]) {
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<unsigned char>(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16));
    }
}

// Writes the high half of each byte first, so 0x85 gives "85". The digits are upper case to match
// the vectors, which are compared as text.
std::string ToHex(const unsigned char* bytes, int n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < n; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// Known answers of the standard DES (FIPS 46-3), from the validation tests that NIST
// published for it (SP 800-17): the worked example, variable plaintext and variable key
// entries, permutation and substitution table entries.
struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};
constexpr Vector kVectors[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
};

TEST(DES, MatchesThePublishedVectorsOfTheStandard) {
    for (const Vector& v : kVectors) {
        unsigned char key[8], plain[8], out[8], back[8];
        FromHex(v.key, key);
        FromHex(v.plain, plain);
        // A new object for each vector, so no key schedule is carried over from the one before.
        DES des(DES::kStandardExpansion);
        des.SetKey(key);
        des.EncryptBlock(plain, out, DES::Direction::Encipher);
        EXPECT_EQ(ToHex(out, 8), v.cipher) << v.key << " " << v.plain;
        // Deciphers with the same object and key, so one SetKey must serve both directions.
        des.EncryptBlock(out, back, DES::Direction::Decipher);
        EXPECT_EQ(ToHex(back, 8), v.plain) << v.key << " " << v.cipher;
    }
}

// Rivest's test of a DES implementation: alternately enciphering and deciphering a block
// under itself as the key touches every table; sixteen steps give a known value.
TEST(DES, PassesRivestsIteratedTest) {
    unsigned char x[8];
    FromHex("9474B8E8C73BCA7D", x);
    for (int i = 0; i < 16; ++i) {
        DES des(DES::kStandardExpansion);
        // x is the key and the input block of the same step; the result goes to next and replaces
        // x only after both uses.
        des.SetKey(x);
        unsigned char next[8];
        des.EncryptBlock(x, next, i % 2 == 0 ? DES::Direction::Encipher : DES::Direction::Decipher);
        std::memcpy(x, next, 8);
    }
    EXPECT_EQ(ToHex(x, 8), "1B1A2DDB4C642438");
}

TEST(DES, TheParityBitsOfTheKeyAreNotLookedAt) {
    unsigned char key[8], flipped[8], plain[8] = {1, 2, 3, 4, 5, 6, 7, 8}, a[8], b[8];
    FromHex("133457799BBCDFF1", key);
    for (int i = 0; i < 8; ++i) {
        // The parity bit is the lowest of each byte, so 0x13 becomes 0x12. All eight bytes change,
        // yet the results must be equal.
        flipped[i] = static_cast<unsigned char>(key[i] ^ 1);
    }
    DES one, two;
    one.SetKey(key);
    two.SetKey(flipped);
    one.EncryptBlock(plain, a, DES::Direction::Encipher);
    two.EncryptBlock(plain, b, DES::Direction::Encipher);
    EXPECT_EQ(ToHex(a, 8), ToHex(b, 8));
}

TEST(DES, TheBuildsTableDepartsFromTheStandardInOneEntryAtMost) {
    int differences = 0;
    for (int i = 0; i < 48; ++i) {
        // An entry names a bit of the 32-bit half block, counted from 1, so 0 is as wrong as 33.
        EXPECT_GE(DES::kBuildExpansion[i], 1);
        EXPECT_LE(DES::kBuildExpansion[i], 32);
        differences += DES::kBuildExpansion[i] != DES::kStandardExpansion[i] ? 1 : 0;
    }
    // No difference passes as well, so a build with the standard table is accepted.
    EXPECT_LE(differences, 1);
}

TEST(DES, EcbPadsTheLastBlockWithZerosAndChecksLengths) {
    DES des;
    des.SetKey();
    // 19 letters and spaces plus the literal's terminating NUL make up the 20 bytes.
    const unsigned char text[20] = "twenty bytes of tex";
    unsigned char out[24] = {}, back[24] = {};
    struct Case {
        int n, capacity, result;
    } cases[] = {{0, 0, 0},   {1, 8, 8},    {8, 8, 8},   {9, 16, 16},
                 {9, 15, -1}, {20, 24, 24}, {20, 23, -1}};
    // The length is rounded up to a multiple of 8 and the capacity is measured against that: 9
    // bytes need 16, so 15 gives -1, and 20 bytes need 24, so 23 does too. Empty input needs
    // nothing and gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(des.Encrypt(out, text, c.n, c.capacity), c.result) << c.n << " " << c.capacity;
    }
    // Twenty bytes: two blocks as they stand and one of four bytes and four zeros.
    ASSERT_EQ(des.Encrypt(out, text, 20, 24), 24);
    unsigned char last[8] = {'o', 'f', ' ', 't', 'e', 'x', 0, 0};
    // Bytes 16 to 19 are t, e, x and the NUL, so with the four zeros the expected last block is
    // "tex" and five zeros.
    std::memcpy(last, text + 16, 4);
    std::memset(last + 4, 0, 4);
    unsigned char block[8];
    des.EncryptBlock(last, block, DES::Direction::Encipher);
    EXPECT_EQ(ToHex(out + 16, 8), ToHex(block, 8));
    des.EncryptBlock(text + 8, block, DES::Direction::Encipher);
    EXPECT_EQ(ToHex(out + 8, 8), ToHex(block, 8)) << "no chaining between blocks";

    // Decrypt takes its source first, while Encrypt takes its destination first. It returns 24 and
    // not 20: the padding stays, and the caller has to know the real length.
    EXPECT_EQ(des.Decrypt(out, 24, back, 24), 24);
    EXPECT_EQ(std::memcmp(back, text, 20), 0);
    EXPECT_EQ(std::memcmp(back + 20, "\0\0\0\0", 4), 0);
    EXPECT_EQ(des.Decrypt(out, 20, back, 24), -1) << "not a whole number of blocks";
    EXPECT_EQ(des.Decrypt(out, 24, back, 16), -1) << "no room";
    EXPECT_EQ(des.Decrypt(out, 0, back, 0), 0);
}

}  // namespace
