// Where a word may be cut when it is wider than its room: only between extended grapheme
// clusters, so that a letter keeps its marks, an emoji sequence, a flag, a Hangul syllable and an
// Indic conjunct stay whole on one line.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace marquill_host {

// The byte offsets in the UTF-8 `text` at which its extended grapheme clusters start, the first
// at 0; empty for an empty text. The clusters are ICU's, with the conjunct rule of newer Unicode
// on top where ICU lacks it: a consonant, a virama (with marks and joiners around it) and the
// next consonant of Bengali, Devanagari, Gujarati, Oriya, Telugu or Malayalam make one cluster.
// Bytes that are not UTF-8 each start a cluster of their own.
std::vector<size_t> GraphemeStarts(std::string_view text);

} // namespace marquill_host
