/*
 * Reads the timing lines of subtitle cues into milliseconds, in two ways. ParseCueTiming splits
 * the line at its arrow and gives each side to ParseClockTime, which takes a time apart from its
 * end by the rules of a ClockFormat. ParseWebVttTiming instead moves one position through the line
 * from left to right, following WebVTT's own steps, and also gives back what follows the end time.
 * Both refuse a cue that does not end after it starts and put the reason in `why`, which they
 * leave alone on success.
 */
#include "subtitles/cue_timing.h"

#include "base/plain_text.h"

#include <algorithm>
#include <utility>

namespace marquill_host {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kArrow = "-->";

std::string_view Trim(std::string_view text)
{
    return TrimmedOf(text, kBlanks);
}

// Exactly `digits` decimal digits (any number of at least one when `digits` is 0).
std::optional<uint64_t> ReadDigits(std::string_view text, size_t digits)
{
    // At most ten digits are taken, so the value, and the milliseconds that ParseClockTime makes
    // of it as hours, fit in 64 bits.
    if (text.empty() || (digits != 0 && text.size() != digits) || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

} // namespace

std::optional<uint32_t> ParseClockTime(std::string_view text, const ClockFormat& format)
{
    // Seconds and milliseconds: "SS" separator "mmm".
    if (text.size() < 6)
        return std::nullopt;
    // The parts with a fixed width are taken from the end, since the hours may have any number of
    // digits. "01:02:03,456" gives "456", ',' and "03", then "02" and last "01": 3723 seconds and
    // 456, so 3723456.
    const std::string_view fraction = text.substr(text.size() - 3);
    const char separator = text[text.size() - 4];
    const std::string_view seconds = text.substr(text.size() - 6, 2);
    if (format.fractionSeparators.find(separator) == std::string_view::npos)
        return std::nullopt;
    text.remove_suffix(6);
    // What is left: "MM:" or "H...H:MM:".
    if (text.size() < 3 || text.back() != ':')
        return std::nullopt;
    text.remove_suffix(1);
    // The check above left at least two characters here, so the position cannot wrap.
    const std::string_view minutes = text.substr(text.size() - 2);
    text.remove_suffix(2);
    std::optional<uint64_t> hours = 0;
    if (!text.empty()) {
        if (text.back() != ':')
            return std::nullopt;
        text.remove_suffix(1);
        // Hours that are present must hold a digit, so ":02:03,456" is refused.
        hours = ReadDigits(text, 0);
    } else if (format.hoursRequired) {
        return std::nullopt;
    }
    const auto mm = ReadDigits(minutes, 2);
    const auto ss = ReadDigits(seconds, 2);
    const auto ms = ReadDigits(fraction, 3);
    if (!hours || !mm || !ss || !ms || *mm > 59 || *ss > 59)
        return std::nullopt;
    const uint64_t total = ((*hours * 60 + *mm) * 60 + *ss) * 1000 + *ms;
    // The longest time that 32 bits of milliseconds hold is 1193:02:47.295.
    if (total > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(total);
}

bool IsTimingLine(std::string_view line)
{
    // The arrow alone decides, so a line with bad times is still a timing line; IsGoodTimingLine
    // also asks that the times read and are in order.
    return line.find(kArrow) != std::string_view::npos;
}

bool IsGoodTimingLine(std::string_view line, const ClockFormat& format)
{
    // Only whether the line reads matters here, so the reason is dropped.
    std::string why;
    return IsTimingLine(line) && ParseCueTiming(line, format, why).has_value();
}

std::optional<CueTiming> ParseCueTiming(std::string_view line, const ClockFormat& format,
                                        std::string& why)
{
    const size_t arrow = line.find(kArrow);
    if (arrow == std::string_view::npos) {
        why = std::string("expected START --> END with times as ") + format.pattern;
        return std::nullopt;
    }
    const std::string_view startText = Trim(line.substr(0, arrow));
    std::string_view endText = Trim(line.substr(arrow + kArrow.size()));
    // What follows the end time after a blank is ignored. The start is not cut this way, so an
    // extra word before the arrow makes it a bad time.
    endText = endText.substr(0, endText.find_first_of(kBlanks));
    const auto badTime = [&](const char* which, std::string_view text) {
        why = std::string("bad ") + which + " time '" + std::string(text) + "' (expected " +
              format.pattern + ")";
        // The hint is given only when the format refuses the comma that the text has.
        if (format.fractionSeparators.find(',') == std::string_view::npos &&
            text.find(',') != std::string_view::npos)
            why += "; this format takes a dot before the milliseconds";
        return std::nullopt;
    };
    const auto start = ParseClockTime(startText, format);
    if (!start)
        return badTime("start", startText);
    const auto end = ParseClockTime(endText, format);
    if (!end)
        return badTime("end", endText);
    if (*end <= *start) {
        why = *end < *start ? "the cue ends before it starts" : "the cue ends as it starts";
        return std::nullopt;
    }
    return CueTiming{*start, *end};
}

bool IsWebVttSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

namespace {

void SkipWebVttSpace(std::string_view text, size_t& at)
{
    while (at < text.size() && IsWebVttSpace(text[at]))
        ++at;
}

// The digits at `at`, moving past them; their value (capped) and how many there were.
std::pair<uint64_t, size_t> CollectDigits(std::string_view text, size_t& at)
{
    uint64_t value = 0;
    const size_t first = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[at] - '0'),
                                   UINT64_MAX / 100);
    // Leading zeros count as digits, so "007" gives 7 and 3; the callers test the width by this
    // count.
    return {value, at - first};
}

// WebVTT's "collect a WebVTT timestamp": the units are hours when the first number is not
// two digits or passes 59, or when a third number follows.
std::optional<uint32_t> CollectWebVttTimestamp(std::string_view text, size_t& at)
{
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    auto [first, firstDigits] = CollectDigits(text, at);
    // "1:02:03.004" has one digit first, so it must go on to a third number and gives 3723004.
    // "60:00.000" is refused because 60 can only be hours and no third number follows.
    bool hours = firstDigits != 2 || first > 59;
    if (at >= text.size() || text[at] != ':')
        return std::nullopt;
    ++at;
    auto [second, secondDigits] = CollectDigits(text, at);
    if (secondDigits != 2)
        return std::nullopt;
    uint64_t h = 0, m = first, s = second;
    // With two numbers they stay minutes and seconds, as set above; a second ':' moves each up one
    // unit.
    if (hours || (at < text.size() && text[at] == ':')) {
        if (at >= text.size() || text[at] != ':')
            return std::nullopt;
        ++at;
        auto [third, thirdDigits] = CollectDigits(text, at);
        if (thirdDigits != 2)
            return std::nullopt;
        h = first;
        m = second;
        s = third;
    }
    if (at >= text.size() || text[at] != '.')
        return std::nullopt;
    ++at;
    auto [fraction, fractionDigits] = CollectDigits(text, at);
    if (fractionDigits != 3 || m > 59 || s > 59)
        return std::nullopt;
    const uint64_t total = ((h * 60 + m) * 60 + s) * 1000 + fraction;
    if (total > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(total);
}

} // namespace

std::optional<WebVttTiming> ParseWebVttTiming(std::string_view line, std::string& why)
{
    size_t at = 0;
    SkipWebVttSpace(line, at);
    // Kept for the message, because the collecting moves `at` even when it fails partway.
    const size_t startAt = at;
    const auto start = CollectWebVttTimestamp(line, at);
    const auto badTime = [&](const char* which, size_t from) {
        std::string_view text = line.substr(from);
        text = text.substr(0, std::min(text.size(), text.find_first_of(" \t\f")));
        why = std::string("bad ") + which + " time '" + std::string(text) + "' (expected " +
              kWebVttClock.pattern + ")";
        if (text.find(',') != std::string_view::npos)
            why += "; this format takes a dot before the milliseconds";
        return std::nullopt;
    };
    if (!start)
        return badTime("start", startAt);
    SkipWebVttSpace(line, at);
    // Blanks around the arrow are optional, so "00:01.000-->00:02.000" reads too. `at` never
    // passes the line's end, so substr cannot throw, and a line that is too short just compares
    // unequal.
    if (line.substr(at, kArrow.size()) != kArrow) {
        why = std::string("expected START --> END with times as ") + kWebVttClock.pattern;
        return std::nullopt;
    }
    at += kArrow.size();
    SkipWebVttSpace(line, at);
    const size_t endAt = at;
    const auto end = CollectWebVttTimestamp(line, at);
    if (!end)
        return badTime("end", endAt);
    if (*end <= *start) {
        why = *end < *start ? "the cue ends before it starts" : "the cue ends as it starts";
        return std::nullopt;
    }
    // The rest starts right after the last digit, leading blanks included: "00:02.000 align:start"
    // leaves " align:start", which is not checked here.
    return WebVttTiming{*start, *end, line.substr(at)};
}

} // namespace marquill_host
