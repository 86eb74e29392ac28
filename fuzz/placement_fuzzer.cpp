// Lays out arbitrary WebVTT cues as the host program lays the cues of one moment: the first four
// bytes choose the frame (16 to 1039 columns and rows), the rest is the file, and its first 48
// cues are shown at once, each a block of the module's line shape (20 rows a line, a picture 16
// rows taller, 2 rows of bleed around it). The oracles: the layout ends (a line number or a
// region's lines anywhere up to the ends of their integers take no more time than small ones),
// and every cue with a place of its own outside a region whose picture fits the room it is placed
// in lies with its whole picture inside the frame.

#include "subtitles/text_lines.h"
#include "subtitles/webvtt_reader.h"
#include "titles/cue_store.h"
#include "titles/title_cues.h"
#include "titles/title_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace marquill_host;

namespace {

constexpr size_t kShownAtOnce = 48;
constexpr uint32_t kLine = 20;
constexpr uint32_t kBleed = 2;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A block of the cue's lines (its first ones left out), 8 columns a character of its widest.
CueBlock LineShapedBlock(const TitleCue& cue)
{
    size_t widest = 1;
    for (const StyledLine& line : cue.lines) {
        size_t characters = 0;
        for (const StyledRun& run : line.runs)
            characters += run.text.size();
        widest = std::max(widest, characters);
    }
    const size_t written = std::max<size_t>(1, cue.lines.size());
    const auto lines = static_cast<uint32_t>(written - std::min(cue.firstLine, written - 1));
    CueBlock block;
    for (uint32_t line = 0; line < lines; ++line)
        block.lineTops.push_back(line * kLine);
    block.boxWidth = static_cast<uint32_t>(std::min<size_t>(widest, 100) * 8);
    block.boxHeight = lines * kLine + 16;
    block.lineHeight = kLine;
    block.lineRows = lines * kLine;
    block.boxLeft = block.boxTop = kBleed;
    block.width = block.boxWidth + 16 + 2 * kBleed;
    block.height = block.boxHeight + 2 * kBleed;
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 16))
        return 0;
    const uint32_t width = 16 + ((uint32_t{data[0]} << 8 | data[1]) & 1023);
    const uint32_t height = 16 + ((uint32_t{data[2]} << 8 | data[3]) & 1023);
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
    LineCursor lines(text);
    SubtitleTitles taker(TagDialect::kWebVtt, [](SubtitleProblem&&) {});
    std::vector<TitleCue> cues;
    ReadWebVtt(lines, {[&](SubtitleCue&& cue) {
                           if (cues.size() >= kShownAtOnce)
                               return;
                           if (std::optional<TitleCue> title = taker.Take(cue))
                               cues.push_back(std::move(*title));
                       },
                       [](SubtitleProblem&&) {},
                       [&](const std::vector<CueRegion>& regions) { taker.SetRegions(regions); }});
    const CueStore store(cues);
    const FrameLayout frame{width, height, DefaultMargin(width), DefaultMargin(height)};
    TitleScreen screen(store, frame, LineShapedBlock, [](size_t, const std::string&) {});
    std::vector<size_t> all;
    for (size_t i = 0; i < cues.size(); ++i)
        all.push_back(i);
    screen.Update(all, {});
    for (size_t i = 0; i < cues.size(); ++i) {
        const CuePlacement& placement = cues[i].placement;
        const std::optional<Origin> corner = screen.CornerOf(i);
        if (!corner || placement.region || !(placement.Placed() || placement.roomLeft))
            continue;
        const CueBlock block = LineShapedBlock(cues[i]);
        // A cue at a percentage is placed on the whole frame, one snapping to lines between the
        // margins; the block's text and its pictures' rows must then lie inside the frame.
        const int64_t room = placement.height ? int64_t{height} - 2 * kBleed
                                              : int64_t{height} - 2 * int64_t{frame.verticalMargin};
        if (block.boxHeight > room)
            continue;
        const int64_t top = corner->top + block.boxTop;
        Check(top >= 0 && top + block.boxHeight <= height);
        const int64_t left = corner->left + block.boxLeft;
        if (placement.height && block.boxWidth <= int64_t{width} - 2 * kBleed)
            Check(left >= 0 && left + block.boxWidth <= width);
    }
    return 0;
}
