// The concat list that marquill-host strips writes, read back for the GStreamer element: each
// entry a picture file (or the blank strip) and the stretch of time it is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marquill_gst {

struct TitleEntry {
    std::string file;   // the picture's path, the list's folder joined on
    uint64_t start = 0; // shown from start up to, but not including, end (milliseconds)
    uint64_t end = 0;
    bool blank = false; // the blank strip: nothing to lay over the frame
};

// The entries of the list text `text`, whose pictures are in `folder`, in the order of their
// times. Reads "ffconcat version 1.0", "file 'NAME'" (or NAME unquoted), "duration S[.mmm]" and
// skips "option" lines, comments and blank lines; the file named blank.png is the blank strip.
// Nothing, with the reason in `why`, for any other line, a file without a duration or a
// duration that is not a number of seconds.
std::optional<std::vector<TitleEntry>> ReadTitleList(std::string_view text,
                                                     const std::string& folder, std::string& why);

// The index of the entry shown at `milliseconds`, or none when the time is past the list.
std::optional<size_t> EntryAt(const std::vector<TitleEntry>& entries, uint64_t milliseconds);

} // namespace marquill_gst
