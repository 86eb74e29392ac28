// What draws markup for the titles: the module, through a text source, or a stand-in in tests.
#pragma once

#include <cstdint>
#include <string>

#include "base/image.h"

namespace marquill_host {

// The module's picture rule, as its single-line rasteriser states it
// (marquill/raster/text_rasteriser.h: "advance + 16" wide, "largest vertical advance + 16" high,
// the baseline "10 pixels above the bottom edge"); tests/plugin/picture_rule_test.cpp holds these
// figures to the pictures that rasteriser draws.
//
// The blank columns on the right of every picture the module draws: the text starts at x = 0
// and the picture is its advance plus this margin wide (where no ink made it grow).
inline constexpr uint32_t kPictureRightMargin = 16;
// The rows every picture adds to its text's line height.
inline constexpr uint32_t kPictureMargin = 16;
// The rows of a picture below its baseline, where the fonts' descent is no deeper.
inline constexpr uint32_t kPictureBaselineAboveBottom = 10;

class MarkupPainter {
public:
    virtual ~MarkupPainter() = default;
    // The premultiplied picture `markup` draws. Throws OperationError when it is refused.
    virtual Image Paint(const std::string& markup) = 0;
};

} // namespace marquill_host
