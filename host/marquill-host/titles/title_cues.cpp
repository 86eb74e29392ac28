#include "titles/title_cues.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands/errors.h"
#include "subtitles/subrip_reader.h"
#include "subtitles/text_decoding.h"
#include "subtitles/text_lines.h"
#include "subtitles/webvtt_reader.h"

namespace marquill_host {
namespace {

// The most problems of one file printed one by one; the rest are counted.
constexpr size_t kProblemsShown = 100;

void ReportProblems(const std::string& name, const std::vector<SubtitleProblem>& problems)
{
    for (size_t i = 0; i < problems.size() && i < kProblemsShown; ++i)
        std::fprintf(stderr, "marquill-host: %s line %zu: %s\n", name.c_str(), problems[i].line,
                     problems[i].what.c_str());
    if (problems.size() > kProblemsShown)
        std::fprintf(stderr, "marquill-host: %s: %zu more problems not shown\n", name.c_str(),
                     problems.size() - kProblemsShown);
}

} // namespace

std::vector<TitleCue> TitlesFromCueFile(const std::vector<Cue>& cues)
{
    std::vector<TitleCue> titles;
    titles.reserve(cues.size());
    for (const Cue& cue : cues)
        titles.push_back({cue.start, cue.end, {}, cue.markup, cue.line, {}, false});
    return titles;
}

CuePlacement KeypadPlacement(int key)
{
    constexpr Align kByRow[] = {Align::kEnd, Align::kCenter, Align::kStart};
    constexpr Align kByColumn[] = {Align::kStart, Align::kCenter, Align::kEnd};
    const int index = std::clamp(key, 1, 9) - 1;
    return CuePlacement(kByRow[index / 3], kByColumn[index % 3]);
}

std::optional<CuePlacement> WebVttPlacement(const CueSettings& settings,
                                            const std::vector<CueRegion>& regions)
{
    using Side = CueSettings::Side;
    if (!settings.any)
        return std::nullopt;
    const auto align = [](Side side) {
        return side == Side::kStart ? Align::kStart
               : side == Side::kEnd ? Align::kEnd
                                    : Align::kCenter;
    };
    CuePlacement placement;
    placement.horizontal = align(settings.align);
    if (settings.region && *settings.region < regions.size()) {
        const CueRegion& region = regions[*settings.region];
        placement.region = *settings.region;
        placement.roomLeft = region.viewportX - region.regionX * region.width;
        placement.roomWidth = region.width;
        placement.regionLines = region.lines;
        placement.regionTop = region.viewportY;
        placement.regionAnchor = region.regionY;
        return placement;
    }
    if (settings.position || settings.size) {
        // The cue box of WebVTT's rendering rules, in percent of the frame's width.
        const double position = settings.position.value_or(settings.align == Side::kStart ? 0
                                                           : settings.align == Side::kEnd ? 100
                                                                                          : 50);
        const Side anchor = settings.positionAlign.value_or(settings.align);
        const double widest = anchor == Side::kStart ? 100 - position
                              : anchor == Side::kEnd ? position
                                                     : 2 * std::min(position, 100 - position);
        const double size = std::min(settings.size.value_or(100), widest);
        const double left = anchor == Side::kStart ? position
                            : anchor == Side::kEnd ? position - size
                                                   : position - size / 2;
        placement.roomLeft = left / 100;
        placement.roomWidth = size / 100;
    }
    if (settings.linePercent) {
        placement.height = *settings.linePercent / 100;
        placement.side = align(settings.lineAlign);
    } else if (settings.lineNumber) {
        placement.lineNumber = *settings.lineNumber;
    }
    return placement;
}

TitleList TitlesFromSubtitles(SubtitleFile file, TagDialect dialect)
{
    TitleList titles{{}, file.problems};
    // Of the cues kept so far, the one that ends last: a new cue that starts before its end
    // overlaps an earlier one.
    std::optional<size_t> lastToEnd;
    bool rubyReported = false;
    bool verticalReported = false;
    for (SubtitleCue& cue : file.cues) {
        CueText text = StyleCueText(cue.lines, dialect);
        if (text.rubyLeftOut && !rubyReported) {
            titles.problems.push_back(
                {cue.line, "ruby text is not drawn, only its base (reported once)"});
            rubyReported = true;
        }
        CueSettings settings = cue.settings;
        if (settings.vertical) {
            // Drawn horizontally; its line, position and size measure along the other axis, so
            // it goes where a cue without them goes.
            if (!verticalReported)
                titles.problems.push_back({cue.line, "vertical text is drawn horizontally, where "
                                                     "a cue without line, position and size "
                                                     "settings goes (reported once)"});
            verticalReported = true;
            settings = CueSettings{};
            settings.align = cue.settings.align;
            settings.any = settings.align != CueSettings::Side::kCenter;
        }
        std::vector<std::string>().swap(cue.lines);
        if (text.lines.empty()) {
            titles.problems.push_back({cue.line, "the cue has no text; skipped"});
            continue;
        }
        if (text.cut)
            titles.problems.push_back({cue.line, "the cue's text is longer than " +
                                                     std::to_string(kMaxCueTextBytes) +
                                                     " bytes; the rest is not drawn"});
        if (lastToEnd && cue.start < titles.cues[*lastToEnd].end)
            titles.problems.push_back({cue.line, "the cue starts before the cue on line " +
                                                     std::to_string(titles.cues[*lastToEnd].line) +
                                                     " ends; both are shown"});
        TitleCue title{cue.start, cue.end, std::move(text.lines), {}, cue.line, {}, false};
        if (text.alignment) {
            title.placement = KeypadPlacement(*text.alignment);
            title.placed = true;
        } else if (const auto placement = WebVttPlacement(settings, file.regions)) {
            title.placement = *placement;
            title.placed = true;
        }
        titles.cues.push_back(std::move(title));
        if (!lastToEnd || cue.end > titles.cues[*lastToEnd].end)
            lastToEnd = titles.cues.size() - 1;
    }
    std::stable_sort(
        titles.problems.begin(), titles.problems.end(),
        [](const SubtitleProblem& a, const SubtitleProblem& b) { return a.line < b.line; });
    return titles;
}

std::vector<TitleCue> LoadTitles(const TitleOptions& options)
{
    const std::string& path = options.inputFile;
    const std::string name = path == "-" ? "standard input" : path;
    const auto placed = [&](std::vector<TitleCue> cues) {
        for (TitleCue& cue : cues) {
            if (!cue.placed)
                cue.placement.vertical = options.position;
        }
        return cues;
    };
    const bool cueFile = options.input == InputKind::kCueFile;
    const bool subRip = options.input == InputKind::kSubRip;
    SubtitleFile file;
    {
        // The file's text, held only while it is read.
        const DecodedText text = DecodeSubtitleText(
            ReadWholeFile(path, cueFile ? "the cue file" : "the subtitle file"), options.charset);
        if (!text.warning.empty())
            std::fprintf(stderr, "marquill-host: %s: %s\n", name.c_str(), text.warning.c_str());
        if (cueFile)
            return placed(TitlesFromCueFile(ParseCues(text.text, name)));
        file = subRip ? ReadSubRip(text.text) : ReadWebVtt(text.text);
    }
    const bool fileHadProblems = !file.problems.empty();
    TitleList titles =
        TitlesFromSubtitles(std::move(file), subRip ? TagDialect::kSubRip : TagDialect::kWebVtt);
    ReportProblems(name, titles.problems);
    // A file whose cues all failed is an error; a file without cues (or only cues without
    // text) is not.
    if (titles.cues.empty() && fileHadProblems)
        throw HostError("reading the subtitle file " + name, "it holds no cue that can be shown");
    return placed(std::move(titles.cues));
}

uint32_t LastEnd(const std::vector<TitleCue>& cues)
{
    uint32_t end = 0;
    for (const TitleCue& cue : cues)
        end = std::max(end, cue.end);
    return end;
}

} // namespace marquill_host
