// How the paragraph rasteriser cuts a text into paragraphs: each paragraph runs up to and
// including its separator (line feed, carriage return, CR LF as one, line separator U+2028,
// paragraph separator U+2029); a separator that ends the text starts no empty paragraph.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace TavrinBased {

// One paragraph of a UTF-8 text, as byte offsets: [begin, end) with its separator, and
// [begin, contentEnd) without it (contentEnd == end when it has none).
struct Paragraph {
    size_t begin;
    size_t contentEnd;
    size_t end;

    friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

// The paragraphs of `text` in order. An empty text has none; "a\n\nb" has "a\n", "\n" and "b";
// "ab\n" has the one paragraph "ab\n".
std::vector<Paragraph> SplitParagraphs(std::string_view text);

} // namespace TavrinBased
