#include "titles/line_breaks.h"

#include <algorithm>
#include <limits>

namespace marquill_host {
namespace {

// The width of words [first, last) on one line.
struct Widths {
    explicit Widths(const std::vector<WordWidth>& words) : words_(words)
    {
        // before_[i]: words 0 ... i - 1 with the spaces between them and the space before i.
        before_.push_back(0);
        for (size_t i = 0; i < words.size(); ++i)
            before_.push_back(before_.back() + words[i].width +
                              (i + 1 < words.size() ? words[i + 1].spaceBefore : 0));
    }

    double Line(size_t first, size_t last) const
    {
        const double trailingSpace = last < words_.size() ? words_[last].spaceBefore : 0;
        return before_[last] - before_[first] - trailingSpace;
    }

private:
    const std::vector<WordWidth>& words_;
    std::vector<double> before_;
};

// The fewest lines: fill each line as far as it goes.
size_t GreedyLineCount(const Widths& widths, size_t words, double limit)
{
    size_t lines = 0;
    for (size_t first = 0; first < words;) {
        size_t last = first + 1;
        while (last < words && widths.Line(first, last + 1) <= limit)
            ++last;
        first = last;
        ++lines;
    }
    return lines;
}

} // namespace

std::vector<size_t> BalancedBreaks(const std::vector<WordWidth>& words, double limit)
{
    const size_t count = words.size();
    if (count == 0)
        return {};
    const Widths widths(words);
    const size_t lines = GreedyLineCount(widths, count, limit);
    // cost[k][i]: the least sum of squares of k lines holding words 0 ... i - 1; from[k][i]
    // the first word of the last of those lines.
    constexpr double kNone = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> cost(lines + 1, std::vector<double>(count + 1, kNone));
    std::vector<std::vector<size_t>> from(lines + 1, std::vector<size_t>(count + 1, 0));
    cost[0][0] = 0;
    for (size_t k = 1; k <= lines; ++k) {
        for (size_t end = 1; end <= count; ++end) {
            for (size_t first = end; first-- > 0;) {
                const double width = widths.Line(first, end);
                if (width > limit && end - first > 1)
                    break;
                if (cost[k - 1][first] == kNone)
                    continue;
                const double total = cost[k - 1][first] + width * width;
                if (total < cost[k][end]) {
                    cost[k][end] = total;
                    from[k][end] = first;
                }
            }
        }
    }
    std::vector<size_t> starts(lines);
    size_t end = count;
    for (size_t k = lines; k > 0; --k) {
        starts[k - 1] = from[k][end];
        end = from[k][end];
    }
    return starts;
}

} // namespace marquill_host
