// One glyph as shaping gives it, the plain record that the shaping stage and the shaped words
// it keeps share.
#pragma once

#include <cstdint>

namespace TavrinBased {

// One glyph as shaping gave it. `cluster` is the byte offset of the cluster it belongs to.
struct ShapedGlyph {
    unsigned glyph = 0;
    uint32_t cluster = 0;
    int32_t advance = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0; // upward
    char32_t hexBox = 0; // not 0: the box standing for this character, which no font has
    bool tab = false;    // a tab, whose advance its place on the line gives
};

} // namespace TavrinBased
