// The timing of a stream: which frames it has and when each one is shown, at a whole or
// fractional rate (30000/1001 frames a second), computed exactly so that an hour of NTSC video
// puts every cue on the frame its time falls on.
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

// The first frame whose time is at or after `milliseconds`: frame n is shown at
// n * denominator / numerator seconds.
uint64_t FirstFrameAtOrAfter(uint64_t milliseconds, FrameRate rate);

// The number of frames at `rate` whose times lie before `durationMilliseconds`.
uint64_t StreamFrameCount(uint32_t durationMilliseconds, FrameRate rate);

// The time of frame `index` in whole milliseconds, rounded down.
uint64_t StreamFrameTime(uint64_t index, FrameRate rate);

} // namespace marquill_host
