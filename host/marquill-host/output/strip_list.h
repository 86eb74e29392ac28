// The lists ffmpeg's concat reader plays, one for each band of the frame that carries titles:
// one entry per stretch of time in which the band's titles do not change, each naming the PNG
// strip shown and for how long. Stretches with no title name the band's blank strip, written
// once. Each list says in a comment after its first line the frame it was made for and where
// on it its strips go. The pictures and lists of an earlier run go before any picture is
// written, and each list is written to a temporary file and renamed into place at the end, so
// a failed or interrupted run leaves no half list and no list that names another run's
// pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/frame_rate.h"

namespace marquill_host {

// The name of the first band's list in its folder.
inline constexpr const char* kStripListName = "titles.ffconcat";

// The name of the ffmpeg filter graph that lays every band, for -filter_complex_script.
inline constexpr const char* kStripFilterName = "titles.filter";

// Where a band's strips go on the frame, and the frame's size.
struct StripPlace {
    uint32_t frameWidth = 0;
    uint32_t frameHeight = 0;
    int64_t left = 0; // the strips' top-left corner on the frame
    int64_t top = 0;
    uint32_t width = 0; // every strip of the band has this size
    uint32_t height = 0;
};

// The time, in milliseconds, at which a list shows what the titles show from `milliseconds`
// on. Without a rate it is `milliseconds` itself. With one it is a quarter of a frame before the
// first frame at or after `milliseconds` (0 for frame 0, rounded to the millisecond), so that a
// player that shows on each frame the last picture starting at or before the frame's time shows
// it from that frame on, both where the video's frame times are rounded to the millisecond
// either way (Matroska, WebM) and where the player rounds the list's times to the nearest frame
// of the video (ffmpeg's overlay over a video whose time base is its frame rate).
uint64_t StripListTime(uint64_t milliseconds, const std::optional<FrameRate>& rate);

// The list of band `band` (from 0): titles.ffconcat, titles-2.ffconcat, ...
std::string StripListNameOf(size_t band);

// The blank strip of band `band`: blank.png, blank-2.png, ...
std::string BlankNameOf(size_t band);

// The name of the `index`th picture (from 1), of any band: 000001.png, ...
std::string StripPictureName(uint64_t index);

// Removes from `folder` what an earlier run wrote there, pictures, blank strips, lists and the
// filter graph (only names this program writes), whose names this run is about to reuse or
// that its lists would not name. Throws HostError naming the file that cannot be removed.
void RemoveOldStrips(const std::string& folder);

class StripList {
public:
    // The list of band `band` whose strips go at `place`, for pictures in `folder`.
    StripList(std::string folder, size_t band, const StripPlace& place);

    // Adds `file` (a name in the folder, or empty for the blank strip) shown for `milliseconds`.
    // Entries of no time are left out; a stretch of the file shown just before lengthens that
    // one (a blank stretch after a blank stretch, or a picture shown on across a change of
    // another band).
    void Add(const std::string& file, uint64_t milliseconds);

    // The list's text: "ffconcat version 1.0", a comment line "# marquill-host strips: frame
    // WxH, at X,Y, WxH", then per entry a "file" line, an "option" line that sets the picture's
    // time base to a millisecond (ffmpeg reads it with -safe 0) and a "duration" line.
    std::string Text() const;

    // Writes Text() to the band's list in the folder. Throws HostError naming the file and the
    // system's reason when it cannot be written whole; the list is then not there.
    void Write() const;

    // The path of the band's list, and of its blank strip.
    std::string Path() const;
    std::string BlankPath() const;

    // The name of the first band's blank strip.
    static const char* BlankName() { return "blank.png"; }

    // The name of the `index`th picture (from 1): 000001.png, ...
    static std::string PictureName(uint64_t index) { return StripPictureName(index); }

private:
    struct Entry {
        std::string file;
        uint64_t milliseconds = 0;
    };

    std::string folder_;
    size_t band_ = 0;
    StripPlace place_;
    std::vector<Entry> entries_;
};

} // namespace marquill_host
