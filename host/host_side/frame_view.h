// A read-only look at a picture in pixel format 30: bytes B, G, R, A per pixel, colour
// premultiplied by alpha, top row first.
#pragma once

#include <cstdint>

namespace marquill_host_side {

struct FrameView {
    const uint8_t* pixels = nullptr; // the top row; owned by whoever made the picture
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0; // bytes from one row to the next, at least width * 4
};

} // namespace marquill_host_side
