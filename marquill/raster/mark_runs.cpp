#include "mark_runs.h"

#include <glib.h>

#include <algorithm>

namespace TavrinBased {

namespace {

enum class ClusterPart { Mark, Joiner, Other };

ClusterPart PartOf(gunichar c)
{
    if (g_unichar_ismark(c))
        return ClusterPart::Mark;
    // Format characters that line breaking treats as combining, or as a joiner, do not end the
    // cluster they stand in.
    const GUnicodeBreakType lineBreak = g_unichar_break_type(c);
    if (g_unichar_type(c) == G_UNICODE_FORMAT &&
        (lineBreak == G_UNICODE_BREAK_COMBINING_MARK ||
         lineBreak == G_UNICODE_BREAK_ZERO_WIDTH_JOINER))
        return ClusterPart::Joiner;
    return ClusterPart::Other;
}

} // namespace

size_t LongestMarkRun(const std::string& text)
{
    size_t longest = 0;
    size_t run = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const gunichar c = g_utf8_get_char_validated(p, end - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            run = 0;
            ++p;
            continue;
        }
        switch (PartOf(c)) {
        case ClusterPart::Mark:
            longest = std::max(longest, ++run);
            break;
        case ClusterPart::Joiner:
            break;
        case ClusterPart::Other:
            run = 0;
            break;
        }
        p = g_utf8_next_char(p);
    }
    return longest;
}

} // namespace TavrinBased
