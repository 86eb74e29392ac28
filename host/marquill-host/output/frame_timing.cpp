#include "output/frame_timing.h"

namespace marquill_host {

uint64_t StreamFrameCount(uint32_t durationMilliseconds, uint32_t framesPerSecond)
{
    // Frame n is shown at n * 1000 / fps ms; count the n with n * 1000 / fps < duration.
    return (uint64_t{durationMilliseconds} * framesPerSecond + 999) / 1000;
}

uint64_t StreamFrameTime(uint64_t index, uint32_t framesPerSecond)
{
    return index * 1000 / framesPerSecond;
}

} // namespace marquill_host
