// Base64 of RFC 4648, with the line rule of the mail body.
#pragma once

class CBase64 {
  public:
    virtual ~CBase64() = default;

    // Encodes n bytes into output. lineLength 0 or less writes no line breaks; otherwise
    // a CR LF follows every lineLength characters, the last one included. Returns the
    // characters written, the needed size when output is null, or -1 when capacity is too
    // small. No NUL is written.
    int Encode(char* output, const unsigned char* input, int n, int capacity, int lineLength = 76);

    // Decodes len characters, skipping every character outside the alphabet and "=".
    // Returns the bytes decoded, or -1 when capacity is below 3 * (len / 4) or the input
    // does not end on a full group.
    int Decode(const char* input, int len, unsigned char* output, int capacity);
};
