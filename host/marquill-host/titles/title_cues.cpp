/*
 * Turns a cue file, SubRip, WebVTT or ASS input into placed titles in a CueStore. LoadTitles picks
 * the format from the first bytes and the option, decodes the text where needed, and hands a line
 * cursor to the matching reader, which calls back once per cue. SubRip and WebVTT cues pass
 * through one SubtitleTitles object, which remembers regions, styles and the latest end seen so
 * far, so cues must reach it in file order. ASS events and cue-file cues carry no such state and
 * are converted one by one. Subtitle problems gather in a ProblemsByLine, printed once reading is
 * over and before an input without a showable cue is refused.
 */
#include "titles/title_cues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "base/errors.h"
#include "subtitles/subrip_reader.h"
#include "subtitles/subtitle_format.h"
#include "subtitles/text_decoding.h"
#include "subtitles/text_lines.h"
#include "subtitles/webvtt_reader.h"
#include "titles/cue_store.h"

namespace marquill_host {
namespace {

// The format a file's first bytes show (`sniffed`), or the one its option names where they
// show none: "[Script Info]" is ASS, "WEBVTT" WebVTT, other text what the option says (SubRip
// for --ass, whose reader needs the header). Throws HostError for a file that is no text at all.
InputKind FormatOf(const SniffedFormat& sniffed, InputKind asked, const std::string& name)
{
    switch (sniffed.format) {
    case SubtitleFormat::kNotText:
        throw HostError(name + " is " + sniffed.what + ", not a " +
                            (asked == InputKind::kCueFile ? "cue" : "subtitle") + " file",
                        "");
    // A cue file stays a cue file even if its text opens like a subtitle script; between the
    // subtitle options, the recognised header wins over the one asked for.
    case SubtitleFormat::kAss:
        return asked == InputKind::kCueFile ? asked : InputKind::kAss;
    case SubtitleFormat::kWebVtt:
        return asked == InputKind::kCueFile ? asked : InputKind::kWebVtt;
    case SubtitleFormat::kUnknownText:
        break;
    }
    return asked == InputKind::kAss ? InputKind::kSubRip : asked;
}

// Reads the ASS script of `lines` into `add`, its problems into `problems`; returns how many
// problems the reader found.
size_t ReadAssTitles(LineCursor& lines, uint32_t frameHeight, ProblemsByLine& problems,
                     const std::function<void(TitleCue&&)>& add)
{
    size_t found = 0;
    const AssSink sink{[&](AssCue&& cue) { add(AssTitle(std::move(cue), frameHeight)); },
                       [&](SubtitleProblem&& problem) {
                           // Counted here as well as stored, because the caller must tell whether
                           // the reader found anything, and ProblemsByLine does not give out its
                           // total.
                           ++found;
                           problems.Add(std::move(problem));
                       }};
    ReadAss(lines, sink);
    return found;
}

} // namespace

void ProblemsByLine::Add(SubtitleProblem&& problem)
{
    // The running count serves twice: as the tie-break between problems on one line, and as the
    // total that Print subtracts from.
    first_.push_back({problem.line, count_++, std::move(problem.what)});
    std::push_heap(first_.begin(), first_.end(), Before);
    if (first_.size() > kShown) {
        std::pop_heap(first_.begin(), first_.end(), Before);
        first_.pop_back();
    }
}

std::vector<SubtitleProblem> ProblemsByLine::Shown() const
{
    // A heap is only partly ordered, so a copy is sorted; the heap itself must stay intact for
    // later calls to Add.
    std::vector<Found> sorted = first_;
    std::sort(sorted.begin(), sorted.end(), Before);
    std::vector<SubtitleProblem> shown;
    for (Found& problem : sorted)
        shown.push_back({problem.line, std::move(problem.what)});
    return shown;
}

void ProblemsByLine::Print(const std::string& name) const
{
    for (const SubtitleProblem& problem : Shown())
        std::fprintf(stderr, "marquill-host: %s line %zu: %s\n", name.c_str(), problem.line,
                     problem.what.c_str());
    // Kept entries number the smaller of count_ and kShown, so 130 problems give 100 lines and "30
    // more". The test also keeps the unsigned subtraction from wrapping.
    if (count_ > kShown)
        std::fprintf(stderr, "marquill-host: %s: %zu more problems not shown\n", name.c_str(),
                     count_ - kShown);
}

bool ProblemsByLine::Before(const Found& a, const Found& b)
{
    // The order found makes this a total order, so which problems are dropped and how equal lines
    // are sorted is the same on every run.
    return a.line != b.line ? a.line < b.line : a.order < b.order;
}

CuePlacement KeypadPlacement(int key)
{
    constexpr Align kByRow[] = {Align::kEnd, Align::kCenter, Align::kStart};
    constexpr Align kByColumn[] = {Align::kStart, Align::kCenter, Align::kEnd};
    // Keys outside 1 to 9 are clamped to the nearest one. Key 7 gives index 6, so row 2 (kStart,
    // the top) and column 0 (kStart, the left); key 3 gives index 2, so row 0 and column 2, the
    // bottom right.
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
    // An index beyond the list is ignored and the cue is placed by its other settings. Inside a
    // region, the cue's own position, size and line are not used, hence the early return.
    if (settings.region && *settings.region < regions.size()) {
        const CueRegion& region = regions[*settings.region];
        placement.region = *settings.region;
        // The region's anchor point lies at viewportX of the frame, so its left edge is found by
        // stepping back by the anchor's share of the width: viewportX 0.5, regionX 0.5 and width
        // 0.4 give 0.3.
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
        // The widest box that stays in the frame from its anchor. A centred cue at position 30 may
        // be 60 wide, as the nearer edge is 30 away; without a size it takes all 60, giving left 0
        // and a room of 0 to 0.6. An end-anchored cue at 100 with size 40 gets left 60.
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
    // A percentage takes precedence over a line number, and only the percentage makes use of
    // lineAlign.
    if (settings.linePercent) {
        placement.height = *settings.linePercent / 100;
        placement.side = align(settings.lineAlign);
    } else if (settings.lineNumber) {
        placement.lineNumber = *settings.lineNumber;
    }
    return placement;
}

SubtitleTitles::SubtitleTitles(TagDialect dialect, std::function<void(SubtitleProblem&&)> report)
    : dialect_(dialect), report_(std::move(report))
{
}

void SubtitleTitles::SetRegions(std::vector<CueRegion> regions)
{
    regions_ = std::move(regions);
}

void SubtitleTitles::SetStyles(const CueStyleSheet& styles)
{
    styles_ = styles;
}

std::optional<TitleCue> SubtitleTitles::Take(const SubtitleCue& cue)
{
    CueText text = StyleCueText(cue.lines, dialect_, styles_.empty() ? nullptr : &styles_);
    if (text.rubyLeftOut && !rubyReported_) {
        report_({cue.line, "ruby text is not drawn, only its base (reported once)"});
        rubyReported_ = true;
    }
    // A copy, since vertical cues have their settings reset below while the caller's cue is const.
    CueSettings settings = cue.settings;
    if (settings.vertical) {
        // Drawn horizontally; its line, position and size measure along the other axis, so it
        // goes where a cue without them goes.
        if (!verticalReported_)
            report_({cue.line, "vertical text is drawn horizontally, where a cue without line, "
                               "position and size settings goes (reported once)"});
        verticalReported_ = true;
        settings = CueSettings{};
        settings.align = cue.settings.align;
        // Clearing `any` for a centred cue makes WebVttPlacement return nothing, so --position
        // still applies to it; a start or end alignment is kept as a placement of its own.
        settings.any = settings.align != CueSettings::Side::kCenter;
    }
    // Returning before lastToEnd_ is touched keeps a skipped cue from being named as the one a
    // later cue overlaps.
    if (text.lines.empty()) {
        report_({cue.line, "the cue has no text; skipped"});
        return std::nullopt;
    }
    if (text.cut)
        report_({cue.line, "the cue's text is longer than " + std::to_string(kMaxCueTextBytes) +
                               " bytes; the rest is not drawn"});
    // The comparison is strict because a cue's end is exclusive: one starting exactly at 5000 does
    // not overlap one ending at 5000.
    if (lastToEnd_ && cue.start < lastToEnd_->first)
        report_({cue.line, "the cue starts before the cue on line " +
                               std::to_string(lastToEnd_->second) + " ends; both are shown"});
    TitleCue title{cue.start, cue.end, std::move(text.lines), {}, cue.line, {}, false};
    // An alignment tag in the text wins over the cue's WebVTT settings, which are then not looked
    // at.
    if (text.alignment) {
        title.placement = KeypadPlacement(*text.alignment);
        title.placed = true;
    } else if (const auto placement = WebVttPlacement(settings, regions_)) {
        title.placement = *placement;
        title.placed = true;
    }
    // Only a later end replaces the record. After cues of 0 to 5000 and 1000 to 2000, a cue
    // starting at 3000 is still reported against the first. On equal ends the earlier line stays.
    if (!lastToEnd_ || cue.end > lastToEnd_->first)
        lastToEnd_ = std::pair{cue.end, cue.line};
    return title;
}

TitleCue AssTitle(AssCue&& cue, uint32_t frameHeight)
{
    TitleCue title;
    title.start = cue.start;
    title.end = cue.end;
    title.line = cue.line;
    title.lines = std::move(cue.lines);
    title.placement = KeypadPlacement(cue.alignment);
    title.placed = true;
    // A cue with a point of its own ignores its margins; otherwise they form the room its lines
    // wrap in.
    if (cue.position) {
        title.placement.anchorX = cue.position->first;
        title.placement.anchorY = cue.position->second;
    } else {
        title.placement.roomLeft = cue.marginLeft;
        // Margins that together cover the frame would give a zero or negative width: 0.6 and 0.5
        // leave -0.1, which becomes 0.01.
        title.placement.roomWidth = std::max(0.01, 1 - cue.marginLeft - cue.marginRight);
        title.placement.margin = cue.marginVertical;
    }
    // The look is held to the command line's bounds (64 pixels of outline or shadow, 64 of
    // padding), whatever the script asks.
    constexpr double kMostPixels = 64;
    TitleLook look;
    // The script's widths arrive as fractions of the frame's height: 0.01 at 1080 rows is 10.8
    // pixels, while 0.1 would be 108 and is held to 64.
    const double outline = std::min(cue.look.outline * frameHeight, kMostPixels);
    const double shadow = std::min(cue.look.shadow * frameHeight, kMostPixels);
    if (cue.look.box) {
        // The box takes the outline's colour and is padded by its width; the shadow would be
        // the box's, which is not drawn.
        look.outline = 0;
        look.box = cue.look.outlineColour;
        look.boxPadding = static_cast<uint32_t>(std::lround(outline));
    } else {
        look.outline = outline;
        look.outlineColour = cue.look.outlineColour;
        look.shadowX = look.shadowY = static_cast<int32_t>(std::lround(shadow));
        look.shadowColour = cue.look.shadowColour;
    }
    title.look = look;
    return title;
}

CueStore LoadTitles(const TitleOptions& options)
{
    const std::string& path = options.inputFile;
    const std::string name = path == "-" ? "standard input" : path;
    const bool cueFile = options.input == InputKind::kCueFile;
    InputFile input(path, cueFile ? "the cue file" : "the subtitle file");
    const SniffedFormat sniffed = SniffSubtitleFormat(input.Head(kSniffBytes));
    InputKind kind = FormatOf(sniffed, options.input, name);
    // UTF-8 as it is (the most files) is read a block at a time; anything else is decoded first.
    std::optional<DecodedText> decoded;
    // A named character set forces decoding even when the bytes already pass as UTF-8.
    if (!options.charset.empty() || !input.IsPlainUtf8()) {
        decoded = DecodeSubtitleText(input.All(), options.charset);
        if (!decoded->warning.empty())
            std::fprintf(stderr, "marquill-host: %s: %s\n", name.c_str(), decoded->warning.c_str());
        // A set whose bytes are not ASCII's (UTF-16 without its mark) shows its format once
        // decoded.
        if (sniffed.format == SubtitleFormat::kUnknownText)
            kind = FormatOf(
                SniffSubtitleFormat(std::string_view(decoded->text).substr(0, kSniffBytes)),
                options.input, name);
    }
    const bool subRip = kind == InputKind::kSubRip;
    // The cursor over decoded text only views it, so `decoded` has to outlive every read below.
    LineCursor lines = decoded ? LineCursor(std::string_view(decoded->text)) : input.Lines();
    CueStore store;
    const auto add = [&](TitleCue&& cue) {
        // Only cues without a place of their own take --position. ASS titles arrive with `placed`
        // set, so it does not move them.
        if (!cue.placed)
            cue.placement.vertical = options.position;
        store.Add(cue);
    };
    if (cueFile) {
        ParseCues(lines, name, [&](Cue&& cue) {
            add(TitleCue{cue.start, cue.end, {}, std::move(cue.markup), cue.line, {}, false});
        });
        return store;
    }
    ProblemsByLine problems;
    size_t readerProblems = 0;
    if (kind == InputKind::kAss) {
        readerProblems = ReadAssTitles(lines, options.height, problems, add);
        // Printed before the check that may throw, so that the reasons for an empty result are
        // seen.
        problems.Print(name);
        if (store.empty() && readerProblems > 0)
            throw HostError("reading the subtitle file " + name,
                            "it holds no cue that can be shown");
        return store;
    }
    SubtitleTitles taker(
        subRip ? TagDialect::kSubRip : TagDialect::kWebVtt,
        [&problems](SubtitleProblem&& problem) { problems.Add(std::move(problem)); });
    const SubtitleSink sink{
        [&](SubtitleCue&& cue) {
            if (std::optional<TitleCue> title = taker.Take(cue))
                add(std::move(*title));
        },
        [&](SubtitleProblem&& problem) {
            // Only the reader's problems are counted here; those the taker reports, such as a cue
            // without text, go straight to `problems` and cannot turn an empty store into an
            // error.
            ++readerProblems;
            problems.Add(std::move(problem));
        },
        [&](const std::vector<CueRegion>& regions) { taker.SetRegions(regions); },
        [&](const CueStyleSheet& styles) { taker.SetStyles(styles); }};
    if (subRip)
        ReadSubRip(lines, sink);
    else
        ReadWebVtt(lines, sink);
    problems.Print(name);
    // A file whose cues all failed is an error; a file without cues (or only cues without
    // text) is not.
    if (store.empty() && readerProblems > 0)
        throw HostError("reading the subtitle file " + name, "it holds no cue that can be shown");
    return store;
}

} // namespace marquill_host
