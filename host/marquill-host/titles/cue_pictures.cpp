/*
 * Draws a cue's block the first time it is asked for and hands out pointers into two maps, one of
 * whole blocks and one of blocks short of their first lines. Both kinds are made through Draw,
 * which turns an OperationError into a report and an empty result. A refusal is not remembered, so
 * asking again draws and reports again.
 */
#include "titles/cue_pictures.h"

#include "operation_error.h"

namespace marquill_host {

CuePictures::CuePictures(const CueStore& cues, Drawer draw, Reporter report)
    : cues_(cues), draw_(std::move(draw)), report_(std::move(report))
{
}

std::optional<CueBlock> CuePictures::Draw(size_t index, const TitleCue& cue)
{
    try {
        return draw_(cue);
    } catch (const marquill_host_side::OperationError& error) {
        report_(index, std::string(error.what()) + ": " + error.detail());
        return std::nullopt;
    }
}

const CueBlock* CuePictures::Whole(size_t cue)
{
    const auto found = whole_.find(cue);
    if (found != whole_.end())
        return &found->second;
    std::optional<CueBlock> drawn = Draw(cue, cues_[cue]);
    if (!drawn)
        return nullptr;
    // Elements of an unordered_map keep their address when it grows, so this pointer outlasts the
    // adding of other cues.
    return &whole_.emplace(cue, std::move(*drawn)).first->second;
}

const CueBlock* CuePictures::Trimmed(size_t cue, size_t lines)
{
    const auto found = trimmed_.find(cue);
    if (found != trimmed_.end() && found->second.first == lines)
        return &found->second.second;
    TitleCue trimmed = cues_[cue];
    trimmed.firstLine = lines;
    std::optional<CueBlock> drawn = Draw(cue, trimmed);
    if (!drawn) {
        // What may still be here was drawn for another line count.
        trimmed_.erase(cue);
        return nullptr;
    }
    auto& entry = trimmed_[cue];
    entry = {lines, std::move(*drawn)};
    return &entry.second;
}

void CuePictures::Forget(size_t cue)
{
    whole_.erase(cue);
    trimmed_.erase(cue);
}

void CuePictures::KeepOnly(const std::set<size_t>& cues, const std::set<const CueBlock*>& shown)
{
    std::erase_if(whole_, [&](const auto& entry) { return cues.count(entry.first) == 0; });
    // Trimmed blocks are matched by address, so `shown` must hold pointers that Trimmed gave.
    std::erase_if(trimmed_, [&](const auto& entry) {
        return cues.count(entry.first) == 0 || shown.count(&entry.second.second) == 0;
    });
}

} // namespace marquill_host
