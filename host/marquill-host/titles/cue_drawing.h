// A cue drawn as one block: each of its lines a picture from the module, the lines stacked with
// the line spacing their pictures give and aligned on their text, the whole dressed in the title
// look (box, shadow, outline). The block knows the box it is placed by: its text's width and its
// lines' height, without the look's bleed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "titles/image.h"
#include "titles/placement.h"
#include "titles/title_look.h"

namespace marquill_host {

// The blank columns on the right of every picture the module draws: the text starts at x = 0
// and the picture is its advance plus this margin wide (where no ink made it grow).
inline constexpr uint32_t kPictureRightMargin = 16;

// What draws markup: the module, through a text source.
class MarkupPainter {
public:
    virtual ~MarkupPainter() = default;
    // The premultiplied picture `markup` draws. Throws OperationError when it is refused.
    virtual Image Paint(const std::string& markup) = 0;
};

struct CueBlock {
    Image image;              // premultiplied, the look included
    int64_t boxLeft = 0;      // the corner of the box the block is placed by, inside `image`
    int64_t boxTop = 0;
    uint32_t boxWidth = 0;    // the widest line's text
    uint32_t boxHeight = 0;   // the lines' pictures, stacked
};

// Draws the lines of one cue (one markup each, the top line first) and stacks them, each line
// aligned `align` within the block by its text (its picture less kPictureRightMargin). Throws
// OperationError when the module refuses a line.
CueBlock DrawCueBlock(const std::vector<std::string>& markups, Align align,
                      MarkupPainter& painter, const TitleLook& look);

} // namespace marquill_host
