// SubRip (.srt) files: numbered cues, each a number line, a timing line
// "HH:MM:SS,mmm --> HH:MM:SS,mmm", its text lines and a blank line.
#pragma once

#include "subtitles/subtitle_cue.h"
#include "subtitles/text_lines.h"

namespace marquill_host {

// Reads the cues of a SubRip file line by line from `lines` (UTF-8, with or without a byte order
// mark; LF, CR LF or CR line ends), each cue and problem given to `sink` once read; the lines of
// a block are let go once it is read. Accepted as written: a dot for the comma before the
// milliseconds, text after the end time (coordinates), no blank line at the end. Kept and
// reported: a cue without its number line, a cue that follows the text of the one before
// without a blank line. Skipped and reported, with the line number: a number line without a
// good timing line, bad times, an end not after the start, and stray text between cues.
// Overlapping cues are kept as they are. Never fails: a file without cues gives none.
void ReadSubRip(LineCursor& lines, const SubtitleSink& sink);

} // namespace marquill_host
