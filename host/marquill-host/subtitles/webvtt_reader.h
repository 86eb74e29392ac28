// WebVTT (.vtt) files, read as the WHATWG WebVTT parser reads them: a "WEBVTT" first line, a
// header, then blocks of lines. A block whose first line, or second line after an identifier,
// holds "-->" is a cue if that line's timings read; inside a block any later line with "-->"
// ends it and starts the next, so that a bad timing line never swallows the cues after it. The
// rest of a timing line after the end time is the cue's settings. Blocks without an arrow
// (NOTE, STYLE, REGION and other text) carry no cue; a REGION block before the first cue defines
// a region, and a STYLE block there rules of style (CueStyleSheet).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "subtitles/subtitle_cue.h"
#include "subtitles/text_lines.h"

namespace marquill_host {

// Reads the cue timings, settings and text of a WebVTT file line by line from `lines` (UTF-8 as
// DecodeSubtitleText gives it; LF, CR LF or CR line ends), each cue and problem given to `sink`
// once read, the regions of the REGION blocks to `sink.regions` and the rules of the STYLE
// blocks to `sink.styles` once, before the first cue; the lines of a block are let go once it
// is read. STYLE rules past the sheet's bounds (kMaxStyleRules, kMaxStyleBytes) are left out
// and reported once. Kept and reported: a cue that
// follows the WEBVTT line or the text of the one before without a blank line. Skipped and
// reported, with the line number: a timing line that does not read (a comma before the
// milliseconds among them) or whose end is not after its start, with the lines after it up to
// the next blank line or arrow; a block of text that is neither a cue nor a NOTE, STYLE or
// REGION block. A file whose first line is not "WEBVTT" (alone or followed by a blank and more)
// gives no cues and one problem on line 1. Never fails otherwise.
void ReadWebVtt(LineCursor& lines, const SubtitleSink& sink);

// The most regions a file defines: a REGION block of a new identifier beyond them is reported
// once and left out (one of an identifier already read still replaces it). Files made for
// viewers use a handful; the bound keeps a file of countless regions from being laid out.
inline constexpr size_t kMaxRegions = 256;

// The regions of a file by identifier, each found in constant time.
class RegionIds {
public:
    RegionIds() = default;
    // The index in `regions` of each identifier; of two regions of one identifier, the later.
    explicit RegionIds(const std::vector<CueRegion>& regions);

    // The index of the region of identifier `id`, or none.
    std::optional<size_t> Find(std::string_view id) const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
    };
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> ids_;
};

// The settings of a cue's timing line after its end time, as WebVTT reads them: blank-separated
// name:value pairs; unknown names and values that do not read are left out, and so is a region
// not among `regions`.
CueSettings ReadCueSettings(std::string_view settings, const RegionIds& regions);

// The same, with the regions of `regions` (found as RegionIds finds them).
CueSettings ReadCueSettings(std::string_view settings, const std::vector<CueRegion>& regions = {});

// The region of a REGION block's `settings` (the lines after its REGION line), as WebVTT reads
// them: blank- or line-separated name:value pairs, each setting that does not read left at its
// default (width 100 %, 3 lines, both anchors at 0 %,100 %, no scroll).
CueRegion ReadRegionSettings(std::string_view settings);

} // namespace marquill_host
