// The bidi levels by which the host program orders a line drawn in pieces, and the visual order
// of pieces at given levels.

#include "text_clusters/bidi_levels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace TextClusters;

// The levels of `text` as one digit per byte.
std::string LevelDigits(const std::string& text, ParagraphDirection direction, int& paragraph)
{
    const BidiLevels resolved = ResolveBidiLevels(text, direction);
    paragraph = resolved.paragraph;
    std::string digits;
    // Each level becomes a single character, which is readable only for levels 0 to 9; the cases
    // below go no higher than 2.
    for (const uint8_t level : resolved.levels)
        digits += char('0' + level);
    return digits;
}

TEST(ResolveBidiLevels, ResolvesEachBytesLevelOverTheWholeText)
{
    const std::string arabic = "\xD9\x85\xD8\xB1"; // two letters, two bytes each
    const struct {
        const char* name;
        std::string text;
        ParagraphDirection direction;
        // A letter of two bytes gives its digit twice: "ab " and the two Arabic letters are 3 + 4
        // bytes, hence the seven digits of "0001111".
        const char* levels;
        int paragraph;
    } cases[] = {
        {"left to right alone", "abc", ParagraphDirection::kFirstStrong, "000", 0},
        {"empty", "", ParagraphDirection::kFirstStrong, "", 0},
        {"a blank between the directions takes the paragraph's", "ab " + arabic,
         ParagraphDirection::kFirstStrong, "0001111", 0},
        {"a right-to-left first strong character", arabic + " ab", ParagraphDirection::kFirstStrong,
         "1111122", 1},
        {"digits after right-to-left letters", arabic + " 12", ParagraphDirection::kFirstStrong,
         "1111122", 1},
        {"neutrals alone", "(- )", ParagraphDirection::kFirstStrong, "0000", 0},
        {"a direction given", arabic, ParagraphDirection::kLeftToRight, "1111", 0},
        {"left to right in a right-to-left paragraph", "ab", ParagraphDirection::kRightToLeft, "22",
         1},
        {"a byte that is no UTF-8 is a neutral", "a\xFF" + arabic, ParagraphDirection::kFirstStrong,
         "001111", 0},
        {"a right-to-left mark", "\xE2\x80\x8F(", ParagraphDirection::kFirstStrong, "1111", 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        int paragraph = -1;
        // LevelDigits fills in `paragraph`, so this line has to run before the check of
        // `paragraph` below it.
        EXPECT_EQ(LevelDigits(test.text, test.direction, paragraph), test.levels);
        EXPECT_EQ(paragraph, test.paragraph);
    }
}

// Pieces at or above a level are reversed as one stretch, level by level down to 1. For {1, 2, 2,
// 1} the middle pair turns first, giving 0 2 1 3, then all four turn, giving 3 1 2 0; the inner
// pieces were turned twice and so read in their old order. In {0, 1, 0, 1} each stretch at level 1
// is a single piece, so nothing moves.
TEST(VisualOrder, ReversesEachStretchFromTheHighestLevelDown)
{
    const struct {
        std::vector<uint8_t> levels;
        std::vector<size_t> order;
    } cases[] = {
        {{}, {}},
        {{0, 0, 0}, {0, 1, 2}},
        {{0, 0, 1, 1}, {0, 1, 3, 2}},
        {{1, 2, 2, 1}, {3, 1, 2, 0}},
        {{1, 1, 1}, {2, 1, 0}},
        {{0, 1, 0, 1}, {0, 1, 2, 3}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.levels));
        EXPECT_EQ(VisualOrder(test.levels), test.order);
    }
}

} // namespace
