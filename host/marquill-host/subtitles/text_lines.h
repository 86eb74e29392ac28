// Subtitle and cue files as lines of text: the whole file read into memory and its lines split
// at LF, CR LF or a lone CR, each line a view into the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace marquill_host {

// The lines of `content` without their line ends, as views into it. A byte order mark (EF BB
// BF) at the very start is dropped; a last line without a line end is still a line, and a line
// end at the very end makes no empty line after it.
std::vector<std::string_view> SplitLines(std::string_view content);

// True when `line` holds nothing but blanks (spaces and tabs).
bool IsBlankLine(std::string_view line);

// The index of the first blank line of `lines` at or after `at`, or lines.size(): where the
// block of lines that starts at `at` ends.
size_t BlockEnd(const std::vector<std::string_view>& lines, size_t at);

// The whole file at `path`, or standard input when `path` is "-". Throws HostError naming
// `what` (for example "the subtitle file") and the system's reason when it cannot be read.
std::string ReadWholeFile(const std::string& path, const std::string& what);

} // namespace marquill_host
