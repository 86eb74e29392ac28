// The paragraph rasteriser: styled text of several paragraphs, each broken into lines, into a
// new bitmap sized to the block (bitmap_context.h). By the size rules lines are drawn flush left
// from the top down, and the block is its widest line's ink + 16 pixels wide and the sum of its
// lines' ascents and descents + 16 pixels high (at least 16 each). Where the lines' ink would
// pass an edge of that picture, the picture grows on that side by the pixels the ink needs and
// one clear pixel, and every line (its underline and strike line with it) moves by as much, so
// no ink is cut; elsewhere the picture is exactly the rules' own. The renderer draws with the
// single-line rasteriser; this one stands beside it for text of several lines.
#pragma once

#include "bitmap_context.h"
#include "raster_result.h"
#include "text_style.h"

#include <string>

namespace TavrinBased {

// Draws `text` as CreateBitmapContextAndDrawText below says, and says why when there is no
// bitmap (RasterRefusal, raster_result.h). The font size is checked against its limit and a
// size of 0 made 12 as the single-line rasteriser does. The result's width and height are the
// measured size, growth included, each clamped to 32767, also when the bitmap is refused for
// the bitmap limits; `grown` is the growth beyond the rules' size.
TextRaster RasteriseParagraphs(unsigned flags, unsigned fontSize, const std::string& text,
                               const std::string& faceName, color_t color);

// For tests: RasteriseParagraphs with `padding` more clear pixels on every side of the picture
// (in the width and height, not in `grown`), the lines moved by as many, so that a check can
// see the same pixels with room round them.
TextRaster RasteriseParagraphsForTesting(unsigned flags, unsigned fontSize, const std::string& text,
                                         const std::string& faceName, color_t color,
                                         unsigned padding);

// Draws `text` (UTF-8) in the face whose full name is exactly `faceName` ("Times New Roman"
// when no installed face has that full name) at `fontSize` pixels (0 means 12), in `color`, with
// the style `flags` (italic, underline, strikeline and bold, all as attributes of the text).
// Paragraphs end at LF, CR, CR LF, U+2028 and U+2029; lines break at word boundaries, inside a
// word only when it is longer than a line. NUL and each byte outside a well-formed UTF-8
// sequence draw as U+FFFD. Every byte of every pixel is finally scaled by the colour's alpha /
// 255, rounded. `width` and `height` receive the measured size (each at most 32767) even when
// the result is null, which it is for a block beyond the bitmap limits (render_limits.h) or
// when memory runs out; for a font size beyond kMaxFontSize nothing is measured and both
// receive 0. The caller owns the result: take it into an OwnedBitmapContext.
BitmapContextRef CreateBitmapContextAndDrawText(unsigned flags, unsigned fontSize,
                                                const std::string& text,
                                                const std::string& faceName, color_t color,
                                                unsigned& width, unsigned& height);

} // namespace TavrinBased
