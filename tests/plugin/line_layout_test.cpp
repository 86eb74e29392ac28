// Lines of runs in styles of their own, drawn run by run by the module and set side by side on
// one baseline, against the module's own picture of the same text drawn at once: every glyph
// lands within two pixels of where the module puts it (each run's picture is a whole number of
// pixels wide, so its advance is known to a pixel), whether or not the module grew a run's
// picture, and on the same baseline. And a line too wide for its room wraps into even lines.

#include "loaded_plugin.h"
#include "titles/line_layout.h"
#include "titles/module_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
