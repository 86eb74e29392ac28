// The picture of one output frame of a stream: a transparent canvas of straight-alpha B, G, R, A
// pixels with text pictures drawn where the placement puts them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/image.h"
#include "titles/placement.h"

namespace marquill_host {

class Canvas {
public:
    // A fully transparent canvas of width x height pixels, each side at least 1.
    Canvas(uint32_t width, uint32_t height);

    // Makes the canvas fully transparent again.
    void Clear();

    // Copies `picture` (premultiplied) onto the canvas with its top-left corner at `origin`,
    // turning colours into straight alpha; what falls outside the canvas is cut off. The
    // pictures of one frame do not overlap, so each simply replaces what lay under it.
    void Draw(const FrameView& picture, Origin origin);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // The pixels, top row first, rows of width * 4 bytes.
    std::span<const uint8_t> bytes() const { return pixels_; }

private:
    // The rectangle that holds everything drawn since the last Clear; only it needs clearing.
    struct Area {
        uint32_t left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return left >= right || top >= bottom; }
    };

    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> pixels_;
    Area drawn_;
};

} // namespace marquill_host
