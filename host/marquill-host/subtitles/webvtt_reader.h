// WebVTT (.vtt) files: a "WEBVTT" first line, then blocks separated by blank lines. A cue block
// is an optional identifier line, a timing line "[HH:]MM:SS.mmm --> [HH:]MM:SS.mmm [settings]"
// and its text lines; NOTE, STYLE and REGION blocks carry no cue.
#pragma once

#include <string_view>

#include "subtitles/subtitle_cue.h"

namespace marquill_host {

// Reads the cue timings and text of a WebVTT file held in `content` (UTF-8, with or without a
// byte order mark; LF, CR LF or CR line ends). Cue settings after the end time are ignored.
// Kept and reported: a cue that follows the WEBVTT line or the text of the one before without a
// blank line. Skipped and reported, with the line number: a block that is neither a cue nor a
// NOTE, STYLE or REGION block, bad times (a comma before the milliseconds among them), and an
// end not after the start. A file whose first line is not "WEBVTT" (alone or followed by a
// blank and more) gives no cues and one problem on line 1. Never fails otherwise.
SubtitleFile ReadWebVtt(std::string_view content);

} // namespace marquill_host
