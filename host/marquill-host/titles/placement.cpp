#include "titles/placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

namespace marquill_host {
namespace {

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

// Floor and ceiling of a / b, for b > 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return a / b + (a % b > 0 ? 1 : 0);
}

// The move that brings [low, high) inside [from, to): none when it is inside or wider.
int64_t IntoSpan(int64_t low, int64_t high, int64_t from, int64_t to)
{
    if (high - low > to - from)
        return 0;
    if (low < from)
        return from - low;
    return high > to ? to - high : 0;
}

// One walk of SnapOffset: the places it tries, k steps from the start for k = 0, 1, ..., in
// the order the rules try them, and the best it has seen. A place is only worth looking at
// when it may be taken: one whose boxes overlap a taken box is followed by places that overlap
// it too until the box that overlaps is passed, and one that is free but outside the area by
// places outside it until the reach comes inside; so each look jumps to the first place that
// may differ, and the places jumped over are scored all at once for the best.
struct SnapWalk {
    const MovedBoxes& moved;
    const ScreenArea& area;
    const std::vector<ScreenArea>& taken;
    // The best place so far: `best` steps of `bestStep`, and how much of the reach lies outside
    // the area there.
    int64_t best = 0;
    int64_t bestStep = 0;
    int64_t bestOutside = std::numeric_limits<int64_t>::max();

    bool Fits() const { return moved.reach.bottom - moved.reach.top <= area.bottom - area.top; }

    // The first k >= 1 at which the lead box has passed the area's edge in the step's way: the
    // walk turns there.
    int64_t TurnAt(int64_t step) const
    {
        const ScreenArea& lead = moved.boxes.front();
        const int64_t within = step > 0 ? area.bottom - lead.bottom : lead.top - area.top;
        return std::max<int64_t>(1, FloorDiv(within, std::abs(step)) + 1);
    }

    // The first k after `k` at which no box overlaps a taken box that one overlaps at k, or
    // nothing when none does.
    std::optional<int64_t> PastOverlaps(int64_t step, int64_t k) const
    {
        std::optional<int64_t> past;
        const int64_t size = std::abs(step);
        for (const ScreenArea& box : moved.boxes) {
            const ScreenArea at = box.Moved(0, k * step);
            for (const ScreenArea& other : taken) {
                if (!at.Overlaps(other))
                    continue;
                // Down: the box's top reaches the other's bottom; up: its bottom the other's top.
                const int64_t clear = step > 0 ? CeilDiv(other.bottom - box.top, size)
                                               : CeilDiv(box.bottom - other.top, size);
                past = std::max(past.value_or(clear), clear);
            }
        }
        return past;
    }

    // The steps [first, last] at which the reach lies inside the area in rows; empty when
    // first > last.
    std::pair<int64_t, int64_t> InsideSteps(int64_t step) const
    {
        const ScreenArea& reach = moved.reach;
        const int64_t size = std::abs(step);
        if (step > 0)
            return {CeilDiv(area.top - reach.top, size),
                    FloorDiv(area.bottom - reach.bottom, size)};
        return {CeilDiv(reach.bottom - area.bottom, size), FloorDiv(reach.top - area.top, size)};
    }

    int64_t OutsideAt(int64_t step, int64_t k) const
    {
        return Outside(moved.reach.Moved(0, k * step), area);
    }

    // Scores the places [first, last] (tried in that order) for the best. How much lies outside
    // changes linearly between the steps at which an edge of the reach crosses one of the
    // area, so its least, first reached, is at one of those or at an end.
    void Score(int64_t step, int64_t first, int64_t last)
    {
        if (first > last)
            return;
        const int64_t size = std::abs(step);
        std::array<int64_t, 10> tried{first, last};
        size_t count = 2;
        for (const int64_t edge : {moved.reach.top, moved.reach.bottom}) {
            for (const int64_t side : {area.top, area.bottom}) {
                const int64_t distance = step > 0 ? side - edge : edge - side;
                tried[count++] = std::clamp(FloorDiv(distance, size), first, last);
                tried[count++] = std::clamp(CeilDiv(distance, size), first, last);
            }
        }
        int64_t least = first;
        int64_t leastOutside = OutsideAt(step, first);
        for (const int64_t k : tried) {
            const int64_t outside = OutsideAt(step, k);
            if (outside < leastOutside || (outside == leastOutside && k < least)) {
                least = k;
                leastOutside = outside;
            }
        }
        if (leastOutside < bestOutside) {
            best = least;
            bestStep = step;
            bestOutside = leastOutside;
        }
    }

    // Walks from the start in the way of `step` until the lead box passes the area's edge: the
    // first free place found, or nothing.
    std::optional<int64_t> Way(int64_t step)
    {
        const bool fits = Fits();
        const int64_t turn = TurnAt(step);
        const auto [firstInside, lastInside] = InsideSteps(step);
        const bool columnsInside = moved.reach.left >= area.left && moved.reach.right <= area.right;
        int64_t k = 0;
        while (k < turn) {
            const std::optional<int64_t> past = PastOverlaps(step, k);
            const bool inside = columnsInside && firstInside <= k && k <= lastInside;
            if (!past && (!fits || inside))
                return k * step;
            int64_t next = turn;
            if (past)
                next = *past;
            else if (columnsInside && k < firstInside && firstInside <= lastInside)
                next = firstInside;
            next = std::min(next, turn);
            Score(step, k, next - 1);
            k = next;
        }
        return std::nullopt;
    }
};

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
        // The last line at which the block still ends above the bottom margin: the room between
        // the margins less the block, in whole lines.
        const int64_t room = int64_t{frame.height} - 2 * int64_t{frame.verticalMargin} - height;
        const int64_t lastLine = room > 0 && lineHeight > 0 ? room / lineHeight : 0;
        const int64_t line = *placement.lineNumber;
        if (line >= 0)
            return int64_t{frame.verticalMargin} + std::min(line, lastLine) * lineHeight;
        const int64_t fromBottom = std::max(line, -lastLine - 1);
        return int64_t{frame.height} - frame.verticalMargin + (fromBottom + 1) * lineHeight -
               height;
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

int64_t SnapOffset(const MovedBoxes& moved, int64_t step, const ScreenArea& titleArea,
                   const std::vector<ScreenArea>& taken)
{
    if (moved.boxes.empty() || step == 0)
        return 0;
    SnapWalk walk{moved, titleArea, taken};
    // The way the step points first, then from the start the other way.
    std::optional<int64_t> found = walk.Way(step);
    if (!found)
        found = walk.Way(-step);
    return found.value_or(walk.best * walk.bestStep);
}

Origin NearestFreeOffset(const MovedBoxes& moved, const ScreenArea& frame,
                         const std::vector<ScreenArea>& taken)
{
    if (moved.boxes.empty())
        return {};
    const ScreenArea& reach = moved.reach;
    // The nearest free place has each edge where it is now, on the frame's edge or against a
    // taken box's edge: those are the only places worth trying.
    std::vector<int64_t> dxs{0, frame.left - reach.left, frame.right - reach.right};
    std::vector<int64_t> dys{0, frame.top - reach.top, frame.bottom - reach.bottom};
    for (const ScreenArea& other : taken) {
        for (const ScreenArea& box : moved.boxes) {
            dxs.push_back(other.left - box.right);
            dxs.push_back(other.right - box.left);
            dys.push_back(other.top - box.bottom);
            dys.push_back(other.bottom - box.top);
        }
    }
    std::optional<Origin> nearest;
    int64_t nearestDistance = 0;
    for (const int64_t dy : dys) {
        for (const int64_t dx : dxs) {
            if (!Inside(reach.Moved(dx, dy), frame) || OverlapsAny(moved.boxes, dx, dy, taken))
                continue;
            const int64_t distance = dx * dx + dy * dy;
            if (!nearest || distance < nearestDistance ||
                (distance == nearestDistance &&
                 (dy < nearest->top || (dy == nearest->top && dx < nearest->left)))) {
                nearest = Origin{dx, dy};
                nearestDistance = distance;
            }
        }
    }
    if (nearest)
        return *nearest;
    // No free place: the rules leave the boxes where they are, over the others, and that may be
    // past the frame's edge; brought inside it they are at least seen whole.
    return {IntoSpan(reach.left, reach.right, frame.left, frame.right),
            IntoSpan(reach.top, reach.bottom, frame.top, frame.bottom)};
}

} // namespace marquill_host
