#include "line_placing.h"

#include "text_handles.h"

#include <algorithm>
#include <limits>

namespace TavrinBased {

namespace {

// The parts of the runs on the line being placed, kept for the next line of this thread.
// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
template <typename Part>
[[gnu::noinline]] std::vector<Part>& LineParts()
{
    thread_local std::vector<Part> parts;
    return parts;
}

} // namespace

PlacedLine PlaceLine(const ShapedText& text, size_t begin, size_t end)
{
    PlacedLine line;
    PlaceLine(text, begin, end, line);
    return line;
}

void PlaceLine(const ShapedText& text, size_t begin, size_t end, PlacedLine& line)
{
    line.glyphs.clear();
    line.runs.clear();
    line.advance = 0;
    line.ascent = line.descent = line.runDescent = line.tallestFont = 0;
    // The parts of the runs inside [begin, end), in the text's order.
    struct Part {
        const GlyphRun* run;
        size_t first;
        size_t last; // exclusive, indexes into run->glyphs
    };
    std::vector<Part>& parts = LineParts<Part>();
    parts.clear();
    for (const GlyphRun& run : text.runs) {
        if (run.end <= begin || run.begin >= end)
            continue;
        size_t first = run.glyphs.size();
        size_t last = 0;
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            if (run.glyphs[i].cluster >= begin && run.glyphs[i].cluster < end) {
                first = std::min(first, i);
                last = i + 1;
            }
        }
        if (first < last)
            parts.push_back({&run, first, last});
    }
    // Visual order: from the highest level down to the lowest odd one, every sequence of parts
    // at that level or above is reversed.
    uint8_t highest = 0;
    uint8_t lowestOdd = std::numeric_limits<uint8_t>::max();
    for (const Part& part : parts) {
        highest = std::max(highest, part.run->level);
        if (part.run->level % 2 != 0)
            lowestOdd = std::min(lowestOdd, part.run->level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < parts.size();) {
            if (parts[i].run->level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < parts.size() && parts[j].run->level >= level)
                ++j;
            std::reverse(parts.begin() + static_cast<ptrdiff_t>(i),
                         parts.begin() + static_cast<ptrdiff_t>(j));
            i = j;
        }
    }

    int64_t x = 0;
    const int32_t blank = text.tabWidth / kBlanksPerTab;
    for (const Part& part : parts) {
        PlacedRun run;
        run.font = part.run->font;
        run.first = line.glyphs.size();
        run.x = x;
        for (size_t i = part.first; i < part.last; ++i) {
            const ShapedGlyph& shaped = part.run->glyphs[i];
            int64_t advance = shaped.advance;
            if (shaped.tab) {
                // The next stop at least a blank away: stop k * width with k the smallest whole
                // number such that k * width >= x + blank.
                const int64_t width = std::max<int64_t>(text.tabWidth, 1);
                const int64_t stop = (x + blank + width - 1) / width * width;
                advance = stop - x;
            }
            if (!shaped.tab)
                line.glyphs.push_back(PlacedGlyph{part.run->font, shaped.glyph, shaped.hexBox,
                                                  x + shaped.xOffset, -shaped.yOffset});
            x += advance;
        }
        run.count = line.glyphs.size() - run.first;
        run.advance = x - run.x;
        line.runs.push_back(run);
    }
    line.advance = x;
    for (const PlacedRun& run : line.runs) {
        const FontMetrics& metrics = text.fonts[static_cast<size_t>(run.font)].metrics;
        line.ascent = std::max(line.ascent, metrics.ascent);
        line.descent = std::max(line.descent, metrics.descent);
        line.tallestFont = std::max(line.tallestFont, metrics.ascent + metrics.descent);
    }
    line.runDescent = line.descent;
    if (line.runs.empty() && !text.fonts.empty()) {
        line.ascent = text.fonts[0].metrics.ascent;
        line.descent = text.fonts[0].metrics.descent;
    }
}

std::vector<size_t> BreakLines(TextEngine& engine, std::string_view text, const ShapedText& shaped,
                               int64_t width)
{
    std::vector<size_t> ends;
    if (text.empty()) {
        ends.push_back(0);
        return ends;
    }
    // The advance of each cluster, by the byte it starts at; tabs count a blank's worth here
    // and their stops when a line is measured.
    std::vector<int64_t> advanceAt(text.size() + 1, 0);
    std::vector<bool> clusterStart(text.size() + 1, false);
    for (const GlyphRun& run : shaped.runs) {
        for (const ShapedGlyph& glyph : run.glyphs) {
            advanceAt[glyph.cluster] += glyph.tab ? shaped.tabWidth : glyph.advance;
            clusterStart[glyph.cluster] = true;
        }
    }
    clusterStart[text.size()] = true;

    // Break opportunities from ICU, with whether each is mandatory.
    std::vector<uint8_t> breakKind(text.size() + 1, 0); // 1 may break, 2 must break
    UErrorCode status = U_ZERO_ERROR;
    UTextPtr utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    UBreakIterator* breaks = engine.LineBreaks();
    if (breaks != nullptr && U_SUCCESS(status)) {
        ubrk_setUText(breaks, utext.get(), &status);
        for (int32_t at = ubrk_first(breaks); U_SUCCESS(status) && at != UBRK_DONE;
             at = ubrk_next(breaks)) {
            const auto offset = static_cast<size_t>(at);
            if (offset == 0 || offset > text.size())
                continue;
            breakKind[offset] = ubrk_getRuleStatus(breaks) >= UBRK_LINE_HARD ? 2 : 1;
        }
    }
    const auto isBlank = [&](size_t at) { return text[at] == ' ' || text[at] == '\t'; };

    size_t lineStart = 0;
    while (lineStart < text.size()) {
        int64_t x = 0;
        size_t lastBreak = 0; // the last opportunity on this line so far
        size_t lineEnd = text.size();
        for (size_t at = lineStart; at < text.size(); ++at) {
            if (!clusterStart[at])
                continue;
            if (at > lineStart && breakKind[at] == 2) {
                lineEnd = at;
                break;
            }
            if (at > lineStart && breakKind[at] == 1)
                lastBreak = at;
            // A blank never makes a line too wide.
            if (!isBlank(at) && x + advanceAt[at] > width && at > lineStart) {
                lineEnd = lastBreak > lineStart ? lastBreak : at;
                break;
            }
            x += advanceAt[at];
        }
        ends.push_back(lineEnd);
        lineStart = lineEnd;
    }
    return ends;
}

} // namespace TavrinBased
