// What a frame shows, held without keeping the picture: its size, whether its plane is laid out
// as the renderer promises, and a digest of its bytes; and a host writing over a frame it was
// given, as it may.
#pragma once

#include "raw_video_frame.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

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

// A frame as a read shows it.
struct ShownFrame {
    unsigned width = 0;
    unsigned height = 0;
    bool laidOut = false; // 128-byte aligned, rows of exactly width x 4 bytes
    uint64_t digest = 0;  // of the pixels, when laid out

    uint64_t bytes() const { return uint64_t{width} * height * 4; }
    bool operator==(const ShownFrame&) const = default;
};

// What `frame` shows; all zero for a null frame.
inline ShownFrame ReadShownFrame(TavrinBased::IRawVideoFrame* frame)
{
    ShownFrame shown;
    if (frame == nullptr)
        return shown;
    frame->GetDimension(&shown.width, &shown.height);
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    const unsigned char* data = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
    shown.laidOut = data != nullptr && reinterpret_cast<uintptr_t>(data) % 128 == 0 &&
                    pitch == shown.width * 4 && rowBytes == pitch && rows == shown.height;
    if (shown.laidOut)
        shown.digest = Digest(data, size_t{pitch} * rows);
    return shown;
}

// A frame's size and the digest of its pixels (0 where its plane is not laid out as the renderer
// promises), as a table of known pictures holds them.
struct FrameDigest {
    unsigned width = 0;
    unsigned height = 0;
    uint64_t digest = 0;

    bool operator==(const FrameDigest&) const = default;
};

inline FrameDigest DigestOf(TavrinBased::IRawVideoFrame* frame)
{
    const ShownFrame shown = ReadShownFrame(frame);
    return FrameDigest{shown.width, shown.height, shown.laidOut ? shown.digest : 0};
}

// `digest` as a table of known pictures writes it: {width, height, 0x...ull}.
inline std::string Described(const FrameDigest& digest)
{
    char text[96];
    std::snprintf(text, sizeof text, "{%u, %u, 0x%016" PRIx64 "ull}", digest.width, digest.height,
                  digest.digest);
    return text;
}

// Writes `value` over every byte of the rows of `frame`'s pixels, as a host may write into a
// frame it was given; returns where the pixels are, null when the frame has none.
inline const unsigned char* WriteOverPixels(TavrinBased::IRawVideoFrame* frame, unsigned char value)
{
    if (frame == nullptr)
        return nullptr;
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    unsigned char* data = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
    for (unsigned y = 0; data != nullptr && y < rows; ++y)
        std::memset(data + size_t{y} * pitch, value, rowBytes);
    return data;
}

} // namespace marquill_test
