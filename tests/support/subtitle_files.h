// A subtitle file read whole, for tests that look at all its cues and problems at once: the
// program itself takes each cue into its store as the streaming readers give it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "subtitles/cue_style_sheet.h"
#include "subtitles/subrip_reader.h"
#include "subtitles/subtitle_cue.h"
#include "subtitles/subtitle_text.h"
#include "subtitles/text_lines.h"
#include "subtitles/webvtt_reader.h"
#include "titles/title_cues.h"

namespace marquill_host {

// The cues, problems and regions of one file, in file order.
struct SubtitleFile {
    std::vector<SubtitleCue> cues;
    std::vector<SubtitleProblem> problems;
    std::vector<CueRegion> regions = {}; // WebVTT's, in the order read; one id names one region
    CueStyleSheet styles = {};           // WebVTT's STYLE rules

    // A sink that gathers into this file.
    SubtitleSink Gatherer()
    {
        return {[this](SubtitleCue&& cue) { cues.push_back(std::move(cue)); },
                [this](SubtitleProblem&& problem) { problems.push_back(std::move(problem)); },
                [this](const std::vector<CueRegion>& read) { regions = read; },
                [this](const CueStyleSheet& read) { styles = read; }};
    }
};

// What the SubRip reader gives for `content`.
inline SubtitleFile ReadWholeSubRip(std::string_view content)
{
    SubtitleFile file;
    LineCursor lines(content);
    ReadSubRip(lines, file.Gatherer());
    return file;
}

// What the WebVTT reader gives for `content`.
inline SubtitleFile ReadWholeWebVtt(std::string_view content)
{
    SubtitleFile file;
    LineCursor lines(content);
    ReadWebVtt(lines, file.Gatherer());
    return file;
}

struct TitleList {
    std::vector<TitleCue> cues; // in file order
    std::vector<SubtitleProblem> problems;
};

// The titles of `file` as the program takes them (SubtitleTitles), with the file's problems and
// those of its cues in the order the program shows them (ProblemsByLine).
inline TitleList TitlesFromSubtitles(SubtitleFile file, TagDialect dialect)
{
    ProblemsByLine problems;
    for (SubtitleProblem& problem : file.problems)
        problems.Add(std::move(problem));
    SubtitleTitles taker(
        dialect, [&problems](SubtitleProblem&& problem) { problems.Add(std::move(problem)); });
    taker.SetRegions(std::move(file.regions));
    taker.SetStyles(file.styles);
    TitleList titles;
    for (const SubtitleCue& cue : file.cues) {
        if (std::optional<TitleCue> title = taker.Take(cue))
            titles.cues.push_back(std::move(*title));
    }
    titles.problems = problems.Shown();
    return titles;
}

} // namespace marquill_host
