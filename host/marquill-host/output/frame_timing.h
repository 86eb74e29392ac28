// The timing of a stream: which frames it has and when each one is shown.
#pragma once

#include <cstdint>

namespace marquill_host {

// The number of frames at `framesPerSecond` (at least 1) whose times lie before
// `durationMilliseconds`.
uint64_t StreamFrameCount(uint32_t durationMilliseconds, uint32_t framesPerSecond);

// The time of frame `index` in whole milliseconds, rounded down.
uint64_t StreamFrameTime(uint64_t index, uint32_t framesPerSecond);

} // namespace marquill_host
