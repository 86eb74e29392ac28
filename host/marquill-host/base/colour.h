// A colour as the command line and subtitle files give it, with straight alpha: what a title's
// text, outline, shadow and box are drawn in.
#pragma once

#include <cstdint>

namespace marquill_host {

// A colour with straight alpha, as the command line gives it.
struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
    bool operator==(const Colour&) const = default;
};

} // namespace marquill_host
