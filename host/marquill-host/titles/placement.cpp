#include "titles/placement.h"

namespace marquill_host {

int64_t HalfDown(int64_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

uint32_t DefaultMargin(uint32_t side)
{
    return static_cast<uint32_t>((uint64_t{side} * 5 + 50) / 100);
}

int64_t BlockLeft(const FrameLayout& frame, Align horizontal, uint32_t width)
{
    switch (horizontal) {
    case Align::kStart: return frame.sideMargin;
    case Align::kEnd: return int64_t{frame.width} - frame.sideMargin - width;
    case Align::kCenter: break;
    }
    return HalfDown(int64_t{frame.width} - width);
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
    case Align::kEnd: edge = int64_t{frame.height} - frame.verticalMargin; break;
    case Align::kCenter: edge = HalfDown(int64_t{frame.height} - total) + total; break;
    }
    for (const uint32_t height : heights) {
        edge -= height;
        tops.push_back(edge);
    }
    return tops;
}

} // namespace marquill_host
