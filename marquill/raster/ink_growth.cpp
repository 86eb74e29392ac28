/*
 * Measures how far ink hangs over each picture edge, judging every side alone.
 */
#include "ink_growth.h"

#include <algorithm>
#include <limits>

namespace TavrinBased {

namespace {

unsigned Grown(int64_t overhang)
{
    if (overhang <= 0)
        return 0;
    // An overhang of 3 gives 4; the cap keeps a huge one from wrapping to a small growth.
    return static_cast<unsigned>(
        std::min<int64_t>(overhang + kEdgeClearance, std::numeric_limits<unsigned>::max()));
}

} // namespace

InkGrowth GrowthForInk(const PixelBox& ink, int64_t width, int64_t height)
{
    if (ink.Empty())
        return {};
    return InkGrowth{Grown(-ink.left), Grown(-ink.top), Grown(ink.right - width),
                     Grown(ink.bottom - height)};
}

} // namespace TavrinBased
