// Combining marks in a row. Shaping places every mark of a cluster against the ones
// before it, so a cluster's cost grows with the square of its marks: one letter with 32,000
// marks keeps a thread busy for seconds. No script writes more than a handful on one letter.
#pragma once

#include <cstddef>
#include <string>

namespace TavrinBased {

// The most combining marks (Unicode category M) that stand in a row in `text` (UTF-8), counted
// across the default-ignorable characters between them (joiners, zero-width space, word joiner,
// soft hyphen, invisible operators, tags), which add nothing to the count and end no run.
// Bytes that are not UTF-8 end a run.
size_t LongestMarkRun(const std::string& text);

} // namespace TavrinBased
