// Where the titles of a moment go on the frame. Each cue's lines make one block; the blocks of
// cues that share a place (bottom centre, top left, ...) are stacked away from their edge in file
// order, the earlier one nearer the edge, so that a later cue shown with an earlier one goes
// above it at the bottom and below it at the top. Side margins keep text off the frame's edges.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/title_options.h"

namespace marquill_host {

// The place a cue asks for: a side or the centre on each axis, in the room between the frame's
// margins. The lines of its block are aligned to the same side as the block. WebVTT's settings
// can give a cue a room of its own and a height of its own instead.
struct CuePlacement {
    constexpr CuePlacement(Align onHeight = Align::kEnd, Align onWidth = Align::kCenter)
        : vertical(onHeight), horizontal(onWidth)
    {
    }

    Align vertical;
    Align horizontal;
    // A room of its own (WebVTT's position and size): its left edge and width as fractions of
    // the frame's width. The block's lines wrap at its width and align in it.
    std::optional<double> roomLeft;
    std::optional<double> roomWidth;
    // A height of its own (WebVTT's line): the block's top, centre or bottom (`side`) at this
    // fraction of the frame's height, or at a line number: from 0 at the top margin down, or
    // from -1 at the bottom margin up, a line height each, no further than the title area
    // holds it (PlacedTop).
    std::optional<double> height;
    std::optional<int64_t> lineNumber;
    Align side = Align::kStart;
    // A region (WebVTT's), `region` its index in the file: the cues of one region are stacked
    // from its bottom up, the newest lowest, and those past its `regionLines` lines pushed out
    // of its top. roomLeft and roomWidth are its columns; its point `regionAnchor` of the way
    // down sits `regionTop` of the way down the frame.
    std::optional<size_t> region;
    uint32_t regionLines = 0;
    double regionTop = 1;
    double regionAnchor = 1;
    // A point of its own (ASS's \pos), as fractions of the frame's width and height: the
    // block's point that `vertical` and `horizontal` name (its top left, bottom centre, ...)
    // goes there, and it is not moved out of other blocks' way.
    std::optional<double> anchorX;
    std::optional<double> anchorY;
    // The rows kept clear at the top and the bottom, as a fraction of the frame's height, for
    // a cue with a margin of its own (ASS's MarginV); the frame's margin otherwise.
    std::optional<double> margin;
    bool operator==(const CuePlacement&) const = default;

    // True when the cue has a height of its own and is not stacked with others.
    bool Placed() const { return height.has_value() || lineNumber.has_value(); }
};

// The frame the titles are placed on and the margins kept clear of titles.
struct FrameLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sideMargin = 0;     // columns at the left and the right
    uint32_t verticalMargin = 0; // rows at the top and the bottom
};

// A rectangle of the frame, [left, right) x [top, bottom).
struct ScreenArea {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
    // The smallest area holding this one and `other`.
    ScreenArea United(const ScreenArea& other) const;
    // True when the two share a pixel; an empty area overlaps nothing.
    bool Overlaps(const ScreenArea& other) const;
    // `this` moved by (dx, dy).
    ScreenArea Moved(int64_t dx, int64_t dy) const;
    bool operator==(const ScreenArea&) const = default;
};

// The top-left corner of a block on the frame; negative or past the frame when the block does
// not fit, in which case the frame cuts it off.
struct Origin {
    int64_t left = 0;
    int64_t top = 0;
    bool operator==(const Origin&) const = default;
};

// The margin kept from the frame's edge when none is given: 5 % of `side`, rounded.
uint32_t DefaultMargin(uint32_t side);

// The left edge of a block `width` columns wide aligned `horizontal` between the side margins;
// a centred block is centred on the whole frame (rounding down, so that a block wider than the
// frame hangs over both sides alike).
int64_t BlockLeft(const FrameLayout& frame, Align horizontal, uint32_t width);

// The left edge of a block of `placement`: BlockLeft, or aligned in the cue's own room.
int64_t BlockLeft(const FrameLayout& frame, const CuePlacement& placement, uint32_t width);

// The top edge of a block `height` rows high whose first line is `lineHeight` rows, for a cue
// with a height of its own. A line number is clamped into the title area, as WebVTT's rules
// bring a cue at any line back into it: a line past the last one at which the block still ends
// above the bottom margin is that line, and a negative line above the first one the first line
// (a block taller than the room starts at the top margin, or at line -1 ends on the bottom one).
// The line is never multiplied out unclamped, so any int64_t line is placed in constant time.
int64_t PlacedTop(const FrameLayout& frame, const CuePlacement& placement, uint32_t height,
                  uint32_t lineHeight);

// The top edges of blocks of `heights` (the earliest first) stacked without gaps for
// `vertical`: from the bottom margin up (kEnd), from the top margin down (kStart), or, for
// kCenter, the whole stack centred on the frame (margins unused) with the earliest at its
// bottom.
std::vector<int64_t> StackTops(const FrameLayout& frame, Align vertical,
                               const std::vector<uint32_t>& heights);

// The blocks that one move takes along: the boxes that must overlap nothing taken (their lines'
// rows, the first the lead box), and the part of the frame their pictures reach, which must lie
// inside the area for them to be seen whole (a picture holds rows below its last line's box).
struct MovedBoxes {
    std::vector<ScreenArea> boxes;
    ScreenArea reach;
};

// Collision avoidance, as WebVTT's rendering rules move a cue's boxes out of the way of the
// boxes already on the frame (`taken`): the rows the blocks move by for a cue that snaps to
// lines, with `step` the height of its first line, negative to move up first. They stay where
// they are when their boxes overlap nothing taken and their reach lies inside `titleArea` (or is
// taller than it); else they move a step at a time in the step's direction until they do, and
// when the lead box passes the area's edge, from where they started the other way; when neither
// way finds a place, they go where the least of their reach lies outside the area, the place
// first tried when there are several. A step of 0 moves nothing. The steps are counted out
// arithmetically, past each taken box at once, so the time grows with the boxes and not with
// how far they move: O((boxes x taken)^2).
int64_t SnapOffset(const MovedBoxes& moved, int64_t step, const ScreenArea& titleArea,
                   const std::vector<ScreenArea>& taken);

// For a cue that does not snap to lines: the move (left, top) to the nearest place, by distance,
// at which its boxes overlap nothing taken and its reach lies inside `frame`; of places as near,
// the highest and then the leftmost. When there is no such place, the nearest move that brings
// its reach inside the frame (on each axis on which it fits), so that it is not cut off.
Origin NearestFreeOffset(const MovedBoxes& moved, const ScreenArea& frame,
                         const std::vector<ScreenArea>& taken);

// Floor division by 2.
int64_t HalfDown(int64_t value);

} // namespace marquill_host
