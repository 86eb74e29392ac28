// A digest of a picture's bytes, so that a test can hold a frame to the exact picture it showed
// before without keeping the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace marquill_test {

// FNV-1a over 8-byte words: a different picture of the same size gives another digest.
inline uint64_t Digest(const unsigned char* bytes, size_t count)
{
    uint64_t hash = 14695981039346656037ull;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 1099511628211ull;
    }
    for (; i < count; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

} // namespace marquill_test
