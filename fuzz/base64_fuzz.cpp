// Base64 on bytes of the fuzzer's: decoding any text stays within the room it was given,
// and encoding then decoding gives the bytes back, for every line length. A text whose
// last line is full ends in CR LF, which the decoder refuses by design; the text read
// back is the one without it, as a one-line settings value holds it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "check.h"
#include "textcodec/base64.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CBase64 base64;
    const int n = static_cast<int>(size);

    // The input as text: the room Decode asks for, exactly, so that any write beyond it
    // is caught.
    const int room = 3 * (n / 4);
    std::vector<unsigned char> decoded(static_cast<std::size_t>(room));
    const int got = base64.Decode(reinterpret_cast<const char*>(data), n, decoded.data(), room);
    FUZZ_REQUIRE(got >= -1 && got <= room);

    // The input as bytes, the first one choosing the line length (0: no line breaks).
    if (size == 0) {
        return 0;
    }
    const int lineLength = data[0] % 80;
    const auto* bytes = data + 1;
    const int count = n - 1;
    const int needed = base64.Encode(nullptr, bytes, count, 0, lineLength);
    FUZZ_REQUIRE(needed >= 0);
    std::vector<char> text(static_cast<std::size_t>(needed));
    FUZZ_REQUIRE(base64.Encode(text.data(), bytes, count, needed, lineLength) == needed);
    FUZZ_REQUIRE(needed == 0 ||
                 base64.Encode(text.data(), bytes, count, needed - 1, lineLength) == -1);
    int length = needed;
    const int backRoom = 3 * (length / 4);
    std::vector<unsigned char> back(static_cast<std::size_t>(backRoom));
    if (length >= 2 && text[static_cast<std::size_t>(length) - 1] == '\n') {
        FUZZ_REQUIRE(text[static_cast<std::size_t>(length) - 2] == '\r');
        FUZZ_REQUIRE(base64.Decode(text.data(), length, back.data(), backRoom) == -1);
        length -= 2;
    }
    const int backCount = base64.Decode(text.data(), length, back.data(), backRoom);
    FUZZ_REQUIRE(backCount == count);
    FUZZ_REQUIRE(std::equal(bytes, bytes + count, back.begin()));
    return 0;
}
