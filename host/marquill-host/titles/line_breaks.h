// Where a line of words too wide for its room breaks: at spaces, into as few lines as fit, and
// among those breaks the one whose lines are the most even, as subtitle renderers balance a
// long line instead of filling the first and leaving a stub.
#pragma once

#include <cstddef>
#include <vector>

namespace marquill_host {

struct WordWidth {
    double width = 0;       // the word's own width
    double spaceBefore = 0; // the space between it and the word before (unused for the first)
};

// The index of the first word of each line when `words` are broken into lines no wider than
// `limit`: the fewest lines possible (a word wider than `limit` takes a line of its own), and
// of those the break that makes the sum of the squares of the lines' widths least, so that
// the lines are as even as they can be. {0} for one line; empty for no words.
std::vector<size_t> BalancedBreaks(const std::vector<WordWidth>& words, double limit);

} // namespace marquill_host
