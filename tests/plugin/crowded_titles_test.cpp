// Many WebVTT cues shown at once, drawn by the module and laid out as the program lays them: at
// line numbers and percentages of every kind, far past either end of the frame among them. Every
// picture lies whole inside the frame, and a cue's box overlaps an earlier one's only where no
// free place was left for it: on its own grid of lines inside the title area for a cue that
// snaps to lines, anywhere on the frame for one at a percentage.

#include "crowded_cues.h"
#include "loaded_plugin.h"
#include "subtitle_files.h"
#include "titles/cue_drawing.h"
#include "titles/cue_store.h"
#include "titles/module_painter.h"
#include "titles/title_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace marquill_host;

// A cue as the screen laid it: its block as drawn and where.
struct LaidCue {
    CuePlacement placement;
    CueBlock block;
    Origin corner;

    // Its text with the outline's width on either side, and its lines' rows: what two cues
    // side by side or one above the other must not share.
    ScreenArea Box() const
    {
        const int64_t bleed = block.boxTop;
        const int64_t left = corner.left + block.boxLeft - bleed;
        const int64_t top = corner.top + block.boxTop;
        return {left, top, left + block.boxWidth + 2 * bleed, top + block.Rows()};
    }
    ScreenArea Reach() const
    {
        const int64_t left = corner.left + block.boxLeft;
        const int64_t top = corner.top + block.boxTop;
        return {left, top, left + block.boxWidth, top + block.boxHeight};
    }
};

// The pixels of `cue`'s picture with ink that fall outside a frame `width` x `height`.
uint64_t InkOutside(const LaidCue& cue, uint32_t width, uint32_t height)
{
    uint64_t outside = 0;
    const Image& image = cue.block.image;
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.width(); ++x) {
            const int64_t column = cue.corner.left + x;
            const int64_t row = cue.corner.top + y;
            if (image.Alpha(x, y) != 0 &&
                (column < 0 || row < 0 || column >= width || row >= height))
                ++outside;
        }
    }
    return outside;
}

bool Inside(const ScreenArea& box, const ScreenArea& area)
{
    return box.left >= area.left && box.top >= area.top && box.right <= area.right &&
           box.bottom <= area.bottom;
}

// True when `box` moved by (dx, dy), with its reach, finds a place inside `area` that overlaps
// none of `taken`, for dy on the grid of `rowStep` rows (every row when 1) and dx anywhere
// (`anyColumn`) or 0.
bool FreePlaceExists(const ScreenArea& box, const ScreenArea& reach, const ScreenArea& area,
                     int64_t rowStep, bool anyColumn, const std::vector<ScreenArea>& taken)
{
    const int64_t width = box.right - box.left;
    const int64_t lowestDy = area.top - reach.top;
    const int64_t highestDy = area.bottom - reach.bottom;
    for (int64_t dy = lowestDy + ((-lowestDy) % rowStep + rowStep) % rowStep; dy <= highestDy;
         dy += rowStep) {
        const int64_t firstDx = anyColumn ? area.left - reach.left : 0;
        const int64_t lastDx = anyColumn ? area.right - reach.right : 0;
        // The moves dx that overlap a taken box on these rows, as closed spans; is any dx of
        // [firstDx, lastDx] outside them all?
        std::vector<std::pair<int64_t, int64_t>> blocked;
        for (const ScreenArea& other : taken) {
            if (box.top + dy < other.bottom && other.top < box.bottom + dy)
                blocked.push_back({other.left - box.left - width + 1, other.right - box.left - 1});
        }
        std::sort(blocked.begin(), blocked.end());
        int64_t free = firstDx;
        for (const auto& [from, to] : blocked) {
            if (from > free)
                break;
            free = std::max(free, to + 1);
        }
        if (free <= lastDx)
            return true;
    }
    return false;
}

class CrowdedTitles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const marquill_host_side::PluginModule* module = marquill_test::TheModule();
        ASSERT_NE(module, nullptr) << "MARQUILL_MODULE names the module";
        painter_ = std::make_unique<ModulePainter>(*module);
    }

    // The cues of the WebVTT file `text`, all shown at once, laid on a frame `width` x `height`
    // with text `size` pixels high (the frame's default when 0) as the program lays them: file
    // order, each with its block.
    std::vector<LaidCue> LayOut(const std::string& text, uint32_t width, uint32_t height,
                                uint32_t size = 0)
    {
        const TitleList titles = TitlesFromSubtitles(ReadWholeWebVtt(text), TagDialect::kWebVtt);
        std::string why;
        std::optional<MarkupTemplate> markup = MarkupTemplate::Read(kDefaultTemplate, why);
        EXPECT_TRUE(markup) << why;
        markup->AddIfMissing("size", std::to_string(size != 0 ? size : DefaultTextSize(height)));
        DrawingRules rules;
        rules.markup = &*markup;
        rules.look = LookFor(height, LookOptions{});
        rules.wrapWidth = width - 2 * DefaultMargin(width);
        rules.frameWidth = width;
        std::map<size_t, CueBlock> drawn; // by the cue's file line
        const CueStore store(titles.cues);
        TitleScreen screen(
            store, FrameLayout{width, height, DefaultMargin(width), DefaultMargin(height)},
            [&](const TitleCue& cue) { return drawn[cue.line] = DrawCue(cue, *painter_, rules); },
            [](size_t cue, const std::string& refused) {
                ADD_FAILURE() << cue << ": " << refused;
            });
        std::vector<size_t> all;
        for (size_t i = 0; i < titles.cues.size(); ++i)
            all.push_back(i);
        screen.Update(all, {});
        std::vector<LaidCue> laid;
        for (size_t i = 0; i < titles.cues.size(); ++i) {
            const std::optional<Origin> corner = screen.CornerOf(i);
            EXPECT_TRUE(corner) << "text" << i + 1 << " is not drawn";
            if (corner)
                laid.push_back({titles.cues[i].placement, drawn[titles.cues[i].line], *corner});
        }
        return laid;
    }

    std::unique_ptr<ModulePainter> painter_;
};

TEST_F(CrowdedTitles, EveryPictureIsWholeInsideTheFrameAndOverlapsOnlyWhereNoPlaceIsFree)
{
    const struct {
        uint32_t width, height, size;
        bool roomForAll; // the title area holds every cue on its own lines
    } cases[] = {
        {1920, 1080, 0, false},
        {1280, 720, 0, false},
        {1600, 2400, 24, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height));
        const std::vector<LaidCue> laid =
            LayOut(marquill_test::CrowdedLinesWebVtt(), test.width, test.height, test.size);
        ASSERT_EQ(laid.size(), 36u);
        const uint32_t margin = DefaultMargin(test.height);
        const ScreenArea titleArea{0, margin, test.width, int64_t{test.height} - margin};
        std::vector<ScreenArea> taken;
        for (size_t i = 0; i < laid.size(); ++i) {
            SCOPED_TRACE("text" + std::to_string(i + 1));
            const LaidCue& cue = laid[i];
            EXPECT_EQ(InkOutside(cue, test.width, test.height), 0u);
            const ScreenArea box = cue.Box();
            const bool overlaps =
                std::any_of(taken.begin(), taken.end(),
                            [&](const ScreenArea& other) { return box.Overlaps(other); });
            if (overlaps) {
                EXPECT_FALSE(test.roomForAll) << "over an earlier cue";
                if (cue.placement.height) {
                    const int64_t bleed = cue.block.boxTop;
                    const ScreenArea frame{bleed, bleed, int64_t{test.width} - bleed,
                                           int64_t{test.height} - bleed};
                    EXPECT_FALSE(FreePlaceExists(box, cue.Reach(), frame, 1, true, taken))
                        << "over an earlier cue with a free place on the frame";
                } else {
                    EXPECT_FALSE(FreePlaceExists(box, cue.Reach(), titleArea, cue.block.lineHeight,
                                                 false, taken))
                        << "over an earlier cue with a free line in the title area";
                }
            } else if (!cue.placement.height) {
                EXPECT_TRUE(Inside(cue.Reach(), titleArea));
            }
            taken.push_back(box);
        }
    }
}

TEST_F(CrowdedTitles, RegionsAtTheirDefaultAnchorsHoldTheirPicturesInsideTheFrame)
{
    // The default anchors put a region's bottom left corner on the frame's: the newest cue's
    // picture ends on the frame's bottom edge, its text whole.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"one region of one line",
         "WEBVTT\n\nREGION\nid:low\nlines:1\n\n00:00.000 --> 00:05.000 region:low\nLow\n"},
        {"four regions by id",
         "WEBVTT\n\nREGION\nid:a\nlines:1\n\nREGION\nid:b\nlines:2\nwidth:50%\n\n"
         "REGION\nid:c\nlines:3\nwidth:30%\n\nREGION\nid:d\nlines:4\nwidth:70%\n\n"
         "00:00.000 --> 00:05.000 region:a\nIn a\n\n00:00.000 --> 00:05.000 region:b\nIn b\n\n"
         "00:00.000 --> 00:05.000 region:c\nIn c\n\n00:00.000 --> 00:05.000 region:d\nIn d\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<LaidCue> laid = LayOut(test.file, 1280, 720);
        ASSERT_FALSE(laid.empty());
        for (size_t i = 0; i < laid.size(); ++i) {
            SCOPED_TRACE("cue " + std::to_string(i + 1));
            ASSERT_TRUE(laid[i].placement.region);
            EXPECT_EQ(InkOutside(laid[i], 1280, 720), 0u);
            EXPECT_EQ(laid[i].corner.top + laid[i].block.height, 720);
        }
    }
}

} // namespace
