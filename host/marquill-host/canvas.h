// The picture of one output frame of a stream: a transparent canvas of straight-alpha B, G, R, A
// pixels with a text picture placed near its bottom edge.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "frame_view.h"

namespace marquill_host {

// The straight-alpha value of premultiplied colour `c` under alpha `a` (0 when `a` is 0).
uint8_t Unpremultiply(uint8_t c, uint8_t a);

class Canvas {
public:
    // A fully transparent canvas of width x height pixels, each side at least 1.
    Canvas(uint32_t width, uint32_t height);

    // Makes the canvas fully transparent again.
    void Clear();

    // Clears the canvas and puts `picture` on it, centred horizontally, its bottom edge a margin
    // of 5% of the canvas height above the canvas's bottom. What falls outside the canvas is cut
    // off. Colours are turned from premultiplied into straight alpha.
    void Place(const FrameView& picture);

    // The pixels, top row first, rows of width * 4 bytes.
    std::span<const uint8_t> bytes() const { return pixels_; }

    // The bottom margin that Place keeps, in rows.
    uint32_t BottomMargin() const;

private:
    // The rectangle Place last drew into; only it needs clearing.
    struct Area {
        uint32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> pixels_;
    Area drawn_;
};

} // namespace marquill_host
