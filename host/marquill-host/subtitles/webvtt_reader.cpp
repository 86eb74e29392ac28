#include "subtitles/webvtt_reader.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "subtitles/cue_style_sheet.h"
#include "subtitles/cue_timing.h"
#include "subtitles/text_lines.h"

namespace marquill_host {
namespace {

constexpr std::string_view kArrow = "-->";

bool HoldsArrow(std::string_view line)
{
    return line.find(kArrow) != std::string_view::npos;
}

// True when `line` is `word` alone or `word` followed by a blank and more.
bool StartsWithWord(std::string_view line, std::string_view word)
{
    // The sizes are compared first, so line[word.size()] is read only when the line is longer than
    // the word. "NOTES" does not count as "NOTE", because an S follows.
    return line.starts_with(word) &&
           (line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t');
}

// A percentage as WebVTT writes one: digits, at most one dot with digits after it, then '%';
// 0 to 100.
std::optional<double> ReadPercentage(std::string_view text)
{
    // At least two characters, so that something is left before the sign once it is cut off; "%"
    // alone is refused.
    if (!text.ends_with('%') || text.size() < 2)
        return std::nullopt;
    text.remove_suffix(1);
    // from_chars alone would also take a minus sign or an exponent, so "-5%" and "1e1%" have to be
    // refused here, along with ".5%", "5.%" and "1.2.3%".
    if (text.find_first_not_of("0123456789.") != std::string_view::npos || text.front() == '.' ||
        text.back() == '.' || text.find('.') != text.rfind('.'))
        return std::nullopt;
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // No lower bound is tested, since a minus sign cannot get this far; 100 itself still passes.
    if (error != std::errc() || stop != text.data() + text.size() || value > 100)
        return std::nullopt;
    return value;
}

// "X%,Y%" as two fractions.
std::optional<std::pair<double, double>> ReadAnchor(std::string_view text)
{
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto x = ReadPercentage(text.substr(0, comma));
    // A second comma stays in this part and makes it unreadable, so "10%,20%,30%" gives nothing,
    // while "25%,100%" gives 0.25 and 1.
    const auto y = ReadPercentage(text.substr(comma + 1));
    if (!x || !y)
        return std::nullopt;
    return std::pair{*x / 100, *y / 100};
}

// The name:value pairs of `text`, split at WebVTT's blanks and line ends.
template <typename Take>
void ForEachSetting(std::string_view text, Take take)
{
    // Line ends count as blanks because ReadRegion joins the lines of its block with '\n'.
    const auto blank = [](char c) { return IsWebVttSpace(c) || c == '\n' || c == '\r'; };
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && blank(text[at]))
            ++at;
        size_t stop = at;
        while (stop < text.size() && !blank(text[stop]))
            ++stop;
        const std::string_view setting = text.substr(at, stop - at);
        at = stop;
        // The first colon splits, so "id:a:b" has the value "a:b". Blanks at the end of the text
        // give an empty setting, which has no colon and is passed over here. `take` therefore gets
        // neither an empty name nor an empty value.
        const size_t colon = setting.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == setting.size())
            continue;
        take(setting.substr(0, colon), setting.substr(colon + 1));
    }
}

class WebVttReader {
public:
    WebVttReader(LineCursor& lines, const SubtitleSink& sink) : lines_(lines), sink_(sink) {}

    void Read()
    {
        if (!lines_.Has(0) || !StartsWithWord(lines_[0], "WEBVTT")) {
            // On this path the sink gets this one problem and nothing else, not even an empty list
            // of regions.
            Report(0, "not a WebVTT file: the first line must be WEBVTT");
            return;
        }
        size_t at = SkipHeader();
        while (lines_.Has(at)) {
            lines_.Release(at);
            if (lines_[at].empty())
                ++at;
            else
                at = ReadBlock(at);
        }
        // Hands over the regions of a file that had no timing line; after a timing line this call
        // does nothing.
        EndHeader();
    }

private:
    // The header runs from the WEBVTT line to the first empty line; a line with an arrow in it
    // starts the first cue.
    size_t SkipHeader()
    {
        size_t at = 1;
        for (; lines_.Has(at) && !lines_[at].empty(); ++at) {
            lines_.Release(at);
            // An identifier just above this line has already been passed over as header text, so
            // the first block starts at the timing line itself.
            if (HoldsArrow(lines_[at])) {
                Report(at, "no blank line after the WEBVTT header; read as a cue");
                break;
            }
        }
        // May be the index of the empty line that ends the header; Read steps over it.
        return at;
    }

    // Reads the block that starts at the non-empty line `at`; returns where the next one
    // starts: after the empty line that ends it, or at a line with an arrow that does.
    size_t ReadBlock(size_t at)
    {
        const size_t first = at;
        if (!seenCue_ && IsAloneOnItsLine(lines_[first], "REGION"))
            return ReadRegion(at + 1);
        if (!seenCue_ && IsAloneOnItsLine(lines_[first], "STYLE"))
            return ReadStyle(at + 1);
        // Whether the block, if it carries no cue, is one WebVTT skips without a word.
        const bool known = StartsWithWord(lines_[first], "NOTE") ||
                           StartsWithWord(lines_[first], "STYLE") ||
                           StartsWithWord(lines_[first], "REGION");
        std::optional<SubtitleCue> cue;
        bool seenArrow = false;
        bool badTiming = false;
        for (; lines_.Has(at) && !lines_[at].empty(); ++at) {
            lines_.Release(at);
            const size_t count = at - first + 1;
            if (HoldsArrow(lines_[at])) {
                if (count == 1 || (count == 2 && !seenArrow)) {
                    seenArrow = true;
                    EndHeader();
                    cue = ReadTiming(at);
                    badTiming = !cue;
                    continue;
                }
                if (cue)
                    Report(at, "no blank line before this cue; read as a new cue");
                return End(first, at, cue, seenArrow || badTiming || known);
            }
            if (cue)
                cue->lines.emplace_back(lines_[at]);
        }
        return End(first, at, cue, seenArrow || badTiming || known);
    }

    // Closes a block: passes its cue on, or reports its first line unless `accounted` says that a
    // problem was already given or none is due. The cue is moved from, so the caller must not use
    // it afterwards. Returns `at` as it came, for ReadBlock to return in turn.
    size_t End(size_t first, size_t at, std::optional<SubtitleCue>& cue, bool accounted)
    {
        if (cue)
            sink_.cue(std::move(*cue));
        else if (!accounted)
            Report(first, "expected a cue (an identifier or START --> END); skipped up to the "
                          "next blank line");
        return at;
    }

    // `word` alone on its line, or with blanks after it.
    static bool IsAloneOnItsLine(std::string_view line, std::string_view word)
    {
        if (!line.starts_with(word))
            return false;
        line.remove_prefix(word.size());
        for (const char c : line) {
            if (!IsWebVttSpace(c))
                return false;
        }
        return true;
    }

    // The settings of a REGION block from line `at` up to the empty line or the line with an
    // arrow that ends it; a region of an identifier read before is replaced, in constant time.
    size_t ReadRegion(size_t at)
    {
        const size_t regionLine = at - 1;
        std::string settings;
        for (; lines_.Has(at) && !lines_[at].empty() && !HoldsArrow(lines_[at]); ++at) {
            lines_.Release(at);
            settings += lines_[at];
            settings += '\n';
        }
        CueRegion region = ReadRegionSettings(settings);
        const auto known = regionAt_.find(region.id);
        if (known != regionAt_.end()) {
            read_[known->second] = {std::move(region), ++defined_};
        } else if (read_.size() < kMaxRegions) {
            regionAt_.emplace(region.id, read_.size());
            read_.push_back({std::move(region), ++defined_});
        } else if (!tooMany_) {
            tooMany_ = true;
            Report(regionLine,
                   "more than " + std::to_string(kMaxRegions) +
                       " regions; the regions of new identifiers from here on are left out");
        }
        return at;
    }

    // The rules of a STYLE block from line `at` up to the empty line or the line with an arrow
    // that ends it (CSS has no "-->").
    size_t ReadStyle(size_t at)
    {
        const size_t styleLine = at - 1;
        std::string text;
        for (; lines_.Has(at) && !lines_[at].empty() && !HoldsArrow(lines_[at]); ++at) {
            lines_.Release(at);
            // No more than the sheet reads is held, whatever the lines' lengths.
            if (text.size() <= kMaxStyleBytes) {
                text += lines_[at].substr(0, kMaxStyleBytes + 1 - text.size());
                text += '\n';
            }
        }
        if (!styles_.Add(text) && !tooManyStyles_) {
            tooManyStyles_ = true;
            Report(styleLine, "more than " + std::to_string(kMaxStyleRules) + " style rules or " +
                                  std::to_string(kMaxStyleBytes) +
                                  " bytes of them; the rest are left out");
        }
        return at;
    }

    std::optional<SubtitleCue> ReadTiming(size_t at)
    {
        std::string why;
        const auto timing = ParseWebVttTiming(lines_[at], why);
        if (!timing) {
            Report(at, why + "; cue skipped");
            return std::nullopt;
        }
        SubtitleCue cue{
            timing->start, timing->end, {}, at + 1, ReadCueSettings(timing->settings, ids_)};
        return cue;
    }

    // `at` counts from 0 as the cursor does, while problems carry line numbers from 1.
    void Report(size_t at, std::string what) { sink_.problem({at + 1, std::move(what)}); }

    // At the first timing line: no REGION block is read after it, so the regions are final.
    // They go in the order of their last definition, as a replaced region goes last.
    void EndHeader()
    {
        if (seenCue_)
            return;
        seenCue_ = true;
        std::sort(read_.begin(), read_.end(),
                  [](const Defined& a, const Defined& b) { return a.order < b.order; });
        std::vector<CueRegion> regions;
        regions.reserve(read_.size());
        for (Defined& defined : read_)
            regions.push_back(std::move(defined.region));
        read_.clear();
        regionAt_.clear();
        ids_ = RegionIds(regions);
        if (sink_.regions)
            sink_.regions(regions);
        if (sink_.styles && !styles_.empty())
            sink_.styles(styles_);
    }

    // A region read in the header and when it was last defined.
    struct Defined {
        CueRegion region;
        size_t order = 0;
    };

    LineCursor& lines_;
    const SubtitleSink& sink_;
    std::vector<Defined> read_;                        // at most kMaxRegions, one per id
    std::unordered_map<std::string, size_t> regionAt_; // id -> index in read_
    size_t defined_ = 0;                               // REGION blocks read
    bool tooMany_ = false;                             // more than kMaxRegions was reported
    RegionIds ids_;                                    // the final regions, once the header ends
    bool seenCue_ = false; // a timing line was read: REGION blocks are no longer read
    CueStyleSheet styles_; // the STYLE blocks' rules, read before the first cue
    bool tooManyStyles_ = false;
};

} // namespace

CueRegion ReadRegionSettings(std::string_view settings)
{
    // Starts from the defaults. When a name comes twice, the later value that reads wins, and one
    // that does not read leaves the earlier in place: "width:50% width:x" stays at 0.5.
    CueRegion region;
    ForEachSetting(settings, [&](std::string_view name, std::string_view value) {
        if (name == "id" && !HoldsArrow(value)) {
            region.id = std::string(value);
        } else if (name == "width") {
            if (const auto percent = ReadPercentage(value))
                region.width = *percent / 100;
        } else if (name == "lines") {
            if (value.find_first_not_of("0123456789") != std::string_view::npos)
                return;
            uint64_t lines = 0;
            // The cap is applied at each digit, so the product stays far below the 64-bit limit
            // however long the number is; 4294967296 becomes 4294967295.
            for (const char digit : value)
                lines = std::min<uint64_t>(lines * 10 + uint64_t(digit - '0'), UINT32_MAX);
            region.lines = static_cast<uint32_t>(lines);
        } else if (name == "regionanchor") {
            if (const auto anchor = ReadAnchor(value))
                std::tie(region.regionX, region.regionY) = *anchor;
        } else if (name == "viewportanchor") {
            if (const auto anchor = ReadAnchor(value))
                std::tie(region.viewportX, region.viewportY) = *anchor;
        } else if (name == "scroll" && value == "up") {
            region.scrollUp = true;
        }
    });
    return region;
}

RegionIds::RegionIds(const std::vector<CueRegion>& regions)
{
    for (size_t i = 0; i < regions.size(); ++i)
        ids_.insert_or_assign(regions[i].id, i);
}

std::optional<size_t> RegionIds::Find(std::string_view id) const
{
    const auto found = ids_.find(id);
    if (found == ids_.end())
        return std::nullopt;
    return found->second;
}

CueSettings ReadCueSettings(std::string_view settings, const std::vector<CueRegion>& regions)
{
    return ReadCueSettings(settings, RegionIds(regions));
}

CueSettings ReadCueSettings(std::string_view settings, const RegionIds& regions)
{
    using Side = CueSettings::Side;
    CueSettings read;
    ForEachSetting(settings, [&](std::string_view name, std::string_view value) {
        if (name == "region") {
            read.region = regions.Find(value);
            return;
        }
        if (name == "vertical") {
            if (value == "rl" || value == "lr")
                read.vertical = true;
            return;
        }
        // "N%,side" for line and position: the side after a comma.
        std::string_view side;
        if (const size_t comma = value.find(','); comma != std::string_view::npos) {
            side = value.substr(comma + 1);
            value = value.substr(0, comma);
        }
        if (name == "line") {
            std::optional<Side> lineAlign;
            if (side == "start" || side.empty())
                lineAlign = Side::kStart;
            else if (side == "center")
                lineAlign = Side::kCenter;
            else if (side == "end")
                lineAlign = Side::kEnd;
            if (!lineAlign)
                return;
            if (const auto percent = ReadPercentage(value)) {
                read.linePercent = percent;
                read.lineNumber.reset();
            } else {
                int64_t number = 0;
                const auto [stop2, error] =
                    std::from_chars(value.data(), value.data() + value.size(), number);
                if (value.empty() || error != std::errc() || stop2 != value.data() + value.size())
                    return;
                read.lineNumber = number;
                read.linePercent.reset();
            }
            read.lineAlign = *lineAlign;
            read.any = true;
        } else if (name == "position") {
            const auto percent = ReadPercentage(value);
            if (!percent)
                return;
            std::optional<Side> positionAlign;
            if (side == "line-left")
                positionAlign = Side::kStart;
            else if (side == "center")
                positionAlign = Side::kCenter;
            else if (side == "line-right")
                positionAlign = Side::kEnd;
            else if (!side.empty())
                return;
            read.position = percent;
            read.positionAlign = positionAlign;
            read.any = true;
        } else if (name == "size" && side.empty()) {
            if (const auto percent = ReadPercentage(value)) {
                read.size = percent;
                read.any = true;
            }
        } else if (name == "align" && side.empty()) {
            if (value == "start" || value == "left")
                read.align = Side::kStart;
            else if (value == "center")
                read.align = Side::kCenter;
            else if (value == "end" || value == "right")
                read.align = Side::kEnd;
            else
                return;
            read.any = true;
        }
    });
    // A cue placed on the frame, or written vertically, is laid outside its region.
    if (read.linePercent || read.lineNumber || read.position || (read.size && *read.size != 100) ||
        read.vertical)
        read.region.reset();
    if (read.region)
        read.any = true;
    return read;
}

void ReadWebVtt(LineCursor& lines, const SubtitleSink& sink)
{
    WebVttReader(lines, sink).Read();
}

} // namespace marquill_host
