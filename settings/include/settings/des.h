// DES of FIPS 46-3 on single blocks and in ECB mode with zero padding: the cipher of the
// stored password. Every bit is held in a byte of its own, bit 1 being the most
// significant bit of the first byte.
#pragma once

class DES {
  public:
    enum class Direction { Encipher, Decipher };

    // The expansion table of FIPS 46-3: which bit of R feeds each of the 48 positions.
    static const unsigned char kStandardExpansion[48];
    // The table of this build: the standard one, or with its one configured entry changed.
    static const unsigned char kBuildExpansion[48];

    // The build's expansion table; another (the standard one, for its test vectors) may
    // be given.
    DES();
    explicit DES(const unsigned char (&expansion)[48]);
    virtual ~DES() = default;

    // Builds the round keys from the build-time key, or from the given 8 bytes. The
    // parity bits are dropped by the first key permutation.
    void SetKey();
    void SetKey(const unsigned char (&key)[8]);

    // ECB over n bytes, the last block filled up with zeros: returns 8 * ceil(n / 8), or -1
    // when capacity is below that.
    int Encrypt(unsigned char* output, const unsigned char* input, int n, int capacity);
    // Returns n, or -1 when n is not a multiple of 8 or capacity is below n.
    int Decrypt(const unsigned char* input, int n, unsigned char* output, int capacity);
    void EncryptBlock(const unsigned char* input, unsigned char* output, Direction direction);

  private:
    const unsigned char* expansion_;
    unsigned char block_[64] = {};
    unsigned char key_[64] = {};
    unsigned char roundKeys_[16][48] = {};
};
