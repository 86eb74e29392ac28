#include "output/frame_timing.h"

namespace marquill_host {
namespace {

// Products of a time and a rate, which can pass 64 bits.
__extension__ typedef unsigned __int128 Wide;

} // namespace

uint64_t FirstFrameAtOrAfter(uint64_t milliseconds, FrameRate rate)
{
    // The least n with n * 1000 * denominator >= milliseconds * numerator.
    const Wide scaled = Wide{milliseconds} * rate.numerator;
    const Wide step = Wide{1000} * rate.denominator;
    return static_cast<uint64_t>((scaled + step - 1) / step);
}

uint64_t StreamFrameCount(uint32_t durationMilliseconds, FrameRate rate)
{
    return FirstFrameAtOrAfter(durationMilliseconds, rate);
}

uint64_t StreamFrameTime(uint64_t index, FrameRate rate)
{
    return static_cast<uint64_t>(Wide{index} * 1000 * rate.denominator / rate.numerator);
}

} // namespace marquill_host
