// A cue drawn as one block: its lines as pictures from the module (wrapped where they are too
// wide), stacked a line height apart (each picture's height less the module's 16 rows of margin)
// and aligned on their text, the whole dressed in the title look (box, shadow, outline). The
// block knows the box it is placed by: its text's width and its pictures' rows, without the
// look's bleed.
#pragma once

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "titles/line_layout.h"
#include "titles/markup_painter.h"
#include "titles/markup_template.h"
#include "titles/placement.h"
#include "titles/title_cues.h"
#include "titles/title_look.h"

namespace marquill_host {

struct CueBlock {
    Image image;        // premultiplied, the look included; empty when only measured
    uint32_t width = 0; // the picture's size, drawn or not
    uint32_t height = 0;
    int64_t boxLeft = 0; // the corner of the box the block is placed by, inside `image`
    int64_t boxTop = 0;
    uint32_t boxWidth = 0;   // the widest line's text
    uint32_t boxHeight = 0;  // from the first picture's top to the last one's bottom
    uint32_t lineHeight = 0; // of the first line
    // The rows its lines take: from the first line's top to where a line after the last would
    // start (the box less the pictures' margin below the last line); 0 when not known, and then
    // the box's height counts.
    uint32_t lineRows = 0;
    std::vector<uint32_t> lineTops; // each line's top, from the box's top; empty when not known

    // The rows the block stacks by: its lines' rows, or the box's height when those are not
    // known.
    uint32_t Rows() const { return lineRows != 0 ? lineRows : boxHeight; }
};

// How cues are drawn: the template subtitle text is filled into, the look, and the widest a
// line of text may be before it wraps.
struct DrawingRules {
    const MarkupTemplate* markup = nullptr;
    TitleLook look;
    uint32_t wrapWidth = UINT32_MAX; // for cues without a room of their own
    uint32_t frameWidth = 0;         // for those with one
    bool measureOnly = false;        // lay the block out without drawing its picture
};

// Draws `cue`: a cue file's markup as it is written, or each of a subtitle cue's lines filled
// into the template and wrapped within the rules' width, less its `firstLine` lines (all but
// the last at most), dressed in its own look when it has one, else in the rules'. Throws
// OperationError when the module refuses a picture.
CueBlock DrawCue(const TitleCue& cue, MarkupPainter& painter, const DrawingRules& rules);

// Stacks `lines` (the top line first), each aligned `align` within the block by its text, and
// dresses the block in `look`; when `measureOnly`, gives the block's size and boxes alone.
CueBlock StackLines(const std::vector<LinePicture>& lines, Align align, const TitleLook& look,
                    bool measureOnly = false);

} // namespace marquill_host
