#include "output/strip_bands.h"

#include <algorithm>
#include <limits>

namespace marquill_host {
namespace {

int64_t PixelsOf(const ScreenArea& band)
{
    return (band.right - band.left) * (band.bottom - band.top);
}

// What one overlay of `band` costs a frame.
int64_t CostOf(const ScreenArea& band)
{
    return kOverlayCostInPixels + PixelsOf(band);
}

// `area` grown to even columns and rows: its left and top down to an even number, its right and
// bottom up to one, but not past the frame's edge.
ScreenArea EvenArea(const ScreenArea& area, uint32_t width, uint32_t height)
{
    return {area.left & ~int64_t{1}, area.top & ~int64_t{1},
            std::min<int64_t>((area.right + 1) & ~int64_t{1}, width),
            std::min<int64_t>((area.bottom + 1) & ~int64_t{1}, height)};
}

// The titles' rows as bands: titles that share a row, or a pair of rows of the 4:2:0 frame, in
// one band.
std::vector<ScreenArea> RowBands(std::vector<ScreenArea> titles, uint32_t width, uint32_t height)
{
    for (ScreenArea& title : titles)
        title = EvenArea(title, width, height);
    std::sort(titles.begin(), titles.end(),
              [](const ScreenArea& a, const ScreenArea& b) { return a.top < b.top; });
    std::vector<ScreenArea> bands;
    for (const ScreenArea& title : titles) {
        if (title.empty())
            continue;
        if (!bands.empty() && title.top < bands.back().bottom)
            bands.back() = bands.back().United(title);
        else
            bands.push_back(title);
    }
    return bands;
}

// What joining bands `at` and `at + 1` adds to a frame's cost; negative when it saves.
int64_t JoiningCost(const std::vector<ScreenArea>& bands, size_t at)
{
    const ScreenArea joined = bands[at].United(bands[at + 1]);
    return CostOf(joined) - CostOf(bands[at]) - CostOf(bands[at + 1]);
}

// Joins the neighbouring pair that costs least to join while that saves, or while there are
// more than kMostStripBands bands.
void JoinBands(std::vector<ScreenArea>& bands)
{
    while (bands.size() > 1) {
        size_t best = 0;
        int64_t bestCost = std::numeric_limits<int64_t>::max();
        for (size_t at = 0; at + 1 < bands.size(); ++at) {
            const int64_t cost = JoiningCost(bands, at);
            if (cost < bestCost) {
                best = at;
                bestCost = cost;
            }
        }
        if (bestCost > 0 && bands.size() <= kMostStripBands)
            return;
        bands[best] = bands[best].United(bands[best + 1]);
        bands.erase(bands.begin() + static_cast<ptrdiff_t>(best) + 1);
    }
}

// `band` widened to a strip at the frame's bottom centre: down to the bottom edge, the same
// margin left and right (the smaller of the two), even.
ScreenArea BottomCentreOf(const ScreenArea& band, uint32_t width, uint32_t height)
{
    int64_t left = std::min(band.left, int64_t{width} - band.right);
    left = std::max<int64_t>(0, left) & ~int64_t{1};
    return {left, band.top, int64_t{width} - left, height};
}

} // namespace

std::vector<ScreenArea> PlanStripBands(const std::vector<ScreenArea>& titles, uint32_t width,
                                       uint32_t height)
{
    std::vector<ScreenArea> bands = RowBands(titles, width, height);
    if (bands.empty())
        return {{0, height - std::min<int64_t>(height, 2), width, height}};
    JoinBands(bands);
    if (bands.size() == 1) {
        const ScreenArea centred = BottomCentreOf(bands[0], width, height);
        if (PixelsOf(centred) <= 2 * PixelsOf(bands[0]))
            bands[0] = centred;
    }
    return bands;
}

bool AtBottomCentre(const ScreenArea& band, uint32_t width, uint32_t height)
{
    return band.bottom == int64_t{height} && band.left == int64_t{width} - band.right;
}

} // namespace marquill_host
