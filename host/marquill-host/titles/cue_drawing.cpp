#include "titles/cue_drawing.h"

#include <algorithm>

namespace marquill_host {
namespace {

// One line's picture and where its text lies in it.
struct LinePicture {
    Image image;
    int64_t textLeft = 0;   // the pen's start, from the picture's left edge
    uint32_t advance = 0;   // the text's width
};

LinePicture DrawLine(const std::string& markup, MarkupPainter& painter)
{
    LinePicture line;
    line.image = painter.Paint(markup);
    const uint32_t width = line.image.width();
    line.advance = width > kPictureRightMargin ? width - kPictureRightMargin : 0;
    return line;
}

// Where a line of text `advance` wide starts in a block `width` wide.
int64_t LineStart(Align align, uint32_t width, uint32_t advance)
{
    switch (align) {
    case Align::kStart: return 0;
    case Align::kEnd: return int64_t{width} - advance;
    case Align::kCenter: break;
    }
    return HalfDown(int64_t{width} - advance);
}

} // namespace

CueBlock DrawCueBlock(const std::vector<std::string>& markups, Align align,
                      MarkupPainter& painter, const TitleLook& look)
{
    std::vector<LinePicture> lines;
    lines.reserve(markups.size());
    for (const std::string& markup : markups)
        lines.push_back(DrawLine(markup, painter));
    CueBlock block;
    for (const LinePicture& line : lines) {
        block.boxWidth = std::max(block.boxWidth, line.advance);
        block.boxHeight += line.image.height();
    }
    // Each picture's corner in the block's box, and the span of columns they cover.
    std::vector<Origin> corners;
    int64_t leftmost = 0;
    int64_t rightmost = block.boxWidth;
    int64_t top = 0;
    for (const LinePicture& line : lines) {
        const int64_t left = LineStart(align, block.boxWidth, line.advance) - line.textLeft;
        corners.push_back({left, top});
        leftmost = std::min(leftmost, left);
        rightmost = std::max(rightmost, left + int64_t{line.image.width()});
        top += line.image.height();
    }
    Image text(static_cast<uint32_t>(rightmost - leftmost), block.boxHeight);
    std::vector<TextBox> boxes;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t left = corners[i].left - leftmost;
        CompositeOver(text, lines[i].image, left, corners[i].top);
        const int64_t textStart = left + lines[i].textLeft;
        boxes.push_back({textStart, corners[i].top, textStart + lines[i].advance,
                         corners[i].top + lines[i].image.height()});
    }
    const uint32_t bleed = LookBleed(look);
    block.image = Dressed(text, boxes, look, bleed);
    block.boxLeft = bleed - leftmost;
    block.boxTop = bleed;
    return block;
}

} // namespace marquill_host
