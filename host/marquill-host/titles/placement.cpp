#include "titles/placement.h"

#include <cmath>

namespace marquill_host {

int64_t HalfDown(int64_t value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

uint32_t DefaultMargin(uint32_t side)
{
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
        edge = HalfDown(int64_t{frame.height} - total) + total;
        break;
    }
    for (const uint32_t height : heights) {
        edge -= height;
        tops.push_back(edge);
    }
    return tops;
}

} // namespace marquill_host
