#include "mark_runs.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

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
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    for (int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) {
            run = 0;
            continue;
        }
        switch (PartOf(c)) {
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
