// What a rasteriser hands back: the bitmap with its measured size, how far the picture grew so
// that no ink is cut, and why there is no bitmap when there is none. Shared by both
// rasterisers and the renderer.
#pragma once

#include "bitmap_context.h"

namespace TavrinBased {

// Why a rasteriser made no bitmap.
enum class RasterRefusal {
    // A bitmap was made.
    None,
    // The font size is above kMaxFontSize (render_limits.h); nothing was measured.
    FontSizeBeyondLimit,
    // The text has more bytes than the layout can count (INT_MAX); nothing was measured.
    TextTooLong,
    // More combining marks stand in a row than kMaxClusterMarks; nothing was measured.
    MarksBeyondLimit,
    // The measured picture passes the bitmap limits (FitsBitmapLimits).
    BeyondBitmapLimits,
    // The bitmap's memory or its drawing context could not be had.
    NoMemory,
};

// The pixels a picture grew by on each side beyond the size its rules give, so that no ink is
// cut: 0 on each side where the ink lies inside.
struct InkGrowth {
    unsigned left = 0;
    unsigned top = 0;
    unsigned right = 0;
    unsigned bottom = 0;

    bool Any() const { return left != 0 || top != 0 || right != 0 || bottom != 0; }
};

// A rasteriser's result: the bitmap with its pixel memory (null when refused), the measured
// size with any growth (0 x 0 when nothing was measured), the growth, and why there is no
// bitmap.
struct TextRaster {
    OwnedBitmapContext bitmap;
    unsigned width = 0;
    unsigned height = 0;
    InkGrowth grown;
    RasterRefusal refusal = RasterRefusal::None;

    // What the rasterisers' fixed entry points return: the measured size through `outWidth`
    // and `outHeight`, and the bitmap (null when refused), which the caller then owns.
    BitmapContextRef HandOver(unsigned& outWidth, unsigned& outHeight)
    {
        outWidth = width;
        outHeight = height;
        return bitmap.release();
    }
};

} // namespace TavrinBased
