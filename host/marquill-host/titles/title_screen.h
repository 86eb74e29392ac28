// What the frame shows at one moment: the blocks of the cues on screen, each drawn once when its
// cue comes on and kept while it is shown, placed by their cue's place and stacked, and moved out
// of the way of the blocks placed before them as WebVTT's rendering rules move a cue's boxes, so
// that no two cues shown together draw over each other. Only the blocks that reach into the frame
// are drawn and kept: a stack of many overlapping cues costs the memory of the frame it covers,
// not of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "titles/cue_drawing.h"
#include "titles/cue_store.h"
#include "titles/placement.h"
#include "titles/title_cues.h"

namespace marquill_host {

class TitleScreen {
public:
    // Draws the block of one cue; throws OperationError when the module refuses it.
    using Drawer = std::function<CueBlock(const TitleCue&)>;
    // Told about a cue that could not be drawn (index into the cues) and why; the cue is then
    // left out.
    using Reporter = std::function<void(size_t, const std::string&)>;

    // `cues` must outlive the screen; a cue is unpacked from it when it is drawn.
    TitleScreen(const CueStore& cues, const FrameLayout& frame, Drawer draw, Reporter report);
    // A screen of its own copy of `cues`.
    TitleScreen(const std::vector<TitleCue>& cues, const FrameLayout& frame, Drawer draw,
                Reporter report);

    // Takes the cues that came on and went off (indices into the cues), lays the shown ones
    // out and draws those not drawn yet that reach into the frame.
    void Update(const std::vector<size_t>& added, const std::vector<size_t>& removed);

    // The part of the frame the shown blocks cover; empty when nothing is shown.
    const ScreenArea& area() const { return area_; }

    // The top-left corner of the picture of shown cue `cue` on the frame; nothing for a cue
    // that is not drawn.
    std::optional<Origin> CornerOf(size_t cue) const;

    // The picture of area(): the shown blocks laid over one another, the later cue on top.
    Image Compose() const;

    // Lays the shown blocks over `target`, whose top-left corner is at (left, top) of the frame.
    void ComposeInto(Image& target, int64_t left, int64_t top) const;

private:
    struct Placed {
        size_t cue;
        Origin corner;         // of the block's picture on the frame
        const CueBlock* block; // in blocks_
    };

    // A key for the stack a cue belongs to: one per place, and one of its own for a cue with a
    // height or a room of its own.
    int64_t PlaceKey(size_t cue) const;
    // The box of a placed block that other blocks keep out of: its text's columns and its lines'
    // rows (the pictures' margin below the last line may overlap another block's).
    static ScreenArea BoxOf(const Placed& placed);
    // Moves the blocks placed_[from...] of one stack, whose cues are placed as `placement`, out
    // of the way of the `taken` boxes.
    void AvoidTaken(size_t from, const CuePlacement& placement,
                    const std::vector<ScreenArea>& taken);

    // The block of `cue`, drawn now when it is not at hand; null when the cue cannot be drawn.
    const CueBlock* BlockOf(size_t cue);
    void Lay();
    void LayStack(int64_t key, const std::set<size_t>& members);
    // Lays the cues of a region and returns the region's box.
    ScreenArea LayRegion(int64_t key, const std::set<size_t>& members);
    // The block of `cue` without its first `lines` lines, drawn now when it is not at hand.
    const CueBlock* TrimmedOf(size_t cue, size_t lines);

    std::optional<CueStore> owned_;
    const CueStore& cues_;
    FrameLayout frame_;
    Drawer draw_;
    Reporter report_;
    std::map<int64_t, std::set<size_t>> stacks_;  // the shown cues of each place, file order
    std::unordered_map<size_t, CueBlock> blocks_; // the blocks at hand, by cue
    // Blocks of region cues whose first lines are pushed out, by cue: how many, and the block.
    std::unordered_map<size_t, std::pair<size_t, CueBlock>> trimmed_;
    std::vector<Placed> placed_; // the blocks that reach into the frame
    ScreenArea area_;
};

} // namespace marquill_host
