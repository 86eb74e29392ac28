/*
 * Parses ffconcat text into a timeline of pictures and looks up the one shown at a given time.
 * ReadTitleList walks the text line by line, adding up durations so that each entry starts where
 * the one before it ends, and EntryAt's binary search depends on that order. ReadBandPlace scans
 * the same text separately for the placement comment, which ReadTitleList skips. BandListsOf only
 * builds paths and asks the caller's `exists` about them. Nothing is kept between calls, and text
 * that does not parse gives an empty optional.
 */
#include "title_list.h"

#include <algorithm>

namespace marquill_gst {
namespace {

// The carriage return is here so that lists with CRLF line ends read the same.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trim(std::string_view text)
{
    const size_t begin = text.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

// "S" or "S.m", "S.mm", "S.mmm" seconds, as whole milliseconds.
std::optional<uint64_t> ReadMilliseconds(std::string_view text)
{
    const size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
    // Twelve digits at most keep the value times 1000 far below the uint64_t limit. A bare
    // trailing dot passes, so "3." is 3000.
    if (whole.empty() || whole.size() > 12 || fraction.size() > 3)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    uint64_t thousandths = 0;
    // Missing decimals count as zeros: "2.5" reads 5, 0, 0, which makes 500 and a result of 2500.
    for (size_t i = 0; i < 3; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9')
            return std::nullopt;
        thousandths = thousandths * 10 + static_cast<uint64_t>(c - '0');
    }
    return value * 1000 + thousandths;
}

// The file name of a "file" line: quoted in single quotes or written as it is.
std::optional<std::string> ReadFileName(std::string_view text)
{
    if (text.starts_with('\'')) {
        // The size test stops a lone quote from serving as both the opening and the closing one.
        if (text.size() < 2 || !text.ends_with('\''))
            return std::nullopt;
        text = text.substr(1, text.size() - 2);
    }
    // A quote left inside is refused, as no escapes are decoded here.
    if (text.empty() || text.find('\'') != std::string_view::npos)
        return std::nullopt;
    return std::string(text);
}

// True for the blank strips' names: blank.png, blank-2.png, ...
bool IsBlankName(std::string_view name)
{
    if (name == "blank.png")
        return true;
    if (!name.starts_with("blank-") || !name.ends_with(".png"))
        return false;
    // The prefix and suffix cannot overlap, so the name has at least 10 characters and the
    // subtraction cannot wrap. "blank-12.png" leaves "12"; "blank-.png" leaves nothing and is no
    // blank.
    const std::string_view number = name.substr(6, name.size() - 10);
    return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Reads a whole number at the start of `text`, then `separator`; moves past both.
std::optional<int64_t> ReadNumber(std::string_view& text, std::string_view separator)
{
    int64_t value = 0;
    size_t digits = 0;
    // Stops after 12 digits, so the value cannot overflow; a 13th digit then fails the separator
    // test, or stays behind in `text` when the separator is empty. No sign is accepted.
    while (digits < text.size() && digits < 12 && text[digits] >= '0' && text[digits] <= '9')
        value = value * 10 + (text[digits++] - '0');
    if (digits == 0 || !text.substr(digits).starts_with(separator))
        return std::nullopt;
    text.remove_prefix(digits + separator.size());
    return value;
}

} // namespace

std::optional<BandPlace> ReadBandPlace(std::string_view text)
{
    constexpr std::string_view kStart = "# marquill-host strips: frame ";
    const size_t at = text.find(kStart);
    if (at == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(at + kStart.size());
    text = Trim(text.substr(0, text.find('\n')));
    BandPlace place;
    // Each field is paired with the text that must follow it, in reading order: "1920x1080, at
    // 0,900, 1920x180" gives frame 1920 by 1080, left 0, top 900, width 1920, height 180.
    const std::pair<int64_t*, std::string_view> fields[] = {
        {&place.frameWidth, "x"}, {&place.frameHeight, ", at "}, {&place.left, ","},
        {&place.top, ", "},       {&place.width, "x"},           {&place.height, ""}};
    for (const auto& [field, separator] : fields) {
        const auto value = ReadNumber(text, separator);
        if (!value)
            return std::nullopt;
        *field = *value;
    }
    // Anything left after the height makes the whole comment unreadable, as does an empty strip
    // area.
    if (!text.empty() || place.width == 0 || place.height == 0)
        return std::nullopt;
    return place;
}

std::vector<std::string> BandListsOf(const std::string& location,
                                     const std::function<bool(const std::string&)>& exists)
{
    std::vector<std::string> lists = {location};
    constexpr std::string_view kFirst = "titles.ffconcat";
    const size_t slash = location.find_last_of('/');
    const std::string_view name =
        std::string_view(location).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name != kFirst)
        return lists;
    // Keeps the trailing slash, and is empty for a bare file name, so the names below can be
    // appended directly.
    const std::string folder = location.substr(0, location.size() - kFirst.size());
    // The first gap ends the search: without titles-3.ffconcat, titles-4.ffconcat is not looked
    // for. The first list itself is returned without asking `exists`.
    for (int band = 2;; ++band) {
        std::string next = folder + "titles-" + std::to_string(band) + ".ffconcat";
        if (!exists(next))
            return lists;
        lists.push_back(std::move(next));
    }
}

std::optional<std::vector<TitleEntry>> ReadTitleList(std::string_view text,
                                                     const std::string& folder, std::string& why)
{
    std::vector<TitleEntry> entries;
    bool awaitingDuration = false;
    uint64_t time = 0;
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trim(text.substr(0, end));
        // The last line may lack a newline; the minimum keeps the removal within the text.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Counted before anything is skipped, so the number in `why` matches the line in the file,
        // starting at 1.
        ++number;
        const auto fail = [&](const std::string& reason) {
            why = "line " + std::to_string(number) + ": " + reason;
            return std::nullopt;
        };
        const size_t space = line.find_first_of(kBlanks);
        const std::string_view word = line.substr(0, space);
        const std::string_view rest =
            Trim(space == std::string_view::npos ? "" : line.substr(space));
        if (line.empty() || line.starts_with('#') || word == "option")
            continue;
        if (word == "ffconcat") {
            if (rest != "version 1.0")
                return fail("not an ffconcat version 1.0 list");
            continue;
        }
        if (word == "file") {
            if (awaitingDuration)
                return fail("the file before has no duration");
            const auto name = ReadFileName(rest);
            if (!name)
                return fail("a file line without a file name");
            TitleEntry entry;
            entry.file = name->starts_with('/') ? *name : folder + "/" + *name;
            // Judged on the name as the list writes it, so one with a folder in front is not a
            // blank.
            entry.blank = IsBlankName(*name);
            entry.start = time;
            entries.push_back(std::move(entry));
            awaitingDuration = true;
            continue;
        }
        if (word == "duration") {
            const auto milliseconds = ReadMilliseconds(rest);
            // Requiring a pending file also guarantees that entries.back() exists, and refuses a
            // second duration for the same file.
            if (!awaitingDuration || !milliseconds)
                return fail("a duration that is not seconds after a file line");
            // Durations of 2 and 1.5 seconds give entries 0 to 2000 and 2000 to 3500.
            time += *milliseconds;
            entries.back().end = time;
            awaitingDuration = false;
            continue;
        }
        return fail("unknown line '" + std::string(line) + "'");
    }
    if (awaitingDuration) {
        why = "the last file has no duration";
        return std::nullopt;
    }
    return entries;
}

std::optional<size_t> EntryAt(const std::vector<TitleEntry>& entries, uint64_t milliseconds)
{
    // Finds the first entry starting after the time, so the one before it is the candidate. With
    // entries 0 to 2000 and 2000 to 3500, time 2000 picks the second. Among entries with equal
    // starts the last wins, which passes over one of zero length.
    const auto after =
        std::upper_bound(entries.begin(), entries.end(), milliseconds,
                         [](uint64_t time, const TitleEntry& entry) { return time < entry.start; });
    if (after == entries.begin())
        return std::nullopt;
    const size_t index = static_cast<size_t>(after - entries.begin()) - 1;
    // The end is exclusive: 3500 in that example shows nothing.
    if (milliseconds >= entries[index].end)
        return std::nullopt;
    return index;
}

} // namespace marquill_gst
