#include "titles/line_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "text_clusters/bidi_levels.h"
#include "text_clusters/grapheme_clusters.h"
#include "titles/line_breaks.h"
#include "titles/placement.h"

namespace marquill_host {
namespace {

constexpr const char* kPrefix = "H";
// Strong characters of each direction that draw nothing (U+200E, U+200F).
constexpr std::string_view kLeftToRightMark = "\xE2\x80\x8E";
constexpr std::string_view kRightToLeftMark = "\xE2\x80\x8F";

using TextClusters::ParagraphDirection;

// `run` as the module draws it in the direction of `level`: the module takes a picture's
// direction from its first strong character, so a run whose first strong character is of the
// other direction, or that has none and goes right to left, starts with a mark of its own.
StyledRun InDirection(StyledRun run, uint8_t level)
{
    const uint8_t own = TextClusters::ResolveBidiLevels(run.text).paragraph;
    if (own != (level & 1))
        run.text.insert(0, (level & 1) != 0 ? kRightToLeftMark : kLeftToRightMark);
    return run;
}

// `runs` as they are set on the line from left to right: the levels resolved over their whole
// text in `direction`, the runs cut where the level changes, and the pieces in the order the
// algorithm gives them, each in its own direction. Text of one direction stays as it is.
std::vector<StyledRun> VisualRuns(const std::vector<StyledRun>& runs, ParagraphDirection direction)
{
    std::string text;
    for (const StyledRun& run : runs)
        text += run.text;
    const TextClusters::BidiLevels bidi = TextClusters::ResolveBidiLevels(text, direction);
    if (std::all_of(bidi.levels.begin(), bidi.levels.end(), [](uint8_t l) { return l == 0; }))
        return runs;
    if (runs.size() == 1)
        return {InDirection(runs[0], bidi.paragraph)};
    std::vector<StyledRun> pieces;
    std::vector<uint8_t> levels;
    size_t offset = 0; // of the run in `text`
    for (const StyledRun& run : runs) {
        size_t begin = 0;
        for (size_t i = 1; i <= run.text.size(); ++i) {
            if (i < run.text.size() && bidi.levels[offset + i] == bidi.levels[offset + begin])
                continue;
            pieces.push_back({run.text.substr(begin, i - begin), run.style});
            levels.push_back(bidi.levels[offset + begin]);
            begin = i;
        }
        offset += run.text.size();
    }
    std::vector<StyledRun> visual;
    for (const size_t piece : TextClusters::VisualOrder(levels))
        visual.push_back(InDirection(std::move(pieces[piece]), levels[piece]));
    return visual;
}

// Whether `line`'s paragraph goes right to left, as its first strong character does.
bool GoesRightToLeft(const StyledLine& line)
{
    return TextClusters::ResolveBidiLevels(line.Text()).paragraph != 0;
}

// A picture's advance and baseline by the module's picture rule (markup_painter.h).
RunMetrics PictureRule(const Image& picture)
{
    RunMetrics metrics;
    metrics.advance =
        picture.width() > kPictureRightMargin ? picture.width() - kPictureRightMargin : 0;
    metrics.baseline = double(picture.height()) - kPictureBaselineAboveBottom;
    return metrics;
}

// The bottom edge of the first stem of `picture`'s first letter, to a fraction of a row: of its
// first columns with ink, the one with the most, its last row with ink plus that row's coverage.
std::optional<double> FootOfFirstLetter(const Image& picture)
{
    std::optional<uint32_t> first;
    for (uint32_t x = 0; x < picture.width() && !first; ++x) {
        for (uint32_t y = 0; y < picture.height() && !first; ++y) {
            if (picture.Alpha(x, y) != 0)
                first = x;
        }
    }
    if (!first)
        return std::nullopt;
    uint32_t stem = *first;
    uint64_t most = 0;
    for (uint32_t x = *first; x < std::min(picture.width(), *first + 4); ++x) {
        uint64_t coverage = 0;
        for (uint32_t y = 0; y < picture.height(); ++y)
            coverage += picture.Alpha(x, y);
        if (coverage > most) {
            most = coverage;
            stem = x;
        }
    }
    for (uint32_t y = picture.height(); y-- > 0;) {
        if (picture.Alpha(stem, y) != 0)
            return y + picture.Alpha(stem, y) / 255.0;
    }
    return std::nullopt;
}

// `run` as the module draws it: the host rules its strike line.
StyledRun Unstruck(StyledRun run)
{
    run.style.strike = false;
    return run;
}

// `run` after an "H" of its style, without its underline: the H's foot marks the baseline,
// which an underline drawn close below it would hide. The underline changes no advance, and
// reaches no further left than the ink it is under.
StyledRun Prefixed(StyledRun run)
{
    run.text.insert(0, kPrefix);
    run.style.underline = false;
    return run;
}

// A run's words and the spaces between them, each piece of a word in the style it is written in.
struct Word {
    std::vector<StyledRun> pieces;
    StyledRun spaceBefore; // empty text for the first word
};

std::vector<Word> SplitWords(const StyledLine& line)
{
    std::vector<Word> words(1);
    for (const StyledRun& run : line.runs) {
        size_t at = 0;
        while (at < run.text.size()) {
            const size_t space = run.text.find(' ', at);
            const size_t end = space == std::string::npos ? run.text.size() : space;
            if (end > at)
                words.back().pieces.push_back({run.text.substr(at, end - at), run.style});
            if (space == std::string::npos)
                break;
            // The line's blanks are single spaces: each one ends a word.
            words.push_back(Word{{}, StyledRun{" ", run.style}});
            at = space + 1;
        }
    }
    std::erase_if(words, [](const Word& word) { return word.pieces.empty(); });
    return words;
}

// `word` cut, between grapheme clusters, into `parts` pieces of about as many clusters each. A
// cluster whose characters are written in two styles stays whole, each of its characters in
// its own style.
std::vector<Word> CutWord(const Word& word, size_t parts)
{
    std::string text;
    for (const StyledRun& piece : word.pieces)
        text += piece.text;
    const std::vector<size_t> starts = TextClusters::GraphemeStarts(text);
    // The clusters, each as the runs of its styles.
    std::vector<std::vector<StyledRun>> clusters;
    size_t pieceIndex = 0;
    size_t pieceStart = 0; // of word.pieces[pieceIndex] in `text`
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        std::vector<StyledRun> cluster;
        for (size_t at = starts[i]; at < end;) {
            while (pieceStart + word.pieces[pieceIndex].text.size() <= at)
                pieceStart += word.pieces[pieceIndex++].text.size();
            const StyledRun& piece = word.pieces[pieceIndex];
            const size_t stop = std::min(end, pieceStart + piece.text.size());
            cluster.push_back({text.substr(at, stop - at), piece.style});
            at = stop;
        }
        clusters.push_back(std::move(cluster));
    }
    std::vector<Word> cut;
    const size_t each = std::max<size_t>(1, (clusters.size() + parts - 1) / parts);
    for (size_t first = 0; first < clusters.size(); first += each) {
        Word part;
        part.spaceBefore = first == 0 ? word.spaceBefore : StyledRun{};
        for (size_t i = first; i < std::min(clusters.size(), first + each); ++i) {
            for (const StyledRun& piece : clusters[i]) {
                if (!part.pieces.empty() && part.pieces.back().style == piece.style)
                    part.pieces.back().text += piece.text;
                else
                    part.pieces.push_back(piece);
            }
        }
        cut.push_back(std::move(part));
    }
    return cut;
}

// The runs of words [first, last): the pieces and spaces, neighbours of one style joined.
std::vector<StyledRun> RunsOf(const std::vector<Word>& words, size_t first, size_t last)
{
    std::vector<StyledRun> runs;
    const auto add = [&runs](const StyledRun& piece) {
        if (!runs.empty() && runs.back().style == piece.style)
            runs.back().text += piece.text;
        else
            runs.push_back(piece);
    };
    for (size_t i = first; i < last; ++i) {
        if (i > first)
            add(words[i].spaceBefore);
        for (const StyledRun& piece : words[i].pieces)
            add(piece);
    }
    return runs;
}

} // namespace

RunMetrics MeasureRun(const Image& run, const Image& prefixed, double prefixAdvance)
{
    const std::optional<double> foot = FootOfFirstLetter(prefixed);
    if (run.height() != prefixed.height() || !foot)
        return PictureRule(run);
    RunMetrics metrics;
    metrics.found = true;
    metrics.advance = std::max(0.0, double(prefixed.width()) - kPictureRightMargin - prefixAdvance);
    metrics.start = std::max(0.0, double(run.width()) - double(prefixed.width()) + prefixAdvance);
    metrics.baseline = *foot;
    return metrics;
}

LineLayout::LineLayout(MarkupPainter& painter, const MarkupTemplate& markup)
    : painter_(painter), markup_(markup)
{
}

double LineLayout::PrefixAdvance(const TextStyle& style)
{
    TextStyle plain = style;
    plain.underline = false;
    return Advance(StyledRun{kPrefix, plain});
}

double LineLayout::Advance(const StyledRun& run)
{
    const std::string markup = markup_.Fill(StyledRun{"", Unstruck(run).style});
    const auto key = std::make_pair(markup, run.text);
    const auto found = advances_.find(key);
    if (found != advances_.end())
        return found->second;
    const Image picture = Paint(run);
    const double advance =
        picture.width() > kPictureRightMargin ? picture.width() - kPictureRightMargin : 0;
    return advances_.emplace(key, advance).first->second;
}

Image LineLayout::Paint(const StyledRun& run)
{
    return painter_.Paint(markup_.Fill(Unstruck(run)));
}

const StrikeMetrics& LineLayout::Strike(const TextStyle& style)
{
    TextStyle plain = style;
    plain.strike = false;
    plain.underline = false;
    const std::string key = markup_.Fill(StyledRun{"", plain});
    if (const auto found = strikes_.find(key); found != strikes_.end())
        return found->second;
    const StyledRun x{"x", plain};
    const Image xPicture = Paint(x);
    const RunMetrics metrics = MeasureRun(xPicture, Paint(Prefixed(x)), PrefixAdvance(plain));
    TextStyle underlined = plain;
    underlined.underline = true;
    const auto middle = static_cast<uint32_t>(std::lround(metrics.start + metrics.advance / 2));
    return strikes_
        .emplace(key, MeasureStrike(xPicture, metrics.baseline, Paint({"x", underlined}), middle))
        .first->second;
}

LinePicture LineLayout::DrawRuns(const std::vector<StyledRun>& logical, bool rightToLeft)
{
    const std::vector<StyledRun> runs = VisualRuns(
        logical, rightToLeft ? ParagraphDirection::kRightToLeft : ParagraphDirection::kLeftToRight);
    if (runs.size() == 1 && !runs[0].style.strike) {
        LinePicture line;
        line.image = Paint(runs[0]);
        const RunMetrics rule = PictureRule(line.image);
        line.advance = static_cast<uint32_t>(rule.advance);
        return line;
    }
    // Each run, its metrics, and the pen's position and baseline mark it is set at.
    std::vector<Image> pictures;
    std::vector<RunMetrics> metrics;
    for (const StyledRun& run : runs) {
        pictures.push_back(Paint(run));
        metrics.push_back(
            MeasureRun(pictures.back(), Paint(Prefixed(run)), PrefixAdvance(run.style)));
    }
    double baseline = 0;
    for (const RunMetrics& run : metrics)
        baseline = std::max(baseline, run.baseline);
    std::vector<Origin> corners;
    double pen = 0;
    int64_t left = 0, right = 0, bottom = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Origin corner{std::llround(pen - metrics[i].start),
                            std::llround(baseline - metrics[i].baseline)};
        corners.push_back(corner);
        left = std::min(left, corner.left);
        right = std::max<int64_t>(right, corner.left + pictures[i].width());
        bottom = std::max<int64_t>(bottom, corner.top + pictures[i].height());
        pen += metrics[i].advance;
    }
    LinePicture line;
    line.image = Image(static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom));
    for (size_t i = 0; i < runs.size(); ++i) {
        CompositeOver(line.image, pictures[i], corners[i].left - left, corners[i].top);
        if (!runs[i].style.strike)
            continue;
        // Across the run's advance from where its text starts, on its own baseline.
        const double start = double(corners[i].left - left) + metrics[i].start;
        DrawStrike(line.image, start, start + metrics[i].advance,
                   double(corners[i].top) + metrics[i].baseline, Strike(runs[i].style));
    }
    line.textLeft = -left;
    line.advance = static_cast<uint32_t>(std::lround(pen));
    return line;
}

std::vector<LinePicture> LineLayout::Draw(const StyledLine& line, uint32_t width)
{
    if (line.runs.empty())
        return {};
    const bool rightToLeft = GoesRightToLeft(line);
    LinePicture whole = DrawRuns(line.runs, rightToLeft);
    if (whole.advance <= width)
        return {std::move(whole)};
    // The words and their widths; a word wider than the room is cut between its grapheme
    // clusters into pieces that fit, which meet without a space where they share a line.
    std::vector<Word> words;
    std::vector<WordWidth> widths;
    const auto measure = [&](const Word& part) {
        WordWidth size;
        for (const StyledRun& piece : part.pieces)
            size.width += Advance(piece);
        if (!part.spaceBefore.text.empty())
            size.spaceBefore = Advance(part.spaceBefore);
        return size;
    };
    for (const Word& word : SplitWords(line)) {
        const WordWidth size = measure(word);
        if (size.width <= width || width == 0) {
            words.push_back(word);
            widths.push_back(size);
            continue;
        }
        // A little more than the least number of pieces, as the pieces' widths differ.
        const size_t parts = static_cast<size_t>(std::ceil(size.width * 1.1 / width));
        for (Word& part : CutWord(word, parts)) {
            widths.push_back(measure(part));
            words.push_back(std::move(part));
        }
    }
    const std::vector<size_t> starts = BalancedBreaks(widths, width);
    if (starts.size() <= 1)
        return {std::move(whole)};
    std::vector<LinePicture> lines;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : words.size();
        lines.push_back(DrawRuns(RunsOf(words, starts[i], end), rightToLeft));
    }
    return lines;
}

} // namespace marquill_host
