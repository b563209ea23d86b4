// The fuzzer's input as bytes cut into segments of its choosing: the first byte says how
// many cut bytes follow (up to 15), each cut byte the length of one segment (1 to 256);
// the rest are the bytes, the last segment taking what the cuts leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Segmented {
    std::string bytes;
    std::vector<std::string> segments;
};

inline Segmented Segment(const std::uint8_t* data, std::size_t size) {
    Segmented out;
    std::size_t cuts = size > 0 ? data[0] % 16 : 0;
    std::size_t at = size > 0 ? 1 : 0;
    std::vector<std::size_t> lengths;
    for (; cuts > 0 && at < size; --cuts, ++at) {
        lengths.push_back(std::size_t{data[at]} + 1);
    }
    out.bytes.assign(reinterpret_cast<const char*>(data) + at, size - at);
    std::size_t from = 0;
    for (std::size_t length : lengths) {
        if (from >= out.bytes.size()) {
            break;
        }
        out.segments.push_back(out.bytes.substr(from, length));
        from += length;
    }
    if (from < out.bytes.size()) {
        out.segments.push_back(out.bytes.substr(from));
    }
    return out;
}
