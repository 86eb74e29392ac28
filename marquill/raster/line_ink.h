// Where a laid-out line's ink falls when it is drawn, so that a rasteriser can grow its
// picture where the ink would otherwise be cut. Private to the rasterisers (Pango types).
#pragma once

#include "platform_text.h"
#include "text_rasteriser.h"

namespace TavrinBased {

// How far, in pixels, the layout's ink extents may be from the pixels drawn. The extents add up
// unrounded glyph positions, while the drawing library puts each glyph image on whole pixels
// (half a pixel either way), and hinting moves outlines by a fraction of a pixel more.
inline constexpr long kInkSlack = 3;
// The clear pixels a grown side keeps past its outermost ink.
inline constexpr unsigned kEdgeClearance = 1;

// A box of whole device pixels, right and bottom exclusive.
struct PixelBox {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;

    bool Empty() const { return right <= left || bottom <= top; }
};

// How many pixels each edge of a width x height picture must move out so that no ink of
// `line`, drawn with its pen (the left end of its baseline) at device point (penX, penY),
// is cut, plus one clear pixel past the outermost ink on each side that moves; 0 on a side
// where the ink lies inside. The layout's ink extents for the line (the glyphs' ink boxes,
// fallback fonts, marks and colour glyphs included, and the underline) find the sides where
// ink may pass an edge: glyphs that reach left of their origin (italics, swashes), marks
// stacked above the ascent or below the descent, colour glyphs taller than their font's
// metrics. On those sides alone the line is drawn into a scratch strip beyond the edge and its
// pixels counted, since the extents may be off by a pixel from what is drawn; should a strip's
// bitmap not be had, the extents' overhang with a margin for that error counts instead.
InkGrowth GrowthForInk(PangoLayoutLine* line, double penX, double penY, unsigned width,
                       unsigned height);

} // namespace TavrinBased
