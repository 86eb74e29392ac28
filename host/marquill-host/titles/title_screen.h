// What the frame shows at one moment: the blocks of the cues on screen, each drawn once when its
// cue comes on and kept while it is shown, placed by their cue's place and stacked, and moved out
// of the way of the blocks placed before them as WebVTT's rendering rules move a cue's boxes, so
// that no two cues shown together draw over each other. Only the blocks that reach into the frame
// are drawn and kept: a stack of many overlapping cues costs the memory of the frame it covers,
// not of the file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "titles/cue_drawing.h"
#include "titles/cue_pictures.h"
#include "titles/cue_store.h"
#include "titles/placement.h"
#include "titles/title_cues.h"

namespace marquill_host {

class TitleScreen {
public:
    // Draws the block of one cue; throws OperationError when the module refuses it.
    using Drawer = CuePictures::Drawer;
    // Told about a cue that could not be drawn (index into the cues) and why; the cue is then
    // left out.
    using Reporter = CuePictures::Reporter;

    // `cues` must outlive the screen; a cue is unpacked from it when it is drawn.
    TitleScreen(const CueStore& cues, const FrameLayout& frame, Drawer draw, Reporter report);

    // Takes the cues that came on and went off (indices into the cues), lays the shown ones
    // out and draws those not drawn yet that reach into the frame.
    void Update(const std::vector<size_t>& added, const std::vector<size_t>& removed);

    // The part of the frame the shown blocks cover; empty when nothing is shown.
    const ScreenArea& area() const { return area_; }

    // A shown block that reaches into the frame: its cue and the part of the frame it covers.
    struct ShownBlock {
        size_t cue = 0;
        ScreenArea area; // cut to the frame
        bool operator==(const ShownBlock&) const = default;
    };

    // The shown blocks that reach into the frame, in the order they are laid; area() holds them
    // all.
    std::vector<ShownBlock> ShownBlocks() const;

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

    // The stack a cue belongs to: one per region, one per place (bottom centre, top left,
    // ...), and one of its own for a cue with a height or a room of its own.
    struct StackKey {
        enum class Kind { kRegion, kOwn, kShared };
        Kind kind = Kind::kShared;
        size_t index = 0;             // the region's (kRegion) or the cue's (kOwn)
        Align vertical = Align::kEnd; // the place (kShared)
        Align horizontal = Align::kCenter;
        auto operator<=>(const StackKey&) const = default;
    };

    StackKey KeyOf(size_t cue) const;
    // The box of a placed block that other blocks keep out of: its text's columns and the look's
    // bleed (outline, shadow) on either side, so that blocks side by side keep their outlines
    // apart, and its lines' rows (the pictures' margin below the last line may overlap another
    // block's, as the lines of one block do).
    static ScreenArea BoxOf(const Placed& placed);
    // The part of the frame a placed block's pictures reach, without its look's bleed: its
    // text's columns and every row of its pictures, the margin below the last line included.
    // It must lie inside the title area (or the frame) for the block to be seen whole.
    static ScreenArea ReachOf(const Placed& placed);
    // Moves the blocks placed_[from...] of one stack, whose cues are placed as `placement`, out
    // of the way of the `taken` boxes and inside the title area (or the frame).
    void AvoidTaken(size_t from, const CuePlacement& placement,
                    const std::vector<ScreenArea>& taken);

    // The corner of the box of a block placed at a point of its own.
    Origin AnchoredCorner(const CuePlacement& placement, const CueBlock& block) const;

    void Lay();
    void LayStack(const StackKey& key, const std::set<size_t>& members);
    // Lays the cues of a region and returns the region's box.
    ScreenArea LayRegion(const StackKey& key, const std::set<size_t>& members);
    // The part of the frame the placed blocks cover.
    ScreenArea CoveredArea() const;

    const CueStore& cues_;
    FrameLayout frame_;
    CuePictures pictures_;
    std::map<StackKey, std::set<size_t>> stacks_; // the shown cues of each place, file order
    std::vector<Placed> placed_;                  // the blocks that reach into the frame
    ScreenArea area_;
};

} // namespace marquill_host
