// A small growable byte buffer with a read and a write position, used for the request,
// the response head, the chunk-size line and the page body.
#pragma once

#include <cstdint>
#include <memory>

class ByteBuffer {
  public:
    ByteBuffer(std::int32_t maxCapacity, std::int32_t growStep);
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Stores up to count bytes at writePos, growing first; fewer only when maxCapacity is
    // reached (or memory runs out). Returns the number stored.
    std::int32_t append(const void* bytes, std::int32_t count);
    // Copies up to count bytes from readPos and advances it. Returns the number copied.
    std::int32_t read(void* destination, std::int32_t count);
    // The byte at readPos (advancing it), or 0 when none is left.
    unsigned char readByte();
    void seek(std::int32_t position);
    // Frees the bytes; the limits stay.
    void clear();

    // Null while empty.
    std::unique_ptr<unsigned char[]> data;
    std::int32_t capacity = 0;
    std::int32_t readPos = 0;
    std::int32_t writePos = 0;
    std::int32_t length = 0;
    std::int32_t maxCapacity;
    std::int32_t growStep;

  private:
    void grow(std::int32_t need);
};
