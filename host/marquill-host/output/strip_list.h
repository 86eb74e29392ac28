// The list ffmpeg's concat reader plays: one entry per stretch of time in which the titles do not
// change, each naming the PNG strip shown and for how long. Stretches with no title name one
// blank strip, written once. The list of an earlier run goes before any picture is written, and
// the new one is written to a temporary file and renamed into place at the end, so a failed or
// interrupted run leaves no half list and no list that names another run's pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace marquill_host {

// The name of the list in its folder.
inline constexpr const char* kStripListName = "titles.ffconcat";

class StripList {
public:
    // A list for pictures in `folder`.
    explicit StripList(std::string folder);

    // Adds `file` (a name in the folder, or empty for the blank strip) shown for `milliseconds`.
    // Entries of no time are left out; a blank stretch after a blank stretch lengthens it.
    void Add(const std::string& file, uint64_t milliseconds);

    // The list's text: "ffconcat version 1.0", then per entry a "file" line, an "option" line
    // that sets the picture's time base to a millisecond (ffmpeg reads it with -safe 0) and a
    // "duration" line.
    std::string Text() const;

    // Writes Text() to folder/titles.ffconcat. Throws HostError naming the file and the system's
    // reason when it cannot be written whole; the list is then not there.
    void Write() const;

    // Removes a list that an earlier run left in the folder, whose pictures this run is about
    // to write over. Throws HostError when it is there and cannot be removed.
    void RemoveOld() const;

    // The name of the blank strip.
    static const char* BlankName() { return "blank.png"; }

    // The name of the `index`th picture (from 1): 000001.png, ...
    static std::string PictureName(uint64_t index);

private:
    struct Entry {
        std::string file;
        uint64_t milliseconds = 0;
    };

    std::string folder_;
    std::vector<Entry> entries_;
};

} // namespace marquill_host
