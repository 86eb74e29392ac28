// The titles of a stream: subtitle cues turned into one markup per line, the cues without text
// and the overlaps reported, and the cues shown at a time.

#include "titles/title_cues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace marquill_host;

SubtitleCue Cue(uint32_t start, uint32_t end, std::vector<std::string> lines, size_t line)
{
    return SubtitleCue{start, end, std::move(lines), line};
}

TEST(TitlesFromSubtitles, FillsTheTemplateOncePerLine)
{
    std::string why;
    const auto markup = MarkupTemplate::Read("<font size=\"30\">{text}</font>", why);
    ASSERT_TRUE(markup) << why;
    const SubtitleFile file{{Cue(0, 1000, {"<i>Top & </i>", "<font color=\"red\">bottom</font>"}, 2)},
                            {}};
    const TitleList titles = TitlesFromSubtitles(file, TagDialect::kSubRip, *markup);
    ASSERT_EQ(titles.cues.size(), 1u);
    EXPECT_EQ(titles.cues[0].markups,
              (std::vector<std::string>{"<font size=\"30\" fontstyle=\"italic\">Top &amp;</font>",
                                        "<font size=\"30\" color=\"#FF0000\">bottom</font>"}));
    EXPECT_EQ(titles.cues[0].line, 2u);
    EXPECT_TRUE(titles.problems.empty());
}

TEST(TitlesFromSubtitles, ReportsCuesWithoutTextAndOverlapsInLineOrder)
{
    std::string why;
    const auto markup = MarkupTemplate::Read(kDefaultTemplate, why);
    ASSERT_TRUE(markup) << why;
    const SubtitleFile file{{Cue(0, 5000, {"long"}, 2), Cue(1000, 2000, {"<b></b>"}, 6),
                             Cue(3000, 4000, {"inside"}, 10), Cue(5000, 6000, {"after"}, 14),
                             Cue(5500, 7000, {"overlaps"}, 18)},
                            {{1, "from the reader"}, {16, "also from the reader"}}};
    const TitleList titles = TitlesFromSubtitles(file, TagDialect::kSubRip, *markup);
    std::vector<size_t> kept;
    for (const TitleCue& cue : titles.cues)
        kept.push_back(cue.line);
    EXPECT_EQ(kept, (std::vector<size_t>{2, 10, 14, 18}));
    std::vector<std::string> problems;
    for (const SubtitleProblem& problem : titles.problems)
        problems.push_back(std::to_string(problem.line) + ": " + problem.what);
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "1: from the reader", "6: the cue has no text; skipped",
                  "10: the cue starts before the cue on line 2 ends; both are shown",
                  "16: also from the reader",
                  "18: the cue starts before the cue on line 14 ends; both are shown"}));
}

TEST(ActiveCues, ListsEveryCueWhoseSpanHoldsTheTime)
{
    const std::vector<TitleCue> cues = {{0, 1000, {"a"}, 1}, {500, 1500, {"b"}, 2},
                                        {2000, 3000, {"c"}, 3}};
    const struct {
        uint64_t time;
        std::vector<size_t> active;
    } cases[] = {{0, {0}}, {499, {0}}, {500, {0, 1}}, {999, {0, 1}}, {1000, {1}},
                 {1500, {}}, {2999, {2}}, {3000, {}}, {uint64_t{1} << 40, {}}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.time);
        EXPECT_EQ(ActiveCues(cues, test.time), test.active);
    }
    EXPECT_EQ(LastEnd(cues), 3000u);
    EXPECT_EQ(LastEnd({}), 0u);
}

} // namespace
