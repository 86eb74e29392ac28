// The Unicode bidirectional algorithm for the host program, from ICU like its cluster rule: the
// embedding level of each byte of a line's text, and the visual order of runs at given levels,
// so that a line drawn in pieces is ordered as the whole line's text is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace TextClusters {

// A paragraph's direction: from its first strong character (left to right without one), as the
// module resolves a picture's text, or as given.
enum class ParagraphDirection { kFirstStrong, kLeftToRight, kRightToLeft };

struct BidiLevels {
    std::vector<uint8_t> levels; // of each byte of the text: even left to right, odd right to left
    uint8_t paragraph = 0;       // the paragraph's level: 0 left to right, 1 right to left
};

// The levels of the UTF-8 `text` resolved as one paragraph in `direction`; every byte of a
// character has the character's level, and a byte that is no UTF-8 that of U+FFFD. Text of
// ASCII alone, unless asked right to left, is all level 0 without asking ICU; when ICU fails,
// every byte is at the level of the paragraph asked for (0 for kFirstStrong).
BidiLevels ResolveBidiLevels(std::string_view text,
                             ParagraphDirection direction = ParagraphDirection::kFirstStrong);

// The visual order of pieces at `levels` (the Unicode algorithm's rule L2: from the highest
// level down to the lowest odd one, each stretch at that level or above reversed): the logical
// index of the piece at each visual position, left to right.
std::vector<size_t> VisualOrder(const std::vector<uint8_t>& levels);

} // namespace TextClusters
