/*
 * Enciphers and deciphers bytes with DES in blocks of 8, each block on its own, using an expansion
 * table that a build may alter in one entry. Bits are held one per byte so that the tables can
 * index them directly. SetKey derives the sixteen round keys and must run before Encrypt or
 * Decrypt, which cut the data into blocks for EncryptBlock. The working block is a member, so one
 * object must not be used by two threads at once.
 */
#include "settings/des.h"

#include <cstring>

#include "settings/build_config.h"

namespace {

// The tables of FIPS 46-3; entries count bits from 1.
constexpr unsigned char kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

// The inverse of the initial permutation: that one moves bit 58 to place 1, and entry 58 here is
// 1.
constexpr unsigned char kFinalPermutation[64] = {
    40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
    62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
    51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25};

// The same values as DES::kStandardExpansion, and the base of the build's table; the two have to
// stay equal.
constexpr unsigned char kStandardE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr unsigned char kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                            26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                            3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the 64 key bits. Bits 8, 16 and so on up to 64 do not occur, so the lowest bit of
// each key byte has no effect.
constexpr unsigned char kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr unsigned char kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The places add up to 28, so after sixteen rounds each half is back where it started.
constexpr unsigned char kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr unsigned char kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Text enciphered with one key and expansion table can only be read back with the same pair, so a
// build that changes either can't read what an earlier setting wrote.
constexpr unsigned char kBuildKey[8] = {ZEMBRA_PASSWORD_KEY_BYTES};

// Position 0 leaves the standard table as it is; 1 to 48 names the entry to replace. The
// replacement must be 1 to 32 because EncryptBlock uses it, less one, as an index into the 32 bits
// of the right half.
static_assert(ZEMBRA_PASSWORD_E_POSITION >= 0 && ZEMBRA_PASSWORD_E_POSITION <= 48);
static_assert(ZEMBRA_PASSWORD_E_POSITION == 0 ||
              (ZEMBRA_PASSWORD_E_BIT >= 1 && ZEMBRA_PASSWORD_E_BIT <= 32));

// The most significant bit comes first, as the tables number them: a first byte of 0x80 sets
// bits[0] alone. Pack is the reverse.
void Spread(const unsigned char* bytes, int count, unsigned char* bits) {
    for (int i = 0; i < count; ++i) {
        for (int b = 0; b < 8; ++b) {
            bits[i * 8 + b] = static_cast<unsigned char>((bytes[i] >> (7 - b)) & 1);
        }
    }
}

void Pack(const unsigned char* bits, int count, unsigned char* bytes) {
    for (int i = 0; i < count; ++i) {
        unsigned value = 0;
        for (int b = 0; b < 8; ++b) {
            value = (value << 1) | bits[i * 8 + b];
        }
        bytes[i] = static_cast<unsigned char>(value);
    }
}

// out[i] = in[table[i] - 1] for n entries; in and out must not overlap.
void Permute(const unsigned char* in, const unsigned char* table, int n, unsigned char* out) {
    for (int i = 0; i < n; ++i) {
        out[i] = in[table[i] - 1];
    }
}

// Works through a copy because each place is read after others have been overwritten. With places
// at 1, the first bit moves to index 27.
void RotateLeft(unsigned char* half, int places) {
    unsigned char copy[28];
    for (int i = 0; i < 28; ++i) {
        copy[i] = half[(i + places) % 28];
    }
    std::memcpy(half, copy, sizeof copy);
}

}  // namespace

const unsigned char DES::kStandardExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

namespace {
struct BuildTable {
    unsigned char e[48];
};
// Evaluated at compile time, so the table is complete before any constructor of a global object
// could use it.
constexpr BuildTable MakeBuildTable() {
    BuildTable t{};
    for (int i = 0; i < 48; ++i) {
        t.e[i] = kStandardE[i];
    }
    if (ZEMBRA_PASSWORD_E_POSITION != 0) {
        t.e[ZEMBRA_PASSWORD_E_POSITION - 1] = ZEMBRA_PASSWORD_E_BIT;
    }
    return t;
}
constexpr BuildTable kBuildTable = MakeBuildTable();
}  // namespace

// An array can't be initialised from another array, so the entries are spelled out one by one.
const unsigned char DES::kBuildExpansion[48] = {
#define E(i) kBuildTable.e[i]
    E(0),  E(1),  E(2),  E(3),  E(4),  E(5),  E(6),  E(7),  E(8),  E(9),  E(10), E(11), E(12),
    E(13), E(14), E(15), E(16), E(17), E(18), E(19), E(20), E(21), E(22), E(23), E(24), E(25),
    E(26), E(27), E(28), E(29), E(30), E(31), E(32), E(33), E(34), E(35), E(36), E(37), E(38),
    E(39), E(40), E(41), E(42), E(43), E(44), E(45), E(46), E(47)
#undef E
};

DES::DES() : expansion_(kBuildExpansion) {}

DES::DES(const unsigned char (&expansion)[48]) : expansion_(expansion) {}

void DES::SetKey() {
    SetKey(kBuildKey);
}

// key_ first holds the 64 key bits, then the 56 chosen ones as two halves of 28. The halves are
// rotated cumulatively, each round going on from the last.
void DES::SetKey(const unsigned char (&key)[8]) {
    Spread(key, 8, key_);
    unsigned char cd[56];
    // Goes through cd because Permute can't work in place.
    Permute(key_, kPermutedChoice1, 56, cd);
    std::memcpy(key_, cd, sizeof cd);
    for (int round = 0; round < 16; ++round) {
        RotateLeft(key_, kRotations[round]);
        RotateLeft(key_ + 28, kRotations[round]);
        Permute(key_, kPermutedChoice2, 48, roundKeys_[round]);
    }
}

// One routine serves both directions: deciphering differs only in taking the round keys from last
// to first. The input is unpacked before any output is written, so both may be the same block.
void DES::EncryptBlock(const unsigned char* input, unsigned char* output, Direction direction) {
    unsigned char bits[64];
    Spread(input, 8, bits);
    Permute(bits, kInitialPermutation, 64, block_);
    unsigned char* left = block_;
    unsigned char* right = block_ + 32;
    for (int round = 0; round < 16; ++round) {
        const unsigned char* k = roundKeys_[direction == Direction::Encipher ? round : 15 - round];
        // f(R, K) = P(S(E(R) xor K))
        unsigned char x[48];
        for (int i = 0; i < 48; ++i) {
            x[i] = static_cast<unsigned char>(right[expansion_[i] - 1] ^ k[i]);
        }
        unsigned char s[32];
        for (int box = 0; box < 8; ++box) {
            const unsigned char* six = x + box * 6;
            // The outer two of the six bits choose the row and the inner four the column. For
            // 011011 the row is 1 and the column 13, so the first box gives its entry 29, which is
            // 5, or bits 0101.
            int row = six[0] * 2 + six[5];
            int column = six[1] * 8 + six[2] * 4 + six[3] * 2 + six[4];
            unsigned char value = kSBoxes[box][row * 16 + column];
            for (int b = 0; b < 4; ++b) {
                s[box * 4 + b] = static_cast<unsigned char>((value >> (3 - b)) & 1);
            }
        }
        unsigned char f[32];
        Permute(s, kPermutation, 32, f);
        // The old right half becomes the new left one, and left xor f becomes the new right.
        for (int i = 0; i < 32; ++i) {
            unsigned char newRight = static_cast<unsigned char>(left[i] ^ f[i]);
            left[i] = right[i];
            right[i] = newRight;
        }
    }
    // The halves are swapped after the last round: R16 L16 goes into the final permutation.
    unsigned char preOutput[64];
    std::memcpy(preOutput, right, 32);
    std::memcpy(preOutput + 32, left, 32);
    Permute(preOutput, kFinalPermutation, 64, bits);
    Pack(bits, 8, output);
}

// Returns the number of bytes written, or -1 when n is negative or the output too small; nothing
// is written then.
int DES::Encrypt(unsigned char* output, const unsigned char* input, int n, int capacity) {
    if (n < 0) {
        return -1;
    }
    // Rounds up to whole blocks: 13 gives 16, 16 stays 16, and 0 gives 0.
    int m = (n + 7) / 8 * 8;
    if (capacity < m) {
        return -1;
    }
    int full = n / 8;
    for (int i = 0; i < full; ++i) {
        EncryptBlock(input + i * 8, output + i * 8, Direction::Encipher);
    }
    // The last partial block is filled up with zero bytes. The original length is not recorded in
    // the output.
    if (n % 8 != 0) {
        unsigned char last[8] = {};
        std::memcpy(last, input + full * 8, static_cast<size_t>(n % 8));
        EncryptBlock(last, output + full * 8, Direction::Encipher);
    }
    return m;
}

// Takes whole blocks only and returns n, so any zero bytes that Encrypt added are part of the
// result.
int DES::Decrypt(const unsigned char* input, int n, unsigned char* output, int capacity) {
    if (n < 0 || n % 8 != 0 || capacity < n) {
        return -1;
    }
    for (int i = 0; i < n / 8; ++i) {
        EncryptBlock(input + i * 8, output + i * 8, Direction::Decipher);
    }
    return n;
}
