#include "titles/title_cues.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "commands/errors.h"
#include "subtitles/subrip_reader.h"
#include "subtitles/text_lines.h"
#include "subtitles/webvtt_reader.h"

namespace marquill_host {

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
    return CuePlacement{kByRow[index / 3], kByColumn[index % 3]};
}

TitleList TitlesFromSubtitles(const SubtitleFile& file, TagDialect dialect)
{
    TitleList titles{{}, file.problems};
    // Of the cues kept so far, the one that ends last: a new cue that starts before its end
    // overlaps an earlier one.
    std::optional<size_t> lastToEnd;
    for (const SubtitleCue& cue : file.cues) {
        CueText text = StyleCueText(cue.lines, dialect);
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
        }
        titles.cues.push_back(std::move(title));
        if (!lastToEnd || cue.end > titles.cues[*lastToEnd].end)
            lastToEnd = titles.cues.size() - 1;
    }
    std::stable_sort(titles.problems.begin(), titles.problems.end(),
                     [](const SubtitleProblem& a, const SubtitleProblem& b) {
                         return a.line < b.line;
                     });
    return titles;
}

std::vector<TitleCue> LoadTitles(const TitleOptions& options)
{
    const std::string& path = options.inputFile;
    const auto placed = [&](std::vector<TitleCue> cues) {
        for (TitleCue& cue : cues) {
            if (!cue.placed)
                cue.placement.vertical = options.position;
        }
        return cues;
    };
    if (options.input == InputKind::kCueFile)
        return placed(TitlesFromCueFile(ReadCueFile(path)));
    const std::string content = ReadWholeFile(path, "the subtitle file");
    const bool subRip = options.input == InputKind::kSubRip;
    const TitleList titles =
        TitlesFromSubtitles(subRip ? ReadSubRip(content) : ReadWebVtt(content),
                            subRip ? TagDialect::kSubRip : TagDialect::kWebVtt);
    for (const SubtitleProblem& problem : titles.problems)
        std::fprintf(stderr, "marquill-host: %s line %zu: %s\n", path.c_str(), problem.line,
                     problem.what.c_str());
    if (titles.cues.empty())
        throw HostError("reading the subtitle file " + path, "it holds no cue that can be shown");
    return placed(titles.cues);
}

uint32_t LastEnd(const std::vector<TitleCue>& cues)
{
    uint32_t end = 0;
    for (const TitleCue& cue : cues)
        end = std::max(end, cue.end);
    return end;
}

} // namespace marquill_host
