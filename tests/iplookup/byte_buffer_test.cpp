/*
 * Checks how ByteBuffer grows, caps, reads and clears its storage. Each test builds its own buffer
 * from a maximum and a growth step, then compares both the returned counts and the public fields.
 */
#include "iplookup/byte_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes all stored bytes from the start, whatever the read position; the explicit length keeps
// zero bytes.
std::string Bytes(const ByteBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.data.get()),
                       static_cast<std::size_t>(b.length));
}

TEST(ByteBufferTest, GrowsInStepsAndZeroFillsNewSpace) {
    ByteBuffer b(2147483647, 1024);
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.append("abc", 3), 3);
    EXPECT_EQ(b.capacity, 1024);
    for (int i = 3; i < b.capacity; ++i) {
        ASSERT_EQ(b.data[static_cast<std::size_t>(i)], 0) << i;
    }
    // A request bigger than one step grows by exactly what it needs.
    std::vector<char> big(3000, 'x');
    // 3 + 3000 = 3003 is 1979 beyond the capacity of 1024, more than one step, so the result is
    // neither 2048 nor 3072.
    EXPECT_EQ(b.append(big.data(), 3000), 3000);
    EXPECT_EQ(b.capacity, 3003);
    EXPECT_EQ(b.length, 3003);
    EXPECT_EQ(Bytes(b).substr(0, 4), "abcx");
}

TEST(ByteBufferTest, StopsAtItsMaximumAndStoresWhatFits) {
    // The chunk-size line: 20 bytes at a time, never more than 100.
    ByteBuffer b(100, 20);
    std::string line(90, '1');
    EXPECT_EQ(b.append(line.data(), 90), 90);
    EXPECT_EQ(b.capacity, 90);  // more than a step: grown by what was needed
    // Only 10 places are left, so "kl" is dropped and the return value reports it. A full step
    // would give 110, hence the cap at 100.
    EXPECT_EQ(b.append("abcdefghijkl", 12), 10);
    EXPECT_EQ(b.capacity, 100);
    EXPECT_EQ(b.length, 100);
    EXPECT_EQ(Bytes(b).substr(90), "abcdefghij");
    EXPECT_EQ(b.append("z", 1), 0);
    EXPECT_EQ(b.append("z", 0), 0);
    EXPECT_EQ(b.append(nullptr, 5), 0);
    EXPECT_EQ(b.capacity, 100);
}

TEST(ByteBufferTest, ReadsFromItsReadPositionAndSeeksWithinItsLength) {
    ByteBuffer b(64, 8);
    b.append("hello world", 11);
    char out[16] = {};
    EXPECT_EQ(b.read(out, 5), 5);
    EXPECT_EQ(std::string(out, 5), "hello");
    EXPECT_EQ(b.readByte(), ' ');
    EXPECT_EQ(b.read(out, 100), 5);
    EXPECT_EQ(std::string(out, 5), "world");
    EXPECT_EQ(b.read(out, 1), 0);
    // At the end readByte gives 0, which looks the same as a stored zero byte.
    EXPECT_EQ(b.readByte(), 0);

    // Positions count from the start and are clamped to 0 and the length, 11.
    b.seek(-5);
    EXPECT_EQ(b.readPos, 0);
    b.seek(1000);
    EXPECT_EQ(b.readPos, 11);
    b.seek(7);
    EXPECT_EQ(b.readByte(), 'o');
}

TEST(ByteBufferTest, ClearFreesTheBytesAndKeepsTheLimits) {
    ByteBuffer b(100, 20);
    b.append("abc", 3);
    // Moves the read position off zero, so that the check after clear means something.
    b.readByte();
    b.clear();
    EXPECT_EQ(b.data, nullptr);
    EXPECT_EQ(b.capacity, 0);
    EXPECT_EQ(b.readPos, 0);
    EXPECT_EQ(b.writePos, 0);
    EXPECT_EQ(b.length, 0);
    EXPECT_EQ(b.maxCapacity, 100);
    EXPECT_EQ(b.growStep, 20);
    EXPECT_EQ(b.append("xy", 2), 2);
    EXPECT_EQ(b.capacity, 20);
    EXPECT_EQ(Bytes(b), "xy");
}

}  // namespace
