// Reads a frame of pixel format 30 (bytes B, G, R, A; premultiplied) into a plain picture and
// measures it by properties: where the ink is, whether the bytes obey the alpha rule.
#pragma once

#include "plugin_objects.h"
#include "raw_video_frame.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace marquill_test {

struct Pixel {
    uint8_t b, g, r, a;
};

struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<Pixel> pixels; // top row first

    const Pixel& at(unsigned x, unsigned y) const { return pixels[size_t{y} * width + x]; }
};

inline Picture ReadPicture(TavrinBased::IRawVideoFrame* frame)
{
    const marquill_host_side::PlaneView plane = marquill_host_side::ReadPlane(*frame);
    Picture picture;
    picture.width = plane.width;
    picture.height = plane.height;
    picture.pixels.resize(size_t{picture.width} * picture.height);
    for (unsigned y = 0; y < picture.height && plane.pixels != nullptr; ++y)
        std::memcpy(&picture.pixels[size_t{y} * picture.width],
                    plane.pixels + size_t{y} * plane.pitch, size_t{picture.width} * 4);
    return picture;
}

// The smallest box holding every pixel with any non-zero byte; empty when there is none.
struct Box {
    unsigned left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
};

inline Box InkBox(const Picture& picture)
{
    Box box{picture.width, picture.height, 0, 0};
    for (unsigned y = 0; y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            const Pixel& p = picture.at(x, y);
            if (p.a == 0 && p.r == 0 && p.g == 0 && p.b == 0)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::max(box.bottom, y + 1);
        }
    }
    return box;
}

// True when both pictures have the same size and the same bytes.
inline bool SamePicture(const Picture& a, const Picture& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Pixel)) == 0;
}

// True when no colour byte is above its pixel's alpha.
inline bool IsPremultiplied(const Picture& picture)
{
    return std::all_of(picture.pixels.begin(), picture.pixels.end(),
                       [](const Pixel& p) { return p.r <= p.a && p.g <= p.a && p.b <= p.a; });
}

// The summed alpha of all pixels: how much ink there is.
inline uint64_t Ink(const Picture& picture)
{
    uint64_t total = 0;
    for (const Pixel& p : picture.pixels)
        total += p.a;
    return total;
}

// The summed alpha of row `y`.
inline uint64_t RowInk(const Picture& picture, unsigned y)
{
    uint64_t total = 0;
    for (unsigned x = 0; x < picture.width; ++x)
        total += picture.at(x, y).a;
    return total;
}

} // namespace marquill_test
