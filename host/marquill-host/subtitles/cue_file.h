// Cue files: one cue per line, "START END MARKUP" with the times in milliseconds. Blank lines and
// lines whose first non-blank character is '#' are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/text_lines.h"

namespace marquill_host {

// One cue: `markup` is shown from `start` up to, but not including, `end` (milliseconds).
struct Cue {
    uint32_t start = 0;
    uint32_t end = 0;
    std::string markup;
    size_t line = 0; // the line of the cue file, from 1
};

// Reads the cues of `content` (UTF-8, with or without a byte order mark; LF, CR LF or CR line
// ends), in file order. Throws UsageError naming `fileName` and the line number for a line that
// is not a cue: missing or bad times, an end not after the start, or no markup.
std::vector<Cue> ParseCues(std::string_view content, const std::string& fileName);

// The same, line by line from `lines`, each cue given to `take` once read.
void ParseCues(LineCursor& lines, const std::string& fileName,
               const std::function<void(Cue&&)>& take);

} // namespace marquill_host
