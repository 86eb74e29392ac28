#include "titles/title_screen.h"

#include <algorithm>

#include "operation_error.h"

namespace marquill_host {

ScreenArea ScreenArea::United(const ScreenArea& other) const
{
    if (empty())
        return other;
    if (other.empty())
        return *this;
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

TitleScreen::TitleScreen(const CueStore& cues, const FrameLayout& frame, Drawer draw,
                         Reporter report)
    : cues_(cues), frame_(frame), draw_(std::move(draw)), report_(std::move(report))
{
}

TitleScreen::TitleScreen(const std::vector<TitleCue>& cues, const FrameLayout& frame, Drawer draw,
                         Reporter report)
    : owned_(CueStore(cues)), cues_(*owned_), frame_(frame), draw_(std::move(draw)),
      report_(std::move(report))
{
}

int64_t TitleScreen::PlaceKey(size_t cue) const
{
    const CuePlacement placement = cues_.Placement(cue);
    if (placement.Placed())
        return 16 + static_cast<int64_t>(cue);
    return static_cast<int64_t>(placement.vertical) * 3 +
           static_cast<int64_t>(placement.horizontal);
}

void TitleScreen::Update(const std::vector<size_t>& added, const std::vector<size_t>& removed)
{
    for (const size_t cue : removed) {
        const auto stack = stacks_.find(PlaceKey(cue));
        if (stack != stacks_.end()) {
            stack->second.erase(cue);
            if (stack->second.empty())
                stacks_.erase(stack);
        }
        blocks_.erase(cue);
    }
    for (const size_t cue : added)
        stacks_[PlaceKey(cue)].insert(cue);
    Lay();
}

const CueBlock* TitleScreen::BlockOf(size_t cue)
{
    const auto found = blocks_.find(cue);
    if (found != blocks_.end())
        return &found->second;
    try {
        return &blocks_.emplace(cue, draw_(cues_[cue])).first->second;
    } catch (const marquill_host_side::OperationError& error) {
        report_(cue, std::string(error.what()) + ": " + error.detail());
        return nullptr;
    }
}

void TitleScreen::Lay()
{
    placed_.clear();
    // A stack may drop cues that cannot be drawn; walk over a copy of the keys.
    std::vector<int64_t> keys;
    for (const auto& [key, members] : stacks_)
        keys.push_back(key);
    for (const int64_t key : keys) {
        const auto stack = stacks_.find(key);
        if (stack == stacks_.end())
            continue;
        const std::set<size_t> members = stack->second;
        LayStack(key, members);
    }
    // Blocks kept for cues that no longer reach into the frame are let go; drawn again if they
    // come back.
    std::set<size_t> onFrame;
    for (const Placed& placed : placed_)
        onFrame.insert(placed.cue);
    std::erase_if(blocks_, [&](const auto& entry) { return onFrame.count(entry.first) == 0; });
    area_ = ScreenArea{};
    for (const Placed& placed : placed_) {
        const CueBlock& block = blocks_.at(placed.cue);
        const ScreenArea covered{
            std::max<int64_t>(placed.corner.left, 0), std::max<int64_t>(placed.corner.top, 0),
            std::min<int64_t>(placed.corner.left + block.width, frame_.width),
            std::min<int64_t>(placed.corner.top + block.height, frame_.height)};
        if (!covered.empty())
            area_ = area_.United(covered);
    }
    // Later cues are laid over earlier ones.
    std::sort(placed_.begin(), placed_.end(),
              [](const Placed& a, const Placed& b) { return a.cue < b.cue; });
}

void TitleScreen::LayStack(int64_t key, const std::set<size_t>& members)
{
    const CuePlacement placement = cues_.Placement(*members.begin());
    // The cues of the stack that reach into the frame, the earliest first: the stack grows away
    // from its edge, and once it has passed the frame's far side the rest cannot be seen.
    std::vector<size_t> shown;
    std::vector<uint32_t> heights;
    uint64_t total = 0;
    for (const size_t cue : members) {
        if (total > frame_.height)
            break;
        const CueBlock* block = BlockOf(cue);
        if (block == nullptr) {
            stacks_[key].erase(cue);
            continue;
        }
        shown.push_back(cue);
        heights.push_back(block->boxHeight);
        total += block->boxHeight;
    }
    if (stacks_[key].empty())
        stacks_.erase(key);
    std::vector<int64_t> tops = StackTops(frame_, placement.vertical, heights);
    for (size_t i = 0; i < shown.size(); ++i) {
        const CueBlock& block = blocks_.at(shown[i]);
        if (placement.Placed())
            tops[i] = PlacedTop(frame_, placement, block.boxHeight, block.lineHeight);
        const int64_t boxLeft = BlockLeft(frame_, placement, block.boxWidth);
        placed_.push_back({shown[i], {boxLeft - block.boxLeft, tops[i] - block.boxTop}});
    }
}

Image TitleScreen::Compose() const
{
    if (area_.empty())
        return Image();
    Image picture(static_cast<uint32_t>(area_.right - area_.left),
                  static_cast<uint32_t>(area_.bottom - area_.top));
    ComposeInto(picture, area_.left, area_.top);
    return picture;
}

void TitleScreen::ComposeInto(Image& target, int64_t left, int64_t top) const
{
    for (const Placed& placed : placed_)
        CompositeOver(target, blocks_.at(placed.cue).image, placed.corner.left - left,
                      placed.corner.top - top);
}

} // namespace marquill_host
