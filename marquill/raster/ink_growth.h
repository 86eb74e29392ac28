// How far a picture grows so that no ink is cut: both rasterisers find the box of the pixels
// they will draw (from the glyph images themselves) and grow their rules' picture by it.
#pragma once

#include "font_face.h"
#include "raster_result.h"

#include <cstdint>

namespace TavrinBased {

// The clear pixels a grown side keeps past its outermost ink.
inline constexpr unsigned kEdgeClearance = 1;

// How many pixels each edge of a `width` x `height` picture must move out so that every pixel
// of `ink` (device pixels, y downward, of the picture as the rules size it) lies inside, plus
// kEdgeClearance on each side that moves; 0 on a side where the ink lies inside.
InkGrowth GrowthForInk(const PixelBox& ink, int64_t width, int64_t height);

} // namespace TavrinBased
