// What the fuzz targets that feed a stream in pieces share: the first byte says how many of the bytes
// after it choose the pieces' sizes, and the rest is the stream.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzzing {

struct ChunkedInput {
    std::string_view sizes;
    std::string_view stream;
};

// None for an empty input.
inline bool SplitInput(const uint8_t* data, std::size_t size, ChunkedInput& input) {
    if (size == 0) return false;
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t sizeCount = std::min<std::size_t>(data[0] % 8, size - 1);
    input.sizes = all.substr(1, sizeCount);
    input.stream = all.substr(1 + sizeCount);
    return true;
}

}  // namespace fuzzing
