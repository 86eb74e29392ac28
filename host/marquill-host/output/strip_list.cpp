#include "output/strip_list.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "base/errors.h"
#include "output/replaced_file.h"

namespace marquill_host {

StripList::StripList(std::string folder) : folder_(std::move(folder)) {}

void StripList::Add(const std::string& file, uint64_t milliseconds)
{
    if (milliseconds == 0)
        return;
    if (file.empty() && !entries_.empty() && entries_.back().file.empty()) {
        entries_.back().milliseconds += milliseconds;
        return;
    }
    entries_.push_back({file, milliseconds});
}

std::string StripList::Text() const
{
    std::string text = "ffconcat version 1.0\n";
    char duration[48];
    for (const Entry& entry : entries_) {
        text += "file '" + (entry.file.empty() ? std::string(BlankName()) : entry.file) + "'\n";
        // Pictures read at 1000 frames a second have a time base of a millisecond: the list's
        // times, which the concat reader puts in the time base of its first file, stay exact.
        text += "option framerate 1000\n";
        std::snprintf(duration, sizeof duration, "duration %" PRIu64 ".%03" PRIu64 "\n",
                      entry.milliseconds / 1000, entry.milliseconds % 1000);
        text += duration;
    }
    return text;
}

void StripList::Write() const
{
    ReplacedFile file(folder_ + "/" + kStripListName);
    const std::string text = Text();
    file.Write(text.data(), text.size());
    file.Commit();
}

void StripList::RemoveOld() const
{
    const std::string path = folder_ + "/" + kStripListName;
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        ThrowSystemError("removing the old list " + path);
}

std::string StripList::PictureName(uint64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "%06" PRIu64 ".png", index);
    return name;
}

} // namespace marquill_host
