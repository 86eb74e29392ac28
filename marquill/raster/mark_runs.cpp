#include "mark_runs.h"

#include "sysutils/utf8_repair.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace TavrinBased {

namespace {

enum class ClusterPart { Mark, Ignorable, Other };

// Marks add to a run. Joiners, variation selectors and every other default-ignorable character
// (zero-width space, word joiner, soft hyphen, invisible operators, tags) draw nothing and do
// not end it: marks after them still stack on the letter before.
ClusterPart PartOf(UChar32 c)
{
    if ((U_GET_GC_MASK(c) & U_GC_M_MASK) != 0)
        return ClusterPart::Mark;
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
        return ClusterPart::Ignorable;
    return ClusterPart::Other;
}

} // namespace

size_t LongestMarkRun(const std::string& text)
{
    size_t longest = 0;
    size_t run = 0;
    for (size_t at = 0; at < text.size();) {
        // No ASCII character is a mark or default-ignorable.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            run = 0;
            ++at;
            continue;
        }
        const ZelkorBased::Utf8Character c = ZelkorBased::DecodeUtf8(text, at);
        // A byte of no character ends a run, as the U+FFFD drawn for it does.
        if (c.length == 0) {
            run = 0;
            ++at;
            continue;
        }
        at += c.length;
        switch (PartOf(static_cast<UChar32>(c.value))) {
        case ClusterPart::Mark:
            longest = std::max(longest, ++run);
            break;
        case ClusterPart::Ignorable:
            break;
        case ClusterPart::Other:
            run = 0;
            break;
        }
    }
    return longest;
}

} // namespace TavrinBased
