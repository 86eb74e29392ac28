// The timing of a stream: which frames it has and when each one is shown, at a whole or
// fractional rate (30000/1001 frames a second), computed exactly so that an hour of NTSC video
// puts every cue on the frame its time falls on.
#pragma once

#include <cstdint>

#include "base/frame_rate.h"

namespace marquill_host {

// The first frame whose time is at or after `milliseconds`: frame n is shown at
// n * denominator / numerator seconds.
uint64_t FirstFrameAtOrAfter(uint64_t milliseconds, FrameRate rate);

// The number of frames at `rate` whose times lie before `durationMilliseconds`.
uint64_t StreamFrameCount(uint32_t durationMilliseconds, FrameRate rate);

// The time of frame `index` in whole milliseconds, rounded down.
uint64_t StreamFrameTime(uint64_t index, FrameRate rate);

} // namespace marquill_host
