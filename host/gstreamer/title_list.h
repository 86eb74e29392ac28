// The concat lists that marquill-host strips writes, read back for the GStreamer element: each
// entry a picture file (or a blank strip) and the stretch of time it is shown, where the list's
// strips go on the frame, and the lists of the other bands beside the first.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marquill_gst {

struct TitleEntry {
    std::string file;   // the picture's path, the list's folder joined on
    uint64_t start = 0; // shown from start up to, but not including, end (milliseconds)
    uint64_t end = 0;
    bool blank = false; // a blank strip: nothing to lay over the frame
};

// Where a band's strips go, and the frame they were made for.
struct BandPlace {
    int64_t frameWidth = 0;
    int64_t frameHeight = 0;
    int64_t left = 0; // the strips' top-left corner on the frame
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool operator==(const BandPlace&) const = default;
};

// The entries of the list text `text`, whose pictures are in `folder`, in the order of their
// times. Reads "ffconcat version 1.0", "file 'NAME'" (or NAME unquoted), "duration S[.mmm]" and
// skips "option" lines, comments and blank lines; the files named blank.png and blank-N.png
// are blank strips.
// Nothing, with the reason in `why`, for any other line, a file without a duration or a
// duration that is not a number of seconds.
std::optional<std::vector<TitleEntry>> ReadTitleList(std::string_view text,
                                                     const std::string& folder, std::string& why);

// The place that the list text `text` gives in its comment "# marquill-host strips: frame WxH,
// at X,Y, WxH"; none for a list without one (an older list, whose strips go at the bottom
// centre) or one whose comment does not read.
std::optional<BandPlace> ReadBandPlace(std::string_view text);

// The lists of every band whose first list is `location`: `location`, and, when its name is
// titles.ffconcat, titles-2.ffconcat, titles-3.ffconcat ... beside it for as long as `exists`
// says they are there.
std::vector<std::string> BandListsOf(const std::string& location,
                                     const std::function<bool(const std::string&)>& exists);

// The index of the entry shown at `milliseconds`: the last whose start is at or before it, as
// ffmpeg's overlay picks the picture for a frame; none before the list or past its end.
std::optional<size_t> EntryAt(const std::vector<TitleEntry>& entries, uint64_t milliseconds);

} // namespace marquill_gst
