// A frame rate as the command line and a probed video give it: a whole or fractional number of
// frames a second (30000/1001), kept as a fraction so that frame times are computed exactly.
#pragma once

#include <cstdint>

namespace marquill_host {

// numerator / denominator frames a second, both at least 1.
struct FrameRate {
    uint32_t numerator = 25;
    uint32_t denominator = 1;

    FrameRate() = default;
    // A whole number of frames a second.
    FrameRate(uint32_t perSecond) : numerator(perSecond) {} // NOLINT: a rate of whole frames
    FrameRate(uint32_t num, uint32_t den) : numerator(num), denominator(den) {}
    bool operator==(const FrameRate&) const = default;
};

} // namespace marquill_host
