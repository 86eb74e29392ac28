#include "titles/cue_drawing.h"

#include <algorithm>
#include <cmath>

namespace marquill_host {
namespace {

// Where a line of text `advance` wide starts in a block `width` wide.
int64_t LineStart(Align align, uint32_t width, uint32_t advance)
{
    switch (align) {
    case Align::kStart:
        return 0;
    case Align::kEnd:
        return int64_t{width} - advance;
    case Align::kCenter:
        break;
    }
    return HalfDown(int64_t{width} - advance);
}

// The rows from one line's top to the next's: the picture's height less the module's margin.
int64_t LineHeight(const Image& picture)
{
    return std::max<int64_t>(1, int64_t{picture.height()} - kPictureMargin);
}

} // namespace

CueBlock DrawCue(const TitleCue& cue, MarkupPainter& painter, const DrawingRules& rules)
{
    std::vector<LinePicture> lines;
    if (cue.lines.empty()) {
        LinePicture line;
        line.image = painter.Paint(cue.markup);
        const uint32_t width = line.image.width();
        line.advance = width > kPictureRightMargin ? width - kPictureRightMargin : 0;
        lines.push_back(std::move(line));
    } else {
        LineLayout layout(painter, *rules.markup);
        const uint32_t width =
            cue.placement.roomWidth
                ? static_cast<uint32_t>(std::max<int64_t>(
                      1, std::llround(*cue.placement.roomWidth * rules.frameWidth)))
                : rules.wrapWidth;
        for (const StyledLine& line : cue.lines) {
            for (LinePicture& picture : layout.Draw(line, width))
                lines.push_back(std::move(picture));
        }
    }
    const size_t dropped = std::min(cue.firstLine, lines.empty() ? 0 : lines.size() - 1);
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(dropped));
    // A cue of its own look (an ASS style's) is drawn in it instead of the command line's.
    return StackLines(lines, cue.placement.horizontal, cue.look ? *cue.look : rules.look,
                      rules.measureOnly);
}

CueBlock StackLines(const std::vector<LinePicture>& lines, Align align, const TitleLook& look,
                    bool measureOnly)
{
    CueBlock block;
    // Each picture's corner in the block's box, and the span of columns they cover. The lines
    // are a line height apart, which is what each picture holds beyond the module's 16 rows of
    // margin, so that the spacing grows with the text's size; the pictures' margins overlap.
    for (const LinePicture& line : lines)
        block.boxWidth = std::max(block.boxWidth, line.advance);
    if (!lines.empty())
        block.lineHeight = static_cast<uint32_t>(LineHeight(lines.front().image));
    std::vector<Origin> corners;
    int64_t leftmost = 0;
    int64_t rightmost = block.boxWidth;
    int64_t top = 0;
    for (const LinePicture& line : lines) {
        const int64_t left = LineStart(align, block.boxWidth, line.advance) - line.textLeft;
        corners.push_back({left, top});
        block.lineTops.push_back(static_cast<uint32_t>(top));
        leftmost = std::min(leftmost, left);
        rightmost = std::max(rightmost, left + int64_t{line.image.width()});
        block.boxHeight = static_cast<uint32_t>(top + line.image.height());
        top += LineHeight(line.image);
    }
    block.lineRows = static_cast<uint32_t>(top);
    const uint32_t bleed = LookBleed(look);
    block.boxLeft = bleed - leftmost;
    block.boxTop = bleed;
    block.width = static_cast<uint32_t>(rightmost - leftmost) + 2 * bleed;
    block.height = block.boxHeight + 2 * bleed;
    if (measureOnly)
        return block;
    Image text(static_cast<uint32_t>(rightmost - leftmost), block.boxHeight);
    std::vector<TextBox> boxes;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int64_t left = corners[i].left - leftmost;
        CompositeOver(text, lines[i].image, left, corners[i].top);
        // The boxes of the lines meet: each reaches down to where the next line starts.
        const int64_t textStart = left + lines[i].textLeft;
        const int64_t bottom =
            i + 1 < lines.size() ? corners[i + 1].top : corners[i].top + lines[i].image.height();
        boxes.push_back({textStart, corners[i].top, textStart + lines[i].advance, bottom});
    }
    block.image = Dressed(text, boxes, look, bleed);
    return block;
}

} // namespace marquill_host
