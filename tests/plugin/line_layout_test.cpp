// Lines of runs in styles of their own, drawn run by run by the module and set side by side on
// one baseline, against the module's own picture of the same text drawn at once: every glyph
// lands within two pixels of where the module puts it (each run's picture is a whole number of
// pixels wide, so its advance is known to a pixel), whether or not the module grew a run's
// picture, and on the same baseline. And a line too wide for its room wraps into even lines.

#include "loaded_plugin.h"
#include "titles/cue_drawing.h"
#include "titles/line_layout.h"
#include "titles/module_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace marquill_host;

const char kTemplate[] = "<font face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\">{text}</font>";

class LineLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const marquill_host_side::PluginModule* module = marquill_test::TheModule();
        ASSERT_NE(module, nullptr) << "MARQUILL_MODULE names the module";
        painter_ = std::make_unique<ModulePainter>(*module);
        std::string why;
        auto markup = MarkupTemplate::Read(kTemplate, why);
        ASSERT_TRUE(markup) << why;
        markup_ = std::make_unique<MarkupTemplate>(*markup);
        layout_ = std::make_unique<LineLayout>(*painter_, *markup_);
    }

    LinePicture DrawOne(const std::vector<StyledRun>& runs)
    {
        const std::vector<LinePicture> lines = layout_->Draw(StyledLine{runs}, 100000);
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? LinePicture{} : lines[0];
    }

    std::unique_ptr<ModulePainter> painter_;
    std::unique_ptr<MarkupTemplate> markup_;
    std::unique_ptr<LineLayout> layout_;
};

StyledRun Plain(std::string text)
{
    return StyledRun{std::move(text), {}};
}

// The ink of one glyph or cluster of touching glyphs: a run of columns with ink, left to right.
struct Blot {
    int left, right, top, bottom;
};

std::vector<Blot> BlotsOf(const Image& image)
{
    std::vector<Blot> blots;
    bool inside = false;
    for (uint32_t x = 0; x < image.width(); ++x) {
        int top = -1, bottom = -1;
        for (uint32_t y = 0; y < image.height(); ++y) {
            if (image.Alpha(x, y) > 64) {
                top = top < 0 ? int(y) : top;
                bottom = int(y);
            }
        }
        if (top < 0) {
            inside = false;
            continue;
        }
        if (!inside)
            blots.push_back({int(x), int(x), top, bottom});
        inside = true;
        Blot& blot = blots.back();
        blot.right = int(x);
        blot.top = std::min(blot.top, top);
        blot.bottom = std::max(blot.bottom, bottom);
    }
    return blots;
}

// The largest distance, in pixels, between where a glyph lies in `composed` and where the
// module's own picture `whole` of the same text puts it, the first glyphs laid on each other.
int Misplacement(const Image& composed, const Image& whole)
{
    const std::vector<Blot> a = BlotsOf(composed);
    const std::vector<Blot> b = BlotsOf(whole);
    EXPECT_EQ(a.size(), b.size()) << "the same glyphs";
    if (a.empty() || a.size() != b.size())
        return 1000;
    const int dx = b[0].left - a[0].left;
    const int dy = b[0].bottom - a[0].bottom;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(
            {worst, std::abs(a[i].left + dx - b[i].left), std::abs(a[i].right + dx - b[i].right),
             std::abs(a[i].top + dy - b[i].top), std::abs(a[i].bottom + dy - b[i].bottom)});
    }
    return worst;
}

TEST_F(LineLayoutTest, RunsLandWithinTwoPixelsOfWhereTheModulePutsTheWholeLine)
{
    // One style in every run, so that the module's picture of the whole text is the truth; the
    // cuts fall between letters, at spaces, before a colour emoji (whose picture the module
    // grows above and below its line) and before stacked marks.
    const struct {
        const char* name;
        std::vector<std::string> runs;
    } cases[] = {
        {"cut between letters", {"Hel", "lo, br", "ave new wor", "ld"}},
        {"cut at spaces", {"Hello, ", "brave", " new ", "world"}},
        {"a run the module grows above and below", {"Hx ", "\xF0\x9F\x8E\xAC", " Hx"}},
        {"a run that grows on the left", {"Hx ", "j", "ump"}},
        {"stacked marks", {"Hx ", "H\xCC\x88\xCC\x88\xCC\x88\xCC\x88", " end"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<StyledRun> runs;
        std::string text;
        for (const std::string& run : test.runs) {
            runs.push_back(Plain(run));
            text += run;
        }
        const LinePicture composed = DrawOne(runs);
        const LinePicture whole = DrawOne({Plain(text)});
        EXPECT_LE(Misplacement(composed.image, whole.image), 2);
        EXPECT_NEAR(double(composed.advance), double(whole.advance), 2.0);
    }
}

TEST_F(LineLayoutTest, ARunInAnotherStyleTakesItsOwnAdvanceEvenWhereItsPictureGrew)
{
    // DejaVu Sans Oblique has the advances of DejaVu Sans; an italic x reaches left of its
    // letter, so the module grows its picture there, and the picture's width less 16 is not
    // the advance. The line is as long as its text drawn plain.
    TextStyle italic;
    italic.italic = true;
    const LinePicture mixed = DrawOne({Plain("H "), StyledRun{"x", italic}, Plain(" H")});
    const LinePicture plain = DrawOne({Plain("H x H")});
    EXPECT_NEAR(double(mixed.advance), double(plain.advance), 2.0);
    const std::vector<Blot> blots = BlotsOf(mixed.image);
    ASSERT_EQ(blots.size(), 3u);
    // All on one baseline: the letters end on the same row.
    for (const Blot& blot : blots)
        EXPECT_NEAR(blot.bottom, blots[0].bottom, 1);
    const Image x = painter_->Paint(markup_->Fill({"x", italic}));
    const Image hx = painter_->Paint(markup_->Fill({"Hx", italic}));
    const Image h = painter_->Paint(markup_->Fill({"H", italic}));
    const RunMetrics metrics = MeasureRun(x, hx, h.width() - 16.0);
    EXPECT_TRUE(metrics.found);
    EXPECT_GT(metrics.start, 0.5) << "the picture grew on the left";
}

TEST_F(LineLayoutTest, WrapsALongLineIntoEvenLinesWithinTheRoom)
{
    const std::string text = "This subtitle line is ninety-five characters long, far wider than a "
                             "frame can show at once.";
    const std::vector<LinePicture> lines = layout_->Draw(StyledLine{{Plain(text)}}, 1200);
    ASSERT_EQ(lines.size(), 2u);
    for (const LinePicture& line : lines)
        EXPECT_LE(line.advance, 1200u);
    const double ratio = double(lines[0].advance) / double(lines[1].advance);
    EXPECT_GT(ratio, 0.8);
    EXPECT_LT(ratio, 1.25);
    const std::vector<LinePicture> fits = layout_->Draw(StyledLine{{Plain(text)}}, 5000);
    EXPECT_EQ(fits.size(), 1u);
}

TEST_F(LineLayoutTest, CutsAWordWiderThanTheRoomBetweenItsCharacters)
{
    // One word of 120 characters, a few combining marks among them: pieces that each fit and
    // together are as wide as the word.
    std::string word;
    for (int i = 0; i < 40; ++i)
        word += i % 7 == 3 ? "e\xCC\x81xy" : "wxy";
    const std::vector<LinePicture> lines = layout_->Draw(StyledLine{{Plain(word)}}, 600);
    ASSERT_GE(lines.size(), 3u);
    for (const LinePicture& line : lines)
        EXPECT_LE(line.advance, 600u);
    const std::vector<LinePicture> whole = layout_->Draw(StyledLine{{Plain(word)}}, 100000);
    ASSERT_EQ(whole.size(), 1u);
    uint32_t total = 0;
    for (const LinePicture& line : lines)
        total += line.advance;
    EXPECT_NEAR(double(total), double(whole[0].advance), 3.0 * double(lines.size()));
}

// The rows of `line` where it differs from `without`, with the coverage it adds in column `x`.
struct Added {
    double centre = 0;    // the coverage-weighted mean row, as a pixel's centre
    double thickness = 0; // the added coverage in rows of full coverage
};

Added AddedInColumn(const Image& line, const Image& without, uint32_t x)
{
    Added added;
    double weighted = 0;
    for (uint32_t y = 0; y < line.height(); ++y) {
        const int more = int(line.Alpha(x, y)) - int(without.Alpha(x, y));
        if (more <= 0)
            continue;
        added.thickness += more / 255.0;
        weighted += (y + 0.5) * more / 255.0;
    }
    if (added.thickness > 0)
        added.centre = weighted / added.thickness;
    return added;
}

// The bottom edge of the H whose foot is the first ink at or right of column `from`.
int FootOf(const Image& image, int from)
{
    for (const Blot& blot : BlotsOf(image)) {
        if (blot.left >= from)
            return blot.bottom;
    }
    return -1;
}

TEST_F(LineLayoutTest, AStruckRunSitsOnTheLineWithItsStrikeThroughItsLowerCaseLetters)
{
    // What the module draws of the style: the baseline (an H's foot), the x-height (an x's top)
    // and the underline's thickness, measured here from pictures of "Hx" and "H" alone.
    const struct {
        const char* name;
        bool underline, bold, italic;
    } cases[] = {
        {"struck", false, false, false},
        {"struck and underlined", true, false, false},
        {"struck bold italic", false, true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TextStyle unstruck;
        unstruck.underline = test.underline;
        unstruck.bold = test.bold;
        unstruck.italic = test.italic;
        TextStyle struck = unstruck;
        struck.strike = true;
        // The struck run's blank columns hold its strike alone, away from any letter's outline.
        const LinePicture line = DrawOne({Plain("Hx "), StyledRun{"H    x", struck}, Plain(" Hx")});
        const LinePicture plain =
            DrawOne({Plain("Hx "), StyledRun{"H    x", unstruck}, Plain(" Hx")});
        ASSERT_EQ(line.image.width(), plain.image.width());
        ASSERT_EQ(line.image.height(), plain.image.height());
        // Where the letters are, from the line drawn without decorations.
        TextStyle bare = unstruck;
        bare.underline = false;
        const std::vector<Blot> lineBlots =
            BlotsOf(DrawOne({Plain("Hx "), StyledRun{"H    x", bare}, Plain(" Hx")}).image);
        ASSERT_EQ(lineBlots.size(), 6u);
        // The struck run's letters where the unstruck run's are, on the plain runs' baseline.
        EXPECT_NEAR(FootOf(line.image, lineBlots[2].left), FootOf(plain.image, lineBlots[2].left),
                    1);
        if (!test.underline) {
            EXPECT_NEAR(FootOf(line.image, lineBlots[2].left), lineBlots[0].bottom, 1);
        }
        // An H as high above the baseline in any of these styles: its top row lines up too,
        // where an underline hides its foot.
        int top = -1;
        for (const Blot& blot : BlotsOf(line.image)) {
            if (blot.left >= lineBlots[2].left && top < 0)
                top = blot.top;
        }
        EXPECT_NEAR(top, lineBlots[0].top, 1);

        TextStyle measured = unstruck;
        measured.underline = false;
        // An H and an x of one font are drawn equally high, on one baseline.
        const Image hPicture = painter_->Paint(markup_->Fill({"H", measured}));
        const Image x = painter_->Paint(markup_->Fill({"x", measured}));
        ASSERT_EQ(hPicture.height(), x.height());
        const double baseline = BlotsOf(hPicture)[0].bottom + 1;
        const double xHeight = baseline - BlotsOf(x)[0].top;
        TextStyle underlined = measured;
        underlined.underline = true;
        const Image ux = painter_->Paint(markup_->Fill({"x", underlined}));
        const Added underline = AddedInColumn(ux, x, x.width() / 2 - 8);

        // The strike in the middle of the run's blanks, on the line's baseline.
        const int lineBaseline = lineBlots[0].bottom + 1;
        const auto gap = uint32_t(lineBlots[2].right + lineBlots[3].left) / 2;
        const Added strike = AddedInColumn(line.image, plain.image, gap);
        EXPECT_NEAR(strike.centre, lineBaseline - xHeight / 2, 1.0);
        EXPECT_NEAR(strike.thickness, underline.thickness, 1.0);
        EXPECT_GT(strike.thickness, 0.5);
        // Across the run alone: no strike in the plain runs.
        EXPECT_EQ(AddedInColumn(line.image, plain.image, uint32_t(lineBlots[0].left) + 2).thickness,
                  0.0);
        EXPECT_EQ(
            AddedInColumn(line.image, plain.image, uint32_t(lineBlots.back().left) + 2).thickness,
            0.0);

        // The outline is grown around the strike too: above and below it in the gap.
        TitleLook look;
        look.outline = 3;
        const CueBlock dressed = StackLines({line}, Align::kStart, look);
        const CueBlock dressedPlain = StackLines({plain}, Align::kStart, look);
        const uint32_t column = uint32_t(dressed.boxLeft - line.textLeft) + gap;
        const double centre = double(dressed.boxTop) + strike.centre;
        for (const double beyond : {-(strike.thickness / 2 + 2), strike.thickness / 2 + 2}) {
            const auto row = uint32_t(std::lround(centre + beyond - 0.5));
            EXPECT_GT(dressed.image.Alpha(column, row), 200) << "outlined at row " << row;
            EXPECT_LT(dressedPlain.image.Alpha(column, row), 64) << "nothing there unstruck";
        }
    }
}

TEST_F(LineLayoutTest, ARunOfAnotherSizeSitsOnTheLinesBaselineAndTheLineGrowsToHoldIt)
{
    TextStyle large, small;
    large.size = 120; // rows of 288: 103 pixels on the template's 288-row frame
    small.size = 20;
    const LinePicture line =
        DrawOne({Plain("H "), StyledRun{"H", large}, Plain(" H "), StyledRun{"H", small}});
    const std::vector<Blot> blots = BlotsOf(line.image);
    ASSERT_EQ(blots.size(), 4u);
    for (const Blot& blot : blots)
        EXPECT_NEAR(blot.bottom, blots[0].bottom, 1);
    const Image big = painter_->Paint(markup_->Fill({"H", large}));
    EXPECT_GE(line.image.height(), big.height());
    EXPECT_GT(blots[1].bottom - blots[1].top, 2 * (blots[0].bottom - blots[0].top));
    EXPECT_LT(blots[3].bottom - blots[3].top, blots[0].bottom - blots[0].top);
}

TEST_F(LineLayoutTest, RunsOfBothDirectionsAreOrderedAsTheWholeLinesText)
{
    // Each run in a colour of its own (which changes no glyph), against the module's picture of
    // the text drawn at once, which orders it by the bidi algorithm over the whole line: runs
    // of both directions, brackets mirrored between right-to-left runs, digits inside them.
    const struct {
        const char* name;
        std::vector<std::string> runs;
    } cases[] = {
        {"a right-to-left run after a styled word",
         {"Hello ", "world", " \xE2\x80\x94 \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"}},
        {"a right-to-left paragraph with a left-to-right run",
         {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ", "world",
          " \xE2\x80\x94 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"}},
        {"brackets between right-to-left runs, each a run of its own",
         {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", " (", "abc", ") ",
          "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"}},
        {"digits in a right-to-left paragraph",
         {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 ", "123", " \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"}},
    };
    const char* colours[] = {"#FF0000", "#00FF00", "#0000FF"};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<StyledRun> runs;
        std::string text;
        for (const std::string& run : test.runs) {
            TextStyle style;
            style.color = colours[runs.size() % 3];
            runs.push_back(StyledRun{run, style});
            text += run;
        }
        const LinePicture composed = DrawOne(runs);
        const LinePicture whole = DrawOne({Plain(text)});
        EXPECT_LE(Misplacement(composed.image, whole.image), 2);
        EXPECT_NEAR(double(composed.advance), double(whole.advance), 2.0 * double(runs.size()));
    }
}

} // namespace
