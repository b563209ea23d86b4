/*
 * Appends go in at writePos and reads come out at readPos, so stored bytes can be read again after
 * a seek back. Only append allocates, through grow, and clear drops the storage along with both
 * positions.
 */
#include "iplookup/byte_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

ByteBuffer::ByteBuffer(std::int32_t maxCapacity_, std::int32_t growStep_)
    : maxCapacity(maxCapacity_), growStep(growStep_) {}

void ByteBuffer::grow(std::int32_t need) {
    // With a limit of 100 and a growStep of 20, needing 30 more at capacity 0 gives a step of 30,
    // but at capacity 90 only the remaining 10.
    const std::int32_t room = maxCapacity - capacity;
    std::int32_t step = std::min(growStep, room);
    if (need > room) {
        step = room;
    } else if (need > step) {
        step = need;
    }
    if (step <= 0) {
        return;
    }
    // Out of memory simply means nothing more fits; the caller sees a short append.
    std::unique_ptr<unsigned char[]> bigger(new (std::nothrow) unsigned char[capacity + step]);
    if (!bigger) {
        return;
    }
    if (capacity > 0) {
        std::memcpy(bigger.get(), data.get(), static_cast<std::size_t>(capacity));
    }
    std::memset(bigger.get() + capacity, 0, static_cast<std::size_t>(step));
    data = std::move(bigger);
    capacity += step;
}

std::int32_t ByteBuffer::append(const void* bytes, std::int32_t count) {
    if (bytes == nullptr || count <= 0) {
        return 0;
    }
    const std::int32_t free = capacity - writePos;
    if (free < count) {
        grow(count - free);
    }
    // When growth fell short, the leading bytes that fit are still stored.
    const std::int32_t k = std::min(count, capacity - writePos);
    if (k <= 0) {
        return 0;
    }
    std::memcpy(data.get() + writePos, bytes, static_cast<std::size_t>(k));
    writePos += k;
    length = std::max(length, writePos);
    return k;
}

std::int32_t ByteBuffer::read(void* destination, std::int32_t count) {
    const std::int32_t k = std::min(count, length - readPos);
    if (destination == nullptr || k <= 0) {
        return 0;
    }
    std::memcpy(destination, data.get() + readPos, static_cast<std::size_t>(k));
    readPos += k;
    return k;
}

unsigned char ByteBuffer::readByte() {
    if (readPos >= length) {
        return 0;
    }
    return data[static_cast<std::size_t>(readPos++)];
}

void ByteBuffer::seek(std::int32_t position) {
    // A negative position becomes 0: with a 2-byte head, receiveHead seeks to -2 and its read of 4
    // returns 2.
    readPos = std::clamp(position, 0, length);
}

void ByteBuffer::clear() {
    data.reset();
    capacity = 0;
    readPos = 0;
    writePos = 0;
    length = 0;
}
