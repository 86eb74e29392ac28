// The single-line rasteriser: one run of styled text into a new bitmap just large enough for
// it (bitmap_context.h). The text starts at x = 0; the bitmap is the total advance + 16 pixels
// wide and the largest vertical advance + 16 pixels high; the baseline lies 10 pixels above the
// bottom edge, or as high as the fonts' descent (rounded up) where that is deeper.
#pragma once

#include "bitmap_context.h"
#include "text_style.h"

#include <string>

namespace TavrinBased {

// Draws `text` (UTF-8) in the face `faceName` at `fontSize` pixels (0 means 12), in `color`,
// with the style `flags` (only italic, underline, strikeline and bold are read), as one line,
// and returns the new context. Line breaks in `text` draw as blanks; bytes that are not UTF-8
// draw as U+FFFD. `width` and `height` receive the measured size even when the result is null,
// which it is when no bitmap could be made (too large for the bitmap limits, or no memory). A
// font size beyond kMaxFontSize (render_limits.h) is not measured: both receive 0 and the result
// is null. The caller frees the pixel memory and releases the context as bitmap_context.h says.
BitmapContextRef CreateBitmapContextAndDrawText2(unsigned flags, unsigned fontSize,
                                                 const std::string& text,
                                                 const std::string& faceName, color_t color,
                                                 unsigned& width, unsigned& height);

} // namespace TavrinBased
