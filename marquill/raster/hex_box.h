// The box that stands for a character no installed font has: a frame holding the character's
// code in hexadecimal digits (two rows of two digits, or of three above U+FFFF), standing on
// the baseline and scaled with the font size.
#pragma once

#include "font_face.h"

#include <cstdint>

namespace TavrinBased {

// The advance of the box for `character` at `size` pixels, in layout units.
int32_t HexBoxAdvance(char32_t character, unsigned size);

// The box for `character` at `size` pixels, as a grey glyph image placed from its origin.
GlyphImage DrawHexBox(char32_t character, unsigned size);

// The pixels DrawHexBox(character, size) covers, from the origin (y downward), found without
// drawing it: its whole image, whose frame reaches every edge.
PixelBox HexBoxInk(char32_t character, unsigned size);

} // namespace TavrinBased
