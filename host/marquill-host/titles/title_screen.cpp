#include "titles/title_screen.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace marquill_host {

TitleScreen::TitleScreen(const CueStore& cues, const FrameLayout& frame, Drawer draw,
                         Reporter report)
    : cues_(cues), frame_(frame), pictures_(cues_, std::move(draw), std::move(report))
{
}

TitleScreen::StackKey TitleScreen::KeyOf(size_t cue) const
{
    const CuePlacement placement = cues_.Placement(cue);
    if (placement.region)
        return {StackKey::Kind::kRegion, *placement.region};
    if (placement.Placed() || placement.roomLeft || placement.anchorX)
        return {StackKey::Kind::kOwn, cue};
    return {StackKey::Kind::kShared, 0, placement.vertical, placement.horizontal};
}

void TitleScreen::Update(const std::vector<size_t>& added, const std::vector<size_t>& removed)
{
    for (const size_t cue : removed) {
        const auto stack = stacks_.find(KeyOf(cue));
        if (stack != stacks_.end()) {
            stack->second.erase(cue);
            if (stack->second.empty())
                stacks_.erase(stack);
        }
        pictures_.Forget(cue);
    }
    for (const size_t cue : added)
        stacks_[KeyOf(cue)].insert(cue);
    Lay();
}

void TitleScreen::Lay()
{
    placed_.clear();
    // The regions first, where their anchors put them; then the stacks in the order of their
    // earliest cue, each moved out of the way of those laid before it. A stack may drop cues
    // that cannot be drawn; walk over a copy of the keys.
    std::vector<std::tuple<bool, size_t, StackKey>> order;
    for (const auto& [key, members] : stacks_)
        order.emplace_back(key.kind != StackKey::Kind::kRegion, *members.begin(), key);
    std::sort(order.begin(), order.end());
    std::vector<ScreenArea> taken;
    for (const auto& [notRegion, first, key] : order) {
        const auto stack = stacks_.find(key);
        if (stack == stacks_.end())
            continue;
        const std::set<size_t> members = stack->second;
        if (!notRegion) {
            taken.push_back(LayRegion(key, members));
            continue;
        }
        const size_t from = placed_.size();
        LayStack(key, members);
        AvoidTaken(from, cues_.Placement(first), taken);
        for (size_t i = from; i < placed_.size(); ++i)
            taken.push_back(BoxOf(placed_[i]));
    }
    // Blocks kept for cues that no longer reach into the frame are let go; drawn again if they
    // come back.
    std::set<size_t> onFrame;
    std::set<const CueBlock*> shown;
    for (const Placed& placed : placed_) {
        onFrame.insert(placed.cue);
        shown.insert(placed.block);
    }
    pictures_.KeepOnly(onFrame, shown);
    area_ = CoveredArea();
    // Later cues are laid over earlier ones.
    std::sort(placed_.begin(), placed_.end(),
              [](const Placed& a, const Placed& b) { return a.cue < b.cue; });
}

std::vector<TitleScreen::ShownBlock> TitleScreen::ShownBlocks() const
{
    std::vector<ShownBlock> blocks;
    for (const Placed& placed : placed_) {
        const CueBlock& block = *placed.block;
        const ScreenArea covered{
            std::max<int64_t>(placed.corner.left, 0), std::max<int64_t>(placed.corner.top, 0),
            std::min<int64_t>(placed.corner.left + block.width, frame_.width),
            std::min<int64_t>(placed.corner.top + block.height, frame_.height)};
        if (!covered.empty())
            blocks.push_back({placed.cue, covered});
    }
    return blocks;
}

ScreenArea TitleScreen::CoveredArea() const
{
    ScreenArea area;
    for (const ShownBlock& shown : ShownBlocks())
        area = area.United(shown.area);
    return area;
}

ScreenArea TitleScreen::BoxOf(const Placed& placed)
{
    const CueBlock& block = *placed.block;
    // The look's bleed (its top margin in the picture) on either side of the text.
    const int64_t bleed = block.boxTop;
    const int64_t left = placed.corner.left + block.boxLeft - bleed;
    const int64_t top = placed.corner.top + block.boxTop;
    return {left, top, left + block.boxWidth + 2 * bleed, top + block.Rows()};
}

ScreenArea TitleScreen::ReachOf(const Placed& placed)
{
    const CueBlock& block = *placed.block;
    const int64_t left = placed.corner.left + block.boxLeft;
    const int64_t top = placed.corner.top + block.boxTop;
    return {left, top, left + block.boxWidth, top + block.boxHeight};
}

void TitleScreen::AvoidTaken(size_t from, const CuePlacement& placement,
                             const std::vector<ScreenArea>& taken)
{
    // Even with nothing taken a block may need a move: one at 100 % starts below the frame. A
    // block at a point of its own stays there, as ASS renderers leave a \pos'd event.
    if (from == placed_.size() || placement.anchorX)
        return;
    MovedBoxes moved;
    int64_t bleed = 0;
    for (size_t i = from; i < placed_.size(); ++i) {
        moved.boxes.push_back(BoxOf(placed_[i]));
        moved.reach = moved.reach.United(ReachOf(placed_[i]));
        bleed = std::max(bleed, placed_[i].block->boxTop);
    }
    Origin move;
    if (placement.height) {
        // A cue placed at a percentage does not snap to lines: it goes to the nearest free
        // place on the frame, its look's bleed (outline, shadow) inside it too.
        const ScreenArea frame{bleed, bleed, int64_t{frame_.width} - bleed,
                               int64_t{frame_.height} - bleed};
        move = NearestFreeOffset(moved, frame, taken);
    } else {
        // A cue at a line number moves a line at a time away from the edge it counts from, a
        // stack away from its edge (up from the centre).
        const int64_t step = placed_[from].block->lineHeight;
        const bool down =
            placement.lineNumber ? *placement.lineNumber >= 0 : placement.vertical == Align::kStart;
        const ScreenArea titleArea{0, frame_.verticalMargin, frame_.width,
                                   int64_t{frame_.height} - frame_.verticalMargin};
        move.top = SnapOffset(moved, down ? step : -step, titleArea, taken);
    }
    for (size_t i = from; i < placed_.size(); ++i) {
        placed_[i].corner.left += move.left;
        placed_[i].corner.top += move.top;
    }
}

void TitleScreen::LayStack(const StackKey& key, const std::set<size_t>& members)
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
        const CueBlock* block = pictures_.Whole(cue);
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
    FrameLayout frame = frame_;
    if (placement.margin)
        frame.verticalMargin = static_cast<uint32_t>(
            std::clamp<int64_t>(std::llround(*placement.margin * frame_.height), 0, frame_.height));
    std::vector<int64_t> tops = StackTops(frame, placement.vertical, heights);
    for (size_t i = 0; i < shown.size(); ++i) {
        const CueBlock& block = *pictures_.Whole(shown[i]);
        if (placement.Placed())
            tops[i] = PlacedTop(frame, placement, block.boxHeight, block.lineHeight);
        int64_t boxLeft = BlockLeft(frame, placement, block.boxWidth);
        if (placement.anchorX && placement.anchorY) {
            const Origin corner = AnchoredCorner(placement, block);
            boxLeft = corner.left;
            tops[i] = corner.top;
        }
        placed_.push_back({shown[i], {boxLeft - block.boxLeft, tops[i] - block.boxTop}, &block});
    }
}

Origin TitleScreen::AnchoredCorner(const CuePlacement& placement, const CueBlock& block) const
{
    // The block's point that its alignment names: its left, centre or right on the width, its
    // top, middle or bottom on the height (the bottom of its pictures, as a stack at the
    // bottom margin has it).
    const auto offset = [](Align align, int64_t size) {
        return align == Align::kStart ? 0 : align == Align::kEnd ? size : HalfDown(size);
    };
    const int64_t x = std::llround(*placement.anchorX * frame_.width);
    const int64_t y = std::llround(*placement.anchorY * frame_.height);
    return {x - offset(placement.horizontal, block.boxWidth),
            y - offset(placement.vertical, block.boxHeight)};
}

ScreenArea TitleScreen::LayRegion(const StackKey& key, const std::set<size_t>& members)
{
    const CuePlacement placement = cues_.Placement(*members.begin());
    const int64_t left = std::llround(placement.roomLeft.value_or(0) * frame_.width);
    const int64_t width = std::llround(placement.roomWidth.value_or(1) * frame_.width);
    // Its lines are `regionLines` lines at the line height of the newest cue that can be drawn;
    // its box holds them and what that cue's picture reaches past its lines (the look's bleed
    // above, the pictures' margin below the last line and the bleed below), so that the region
    // holds its pictures whole wherever its anchors put it.
    ScreenArea box{left, 0, left + width, 0};
    int64_t linesTop = 0; // where the region's first line starts
    bool sized = false;
    int64_t bottom = 0;
    for (auto cue = members.rbegin(); cue != members.rend(); ++cue) {
        if (sized && bottom <= linesTop)
            break; // the region is full: the older cues are not drawn
        const CueBlock* block = pictures_.Whole(*cue);
        if (block == nullptr) {
            stacks_[key].erase(*cue);
            continue;
        }
        if (!sized) {
            const int64_t lines =
                int64_t{placement.regionLines} * std::max<uint32_t>(1, block->lineHeight);
            const int64_t height = lines + (int64_t{block->height} - block->Rows());
            box.top = std::llround(placement.regionTop * frame_.height -
                                   placement.regionAnchor * double(height));
            box.bottom = box.top + height;
            linesTop = box.top + block->boxTop;
            bottom = linesTop + lines;
            sized = true;
        }
        // Stacked from the bottom up; the lines above the region's top are pushed out.
        int64_t top = bottom - block->Rows();
        if (top - block->boxTop + int64_t{block->height} <= 0)
            break; // its picture ends above the frame, and the older cues go higher still
        size_t pushedOut = 0;
        for (const uint32_t lineTop : block->lineTops)
            pushedOut += top + lineTop < linesTop ? 1 : 0;
        if (top < linesTop && (block->lineTops.empty() || pushedOut == block->lineTops.size()))
            break;
        if (pushedOut > 0) {
            block = pictures_.Trimmed(*cue, pushedOut);
            if (block == nullptr)
                break;
            top = bottom - block->Rows();
        }
        const int64_t boxLeft = BlockLeft(frame_, placement, block->boxWidth);
        placed_.push_back({*cue, {boxLeft - block->boxLeft, top - block->boxTop}, block});
        bottom = top;
        if (pushedOut > 0)
            break;
    }
    if (stacks_[key].empty())
        stacks_.erase(key);
    return box;
}

std::optional<Origin> TitleScreen::CornerOf(size_t cue) const
{
    for (const Placed& placed : placed_) {
        if (placed.cue == cue)
            return placed.corner;
    }
    return std::nullopt;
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
        CompositeOver(target, placed.block->image, placed.corner.left - left,
                      placed.corner.top - top);
}

} // namespace marquill_host
