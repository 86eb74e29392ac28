// The blocks of the cues on screen, drawn once when a cue comes on and kept while it reaches
// into the frame: its whole block, and for a region cue whose first lines are pushed out of the
// region, the block without them. A cue the module refuses is reported and left out.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "titles/cue_drawing.h"
#include "titles/cue_store.h"

namespace marquill_host {

class CuePictures {
public:
    // Draws the block of one cue; throws OperationError when the module refuses it.
    using Drawer = std::function<CueBlock(const TitleCue&)>;
    // Told about a cue that could not be drawn (index into the cues) and why.
    using Reporter = std::function<void(size_t, const std::string&)>;

    // `cues` must outlive the pictures; a cue is unpacked from it when it is drawn.
    CuePictures(const CueStore& cues, Drawer draw, Reporter report);

    // The block of `cue`, drawn now when it is not at hand; null, once reported, when the cue
    // cannot be drawn. The block stays where it is until the cue is let go.
    const CueBlock* Whole(size_t cue);

    // The block of `cue` without its first `lines` lines, drawn now when it is not at hand with
    // that many lines left out; null, once reported, when it cannot be drawn.
    const CueBlock* Trimmed(size_t cue, size_t lines);

    // Lets go of what is kept for `cue`.
    void Forget(size_t cue);

    // Keeps the blocks of `cues` alone, and of their trimmed blocks those among `shown`.
    void KeepOnly(const std::set<size_t>& cues, const std::set<const CueBlock*>& shown);

private:
    // `cue` drawn through the drawer, or nothing once the module's refusal is reported for
    // `index`.
    std::optional<CueBlock> Draw(size_t index, const TitleCue& cue);

    const CueStore& cues_;
    Drawer draw_;
    Reporter report_;
    std::unordered_map<size_t, CueBlock> whole_; // by cue
    // Blocks whose first lines are left out, by cue: how many, and the block.
    std::unordered_map<size_t, std::pair<size_t, CueBlock>> trimmed_;
};

} // namespace marquill_host
