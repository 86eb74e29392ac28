// The single-line rasteriser: one run of styled text into a new bitmap just large enough for
// it (bitmap_context.h). By the size rules the text starts at x = 0; the bitmap is the total
// advance + 16 pixels wide and the largest vertical advance + 16 pixels high; the baseline lies
// 10 pixels above the bottom edge, or as high as the fonts' descent (rounded up) where that is
// deeper. Where the text's ink (the pixels its glyph images cover) would pass an edge of that
// picture, the picture grows on that side by the pixels the ink needs and one clear pixel, and the
// text, its underline and its strike line move with it, so no ink is cut; elsewhere the picture is
// exactly the rules' own.
#pragma once

#include "bitmap_context.h"
#include "raster_result.h"
#include "render_limits.h"
#include "text_style.h"

#include <string>

namespace TavrinBased {

// Draws `text` as CreateBitmapContextAndDrawText2 below says, and says why when there is no
// bitmap. The font size is checked against its limit and a size of 0 made 12 here alone.
// With `memory`, the picture is drawn into it (width x height x 4 bytes at memory->Data())
// instead of a new bitmap, and the result's bitmap stays null; the refusal tells success.
TextRaster RasteriseTextLine(unsigned flags, unsigned fontSize, const std::string& text,
                             const std::string& faceName, color_t color,
                             BitmapMemory* memory = nullptr);

// Draws `text` (UTF-8) in the face `faceName` at `fontSize` pixels (0 means 12), in `color`,
// with the style `flags` (only italic, underline, strikeline and bold are read), as one line,
// and returns the new context, sized as the top of this file says. Line breaks in `text` draw
// as blanks; NUL and each byte outside a well-formed UTF-8 sequence draw as U+FFFD. `width`
// and `height` receive the measured size (growth included) even when the result is null, which
// it is when no bitmap could be made (too large for the bitmap limits, or no memory). A font
// size beyond kMaxFontSize (render_limits.h) is not measured: both receive 0 and the result is
// null. The caller owns the result: take it into an OwnedBitmapContext (bitmap_context.h).
BitmapContextRef CreateBitmapContextAndDrawText2(unsigned flags, unsigned fontSize,
                                                 const std::string& text,
                                                 const std::string& faceName, color_t color,
                                                 unsigned& width, unsigned& height);

} // namespace TavrinBased
