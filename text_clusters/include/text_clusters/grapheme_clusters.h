// The one grapheme-cluster rule of the module and the host program: ICU's extended grapheme
// clusters, with the Indic-conjunct rule of newer Unicode on top where ICU lacks it, so that a
// letter keeps its marks and an emoji sequence, a flag, a Hangul syllable and a conjunct stay
// whole.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace TextClusters {

// What a code point is to the conjunct rule: a consonant or a virama (linker) of Bengali,
// Devanagari, Gujarati, Oriya, Telugu or Malayalam, an extending mark or joiner of any script, or
// none of these. A value that is no code point is kNone.
enum class ConjunctPart { kNone, kConsonant, kLinker, kExtend };
ConjunctPart ConjunctPartOf(char32_t code);

// True when a cluster boundary that ICU puts before code point `at` of a text falls inside a
// conjunct: a consonant is at `at`, and before it come a consonant and then marks, joiners and
// viramas, one virama at least. `codeAt(i)` is the text's code point `i`, for `i` below `at`.
template <typename CodeAt>
bool InsideConjunct(size_t at, char32_t code, CodeAt codeAt)
{
    if (at == 0 || ConjunctPartOf(code) != ConjunctPart::kConsonant)
        return false;
    bool linked = false;
    for (size_t i = at; i-- > 0;) {
        switch (ConjunctPartOf(codeAt(i))) {
        case ConjunctPart::kLinker:
            linked = true;
            break;
        case ConjunctPart::kExtend:
            break;
        case ConjunctPart::kConsonant:
            return linked;
        case ConjunctPart::kNone:
            return false;
        }
    }
    return false;
}

// The byte offsets in the UTF-8 `text` at which its clusters start, the first at 0; empty for an
// empty text. Bytes that are not UTF-8 each start a cluster of their own.
std::vector<size_t> GraphemeStarts(std::string_view text);

} // namespace TextClusters
