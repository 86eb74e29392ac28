// The text as the engine lays it out: bytes outside well-formed UTF-8 become U+FFFD (one each)
// and so does NUL, which the layout cannot hold; on one line, every line break becomes one blank,
// as in HTML, so the line shows none.
#pragma once

#include <cstddef>
#include <string>

namespace TavrinBased {

// The length of the line break that starts at `at` (CR LF counts as one), or 0. Line breaks are
// LF, VT, FF, CR, NEL (U+0085), LINE SEPARATOR (U+2028) and PARAGRAPH SEPARATOR (U+2029).
size_t LineBreakAt(const std::string& text, size_t at);

enum class LineBreaks {
    Kept,     // paragraphs: their breaks are cut out before the text is laid out
    AsBlanks, // one line: each line break becomes one blank
};

// `text` itself when nothing needs changing, else `scratch` filled with the laid-out copy.
const std::string& LaidOutText(const std::string& text, std::string& scratch, LineBreaks breaks);

} // namespace TavrinBased
