#include "output/strip_list.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string_view>

#include "base/errors.h"
#include "output/frame_timing.h"
#include "output/replaced_file.h"

namespace marquill_host {
namespace {

// Products of a time and a rate, which can pass 64 bits.
__extension__ typedef unsigned __int128 Wide;

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// True for `stem` itself and for `stem` + "-N" with N a number.
bool IsBandName(std::string_view name, std::string_view stem, std::string_view extension)
{
    if (!name.starts_with(stem) || !name.ends_with(extension))
        return false;
    name = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    return name.empty() || (name.starts_with('-') && AllDigits(name.substr(1)));
}

// True for the names a strips run writes into its folder.
bool IsStripsFile(std::string_view name)
{
    if (name == kStripFilterName || IsBandName(name, "titles", ".ffconcat") ||
        IsBandName(name, "blank", ".png"))
        return true;
    return name.size() >= 10 && name.ends_with(".png") &&
           AllDigits(name.substr(0, name.size() - 4));
}

struct CloseFolder {
    void operator()(DIR* folder) const { ::closedir(folder); }
};

} // namespace

uint64_t StripListTime(uint64_t milliseconds, const std::optional<FrameRate>& rate)
{
    if (!rate)
        return milliseconds;
    const uint64_t frame = FirstFrameAtOrAfter(milliseconds, *rate);
    if (frame == 0)
        return 0;
    // A quarter of a frame before frame f: (f - 1/4) * 1000 * den / num ms = (4f - 1) * 1000 *
    // den / (4 num), rounded to the nearest millisecond.
    const Wide four = Wide{4} * rate->numerator;
    return static_cast<uint64_t>(((Wide{4} * frame - 1) * 1000 * rate->denominator + four / 2) /
                                 four);
}

std::string StripListNameOf(size_t band)
{
    return band == 0 ? kStripListName : "titles-" + std::to_string(band + 1) + ".ffconcat";
}

std::string BlankNameOf(size_t band)
{
    return band == 0 ? StripList::BlankName() : "blank-" + std::to_string(band + 1) + ".png";
}

std::string StripPictureName(uint64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "%06" PRIu64 ".png", index);
    return name;
}

void RemoveOldStrips(const std::string& folder)
{
    const std::unique_ptr<DIR, CloseFolder> listing(::opendir(folder.c_str()));
    if (!listing)
        ThrowSystemError("reading the folder " + folder);
    std::vector<std::string> old;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (IsStripsFile(entry->d_name))
            old.emplace_back(entry->d_name);
    }
    for (const std::string& name : old) {
        const std::string path = folder + "/" + name;
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            ThrowSystemError("removing the old " + path);
    }
}

StripList::StripList(std::string folder, size_t band, const StripPlace& place)
    : folder_(std::move(folder)), band_(band), place_(place)
{
}

void StripList::Add(const std::string& file, uint64_t milliseconds)
{
    if (milliseconds == 0)
        return;
    if (!entries_.empty() && entries_.back().file == file) {
        entries_.back().milliseconds += milliseconds;
        return;
    }
    entries_.push_back({file, milliseconds});
}

std::string StripList::Text() const
{
    char line[160];
    std::snprintf(line, sizeof line,
                  "ffconcat version 1.0\n# marquill-host strips: frame %" PRIu32 "x%" PRIu32
                  ", at %" PRId64 ",%" PRId64 ", %" PRIu32 "x%" PRIu32 "\n",
                  place_.frameWidth, place_.frameHeight, place_.left, place_.top, place_.width,
                  place_.height);
    std::string text = line;
    const std::string blank = BlankNameOf(band_);
    for (const Entry& entry : entries_) {
        text += "file '" + (entry.file.empty() ? blank : entry.file) + "'\n";
        // Pictures read at 1000 frames a second have a time base of a millisecond: the list's
        // times, which the concat reader puts in the time base of its first file, stay exact.
        text += "option framerate 1000\n";
        std::snprintf(line, sizeof line, "duration %" PRIu64 ".%03" PRIu64 "\n",
                      entry.milliseconds / 1000, entry.milliseconds % 1000);
        text += line;
    }
    return text;
}

void StripList::Write() const
{
    ReplacedFile file(Path());
    const std::string text = Text();
    file.Write(text.data(), text.size());
    file.Commit();
}

std::string StripList::Path() const
{
    return folder_ + "/" + StripListNameOf(band_);
}

std::string StripList::BlankPath() const
{
    return folder_ + "/" + BlankNameOf(band_);
}

} // namespace marquill_host
