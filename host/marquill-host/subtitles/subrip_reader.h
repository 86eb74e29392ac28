// SubRip (.srt) files: numbered cues, each a number line, a timing line
// "HH:MM:SS,mmm --> HH:MM:SS,mmm", its text lines and a blank line.
#pragma once

#include <string_view>

#include "subtitles/subtitle_cue.h"
#include "subtitles/text_lines.h"

namespace marquill_host {

// Reads the cues of a SubRip file held in `content` (UTF-8, with or without a byte order mark;
// LF, CR LF or CR line ends). Accepted as written: a dot for the comma before the
// milliseconds, text after the end time (coordinates), no blank line at the end. Kept and
// reported: a cue without its number line, a cue that follows the text of the one before
// without a blank line. Skipped and reported, with the line number: a number line without a
// good timing line, bad times, an end not after the start, and stray text between cues.
// Overlapping cues are kept as they are. Never fails: a file without cues gives none.
SubtitleFile ReadSubRip(std::string_view content);

// The same, line by line from `lines`, each cue and problem given to `sink` once read; the lines
// of a block are let go once it is read.
void ReadSubRip(LineCursor& lines, const SubtitleSink& sink);

} // namespace marquill_host
