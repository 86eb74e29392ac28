// Where the pictures of one moment go on the canvas: each line's picture centred on its text, the
// lines stacked in order without gaps, the block at the bottom, the top or the centre.
#pragma once

#include <cstdint>
#include <vector>

namespace marquill_host {

// The blank columns on the right of every picture the module draws: the text starts at x = 0
// and the picture is its advance plus this margin wide.
inline constexpr uint32_t kPictureRightMargin = 16;

enum class Position { kBottom, kTop, kCenter };

struct PictureSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The top-left corner of a picture on the canvas; negative or past the canvas when the picture
// does not fit, in which case the canvas cuts it off.
struct Origin {
    int64_t left = 0;
    int64_t top = 0;
    bool operator==(const Origin&) const = default;
};

// The margin kept from the canvas edge when none is given: 5 % of the height, rounded.
uint32_t DefaultMargin(uint32_t canvasHeight);

// The corner of each picture of `topToBottom`, the lines of one moment from the top line down.
// Each picture is centred horizontally on its text (its width less kPictureRightMargin). The
// pictures are stacked with the line spacing their heights give; the stack's bottom edge lies
// `margin` rows above the canvas bottom (kBottom), its top edge `margin` rows below the canvas
// top (kTop), or the stack is centred vertically (kCenter, margin unused).
std::vector<Origin> PlaceLines(uint32_t canvasWidth, uint32_t canvasHeight,
                               const std::vector<PictureSize>& topToBottom, Position position,
                               uint32_t margin);

} // namespace marquill_host
