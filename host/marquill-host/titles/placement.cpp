#include "titles/placement.h"

namespace marquill_host {
namespace {

// Floor division by 2, so that a picture wider than the canvas hangs over both sides alike.
int64_t HalfDown(int64_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

} // namespace

uint32_t DefaultMargin(uint32_t canvasHeight)
{
    return static_cast<uint32_t>((uint64_t{canvasHeight} * 5 + 50) / 100);
}

std::vector<Origin> PlaceLines(uint32_t canvasWidth, uint32_t canvasHeight,
                               const std::vector<PictureSize>& topToBottom, Position position,
                               uint32_t margin)
{
    int64_t stackHeight = 0;
    for (const PictureSize& picture : topToBottom)
        stackHeight += picture.height;
    int64_t top = 0;
    switch (position) {
    case Position::kBottom: top = int64_t{canvasHeight} - margin - stackHeight; break;
    case Position::kTop: top = margin; break;
    case Position::kCenter: top = HalfDown(int64_t{canvasHeight} - stackHeight); break;
    }
    std::vector<Origin> origins;
    origins.reserve(topToBottom.size());
    for (const PictureSize& picture : topToBottom) {
        const uint32_t text =
            picture.width > kPictureRightMargin ? picture.width - kPictureRightMargin : 0;
        origins.push_back({HalfDown(int64_t{canvasWidth} - text), top});
        top += picture.height;
    }
    return origins;
}

} // namespace marquill_host
