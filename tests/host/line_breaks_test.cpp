// Breaking a line of words too wide for its room: the fewest lines, and of those the most even.

#include "titles/line_breaks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace marquill_host;

// Words of the given widths with spaces of 10 between them.
std::vector<WordWidth> Words(const std::vector<double>& widths)
{
    std::vector<WordWidth> words;
    for (const double width : widths)
        words.push_back({width, words.empty() ? 0.0 : 10.0});
    return words;
}

TEST(BalancedBreaks, TakesTheFewestLinesAndEvensThemOut)
{
    const struct {
        const char* name;
        std::vector<double> widths;
        double limit;
        std::vector<size_t> starts;
    } cases[] = {
        {"no words", {}, 100, {}},
        {"all on one line", {20, 30, 40}, 110, {0}},
        // Filling the first line would leave "40" alone; even lines are 50 + 60.
        {"two even lines rather than a full one and a stub", {20, 20, 20, 40}, 80, {0, 2}},
        {"three lines", {50, 50, 50, 50, 50, 50}, 115, {0, 2, 4}},
        {"a word wider than the room takes a line of its own", {20, 300, 20}, 100, {0, 1, 2}},
        {"one word wider than the room", {300}, 100, {0}},
        // 95 characters of about 28 px on a 1728-px room: two lines, not 1728 + 932.
        {"a long subtitle", std::vector<double>(16, 150), 1728, {0, 8}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(BalancedBreaks(Words(test.widths), test.limit), test.starts);
    }
}

} // namespace
