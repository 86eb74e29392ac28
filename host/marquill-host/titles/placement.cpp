/*
 * Computes where blocks of title lines go, in whole pixels of the frame. A block's left edge comes
 * from BlockLeft, its top from PlacedTop when the cue has its own height or from StackTops when it
 * shares an edge with others. SnapOffset and NearestFreeOffset then work on finished boxes and
 * return a move rather than a position, testing the boxes one by one against those taken but their
 * common bounds against the area allowed. Coordinates are signed 64-bit, so blocks larger than the
 * frame get negative edges instead of wrapping.
 */
#include "titles/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marquill_host {
namespace {

ScreenArea Bounds(const std::vector<ScreenArea>& boxes)
{
    // Starts empty, and United ignores an empty area, so the frame's corner (0, 0) is not drawn
    // into the bounds.
    ScreenArea bounds;
    for (const ScreenArea& box : boxes)
        bounds = bounds.United(box);
    return bounds;
}

bool OverlapsAny(const std::vector<ScreenArea>& boxes, int64_t dx, int64_t dy,
                 const std::vector<ScreenArea>& taken)
{
    for (const ScreenArea& box : boxes) {
        const ScreenArea moved = box.Moved(dx, dy);
        for (const ScreenArea& other : taken) {
            if (moved.Overlaps(other))
                return true;
        }
    }
    return false;
}

bool Inside(const ScreenArea& box, const ScreenArea& area)
{
    return box.left >= area.left && box.top >= area.top && box.right <= area.right &&
           box.bottom <= area.bottom;
}

// The pixels of `box` outside `area`.
int64_t Outside(const ScreenArea& box, const ScreenArea& area)
{
    // Both extents of the shared part stop at 0; for a box apart on both axes, two negative
    // extents would otherwise multiply to a positive area.
    const int64_t width =
        std::max<int64_t>(0, std::min(box.right, area.right) - std::max(box.left, area.left));
    const int64_t height =
        std::max<int64_t>(0, std::min(box.bottom, area.bottom) - std::max(box.top, area.top));
    return (box.right - box.left) * (box.bottom - box.top) - width * height;
}

} // namespace

ScreenArea ScreenArea::United(const ScreenArea& other) const
{
    if (empty())
        return other;
    if (other.empty())
        return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

bool ScreenArea::Overlaps(const ScreenArea& other) const
{
    // Edges are half-open, so rows 0 to 60 and 60 to 120 touch without overlapping. The empty
    // tests are needed because a box of no width at column 5 would pass the comparisons against
    // columns 0 to 10.
    return !empty() && !other.empty() && left < other.right && other.left < right &&
           top < other.bottom && other.top < bottom;
}

ScreenArea ScreenArea::Moved(int64_t dx, int64_t dy) const
{
    return {left + dx, top + dy, right + dx, bottom + dy};
}

int64_t HalfDown(int64_t value)
{
    // Plain division rounds toward zero; this gives -2 for -3, and 1 for 3.
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

uint32_t DefaultMargin(uint32_t side)
{
    // The 50 rounds to the nearest: 1080 gives 5450 / 100 = 54. The product is taken in 64 bits so
    // that a large side cannot overflow.
    return static_cast<uint32_t>((uint64_t{side} * 5 + 50) / 100);
}

int64_t BlockLeft(const FrameLayout& frame, Align horizontal, uint32_t width)
{
    switch (horizontal) {
    case Align::kStart:
        return frame.sideMargin;
    case Align::kEnd:
        return int64_t{frame.width} - frame.sideMargin - width;
    case Align::kCenter:
        break;
    }
    return HalfDown(int64_t{frame.width} - width);
}

int64_t BlockLeft(const FrameLayout& frame, const CuePlacement& placement, uint32_t width)
{
    // Both the left edge and the width are needed for a room; with one alone the cue is aligned on
    // the frame.
    if (!placement.roomLeft || !placement.roomWidth)
        return BlockLeft(frame, placement.horizontal, width);
    const int64_t left = std::llround(*placement.roomLeft * frame.width);
    const int64_t room = std::llround(*placement.roomWidth * frame.width);
    switch (placement.horizontal) {
    case Align::kStart:
        return left;
    case Align::kEnd:
        return left + room - width;
    case Align::kCenter:
        break;
    }
    return left + HalfDown(room - width);
}

int64_t PlacedTop(const FrameLayout& frame, const CuePlacement& placement, uint32_t height,
                  uint32_t lineHeight)
{
    if (placement.lineNumber) {
        const int64_t line = *placement.lineNumber;
        if (line >= 0)
            return int64_t{frame.verticalMargin} + line * lineHeight;
        // Negative lines place the block's bottom, not its top. With 1080 rows, a margin of 54 and
        // lines of 60, a one-line block at -1 gets top 1026 + 0 - 60 = 966, and at -2 gets 906.
        return int64_t{frame.height} - frame.verticalMargin + (line + 1) * lineHeight - height;
    }
    const int64_t at = std::llround(placement.height.value_or(1.0) * frame.height);
    switch (placement.side) {
    case Align::kStart:
        return at;
    case Align::kEnd:
        return at - height;
    case Align::kCenter:
        break;
    }
    return at - HalfDown(height);
}

std::vector<int64_t> StackTops(const FrameLayout& frame, Align vertical,
                               const std::vector<uint32_t>& heights)
{
    std::vector<int64_t> tops;
    tops.reserve(heights.size());
    int64_t total = 0;
    for (const uint32_t height : heights)
        total += height;
    // Each block's top, walking away from the edge the stack starts at.
    int64_t edge = 0;
    switch (vertical) {
    case Align::kStart:
        edge = frame.verticalMargin;
        for (const uint32_t height : heights) {
            tops.push_back(edge);
            edge += height;
        }
        return tops;
    case Align::kEnd:
        edge = int64_t{frame.height} - frame.verticalMargin;
        break;
    case Align::kCenter:
        // The bottom of the centred stack, since the loop below walks up. Heights 60 and 40 in
        // 1080 rows give 490 + 100 = 590, so the tops are 530 and 490, in the order of `heights`.
        edge = HalfDown(int64_t{frame.height} - total) + total;
        break;
    }
    for (const uint32_t height : heights) {
        edge -= height;
        tops.push_back(edge);
    }
    return tops;
}

int64_t SnapOffset(const std::vector<ScreenArea>& boxes, int64_t step, const ScreenArea& titleArea,
                   const std::vector<ScreenArea>& taken)
{
    if (boxes.empty() || step == 0)
        return 0;
    const ScreenArea bounds = Bounds(boxes);
    // Bounds taller than the area could never lie inside it, so for them being clear of the taken
    // boxes is enough.
    const bool fits = bounds.bottom - bounds.top <= titleArea.bottom - titleArea.top;
    const ScreenArea& lead = boxes.front();
    int64_t offset = 0;
    int64_t best = 0;
    int64_t bestOutside = std::numeric_limits<int64_t>::max();
    bool switched = false;
    // Each step leaves the lead box no further past the area's edge than a line, so each way
    // takes at most as many steps as the area has lines.
    for (;;) {
        const ScreenArea moved = bounds.Moved(0, offset);
        const bool clear = !OverlapsAny(boxes, 0, offset, taken);
        if (clear && (!fits || Inside(moved, titleArea)))
            return offset;
        const int64_t outside = Outside(moved, titleArea);
        // Strictly less, so the earliest of equal offsets is kept, including the start when it is
        // tried again after the turn. Overlap does not count in this fallback.
        if (outside < bestOutside) {
            best = offset;
            bestOutside = outside;
        }
        offset += step;
        const ScreenArea leadMoved = lead.Moved(0, offset);
        // Only the edge being moved toward is tested, so a lead box that starts beyond the other
        // edge can still come in. With an area of rows 54 to 1026, a lead at 966 to 1026 and a
        // step of -60, offsets down to -900 are tried; -960 would put its top at 6, so the search
        // restarts downward, where 60 already passes the bottom and ends it.
        if ((step < 0 && leadMoved.top < titleArea.top) ||
            (step > 0 && leadMoved.bottom > titleArea.bottom)) {
            if (switched)
                return best;
            switched = true;
            offset = 0;
            step = -step;
        }
    }
}

Origin NearestFreeOffset(const std::vector<ScreenArea>& boxes, const ScreenArea& frame,
                         const std::vector<ScreenArea>& taken)
{
    if (boxes.empty())
        return {};
    const ScreenArea bounds = Bounds(boxes);
    const int64_t width = bounds.right - bounds.left;
    const int64_t height = bounds.bottom - bounds.top;
    // The nearest free place has each edge where it is now, on the frame's edge or against a
    // taken box's edge: those are the only places worth trying.
    std::vector<int64_t> lefts{bounds.left, frame.left, frame.right - width};
    // The present position comes first in both lists, so boxes that are already free and inside
    // get a distance of 0 and stay put.
    std::vector<int64_t> tops{bounds.top, frame.top, frame.bottom - height};
    for (const ScreenArea& other : taken) {
        lefts.push_back(other.left - width);
        lefts.push_back(other.right);
        tops.push_back(other.top - height);
        tops.push_back(other.bottom);
    }
    std::optional<Origin> nearest;
    int64_t nearestDistance = 0;
    for (const int64_t top : tops) {
        for (const int64_t left : lefts) {
            const int64_t dx = left - bounds.left;
            const int64_t dy = top - bounds.top;
            if (!Inside(bounds.Moved(dx, dy), frame) || OverlapsAny(boxes, dx, dy, taken))
                continue;
            // The squared distance orders places as the true one does and stays in integers, so
            // ties are exact.
            const int64_t distance = dx * dx + dy * dy;
            if (!nearest || distance < nearestDistance ||
                (distance == nearestDistance &&
                 (dy < nearest->top || (dy == nearest->top && dx < nearest->left)))) {
                nearest = Origin{dx, dy};
                nearestDistance = distance;
            }
        }
    }
    // A zero move therefore means either that the boxes may stay or that no candidate was free.
    return nearest.value_or(Origin{});
}

} // namespace marquill_host
