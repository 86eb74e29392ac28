// What kind of file a subtitle option names, told from its first bytes: an ASS/SSA script, a
// WebVTT file, other text (read as SubRip), or a file that holds no text at all (a video, a
// picture, an archive), which is named as such instead of being read cue by cue.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace marquill_host {

// The most bytes of a file the format is told from: ASS's and WebVTT's first line comes after
// a byte order mark and blank lines at most, and every container's mark lies in its first few
// hundred bytes (MPEG-TS's sync byte is looked for in the first 4 packets of 188 bytes).
inline constexpr size_t kSniffBytes = 4096;

enum class SubtitleFormat {
    kUnknownText, // text that names no format of its own: read as the option says
    kAss,         // "[Script Info]" first
    kWebVtt,      // "WEBVTT" first
    kNotText,     // a container or a compressed file: `what` says which
};

struct SniffedFormat {
    SubtitleFormat format = SubtitleFormat::kUnknownText;
    // For kNotText, what the file is, as "a video file (MP4)" or "a PNG image".
    std::string what;
};

// The format of a file whose first bytes are `head` (at most kSniffBytes of them are looked
// at). A byte order mark (UTF-8, or UTF-16 of either order) and blank lines before the first
// line are passed over.
SniffedFormat SniffSubtitleFormat(std::string_view head);

} // namespace marquill_host
