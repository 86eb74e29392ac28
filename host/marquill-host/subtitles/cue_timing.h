// The timing line of a subtitle cue, "START --> END", with the clock times that SubRip
// (HH:MM:SS,mmm) and WebVTT ([HH:]MM:SS.mmm) write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace marquill_host {

// How one format writes a clock time.
struct ClockFormat {
    std::string_view fractionSeparators; // the characters allowed before the milliseconds
    bool hoursRequired;                  // false: "MM:SS.mmm" is allowed too
    const char* pattern;                 // the form, for messages: "HH:MM:SS,mmm"
};

inline constexpr ClockFormat kSubRipClock{",.", true, "HH:MM:SS,mmm"};
inline constexpr ClockFormat kWebVttClock{".", false, "[HH:]MM:SS.mmm"};

// A clock time in milliseconds: hours of one or more digits, then minutes and seconds of exactly
// two digits each (0 to 59), a separator and exactly three digits of milliseconds. Nothing for
// any other text, or a time above UINT32_MAX milliseconds.
std::optional<uint32_t> ParseClockTime(std::string_view text, const ClockFormat& format);

// The span of one cue.
struct CueTiming {
    uint32_t start = 0;
    uint32_t end = 0;
};

// True when `line` holds the "-->" arrow that marks a timing line.
bool IsTimingLine(std::string_view line);

// True when `line` is a timing line that ParseCueTiming reads: inside a cue's text, only such a
// line starts the next cue.
bool IsGoodTimingLine(std::string_view line, const ClockFormat& format);

// Reads "START --> END" with blanks allowed around the arrow; what follows the end time after a
// blank (SubRip's coordinates, WebVTT's cue settings) is ignored. Returns nothing, with the
// reason in `why`, for a missing arrow, a bad time, or an end that is not after the start.
std::optional<CueTiming> ParseCueTiming(std::string_view line, const ClockFormat& format,
                                        std::string& why);

// WebVTT's white space: space, tab, line feed, form feed and carriage return.
bool IsWebVttSpace(char c);

// WebVTT's cue timings as its parser reads them: blanks, a timestamp ([H...H:]MM:SS.mmm, the
// hours any number of digits), blanks, "-->", blanks, a timestamp; the rest of the line, after
// the end time's three digits of milliseconds, is the cue's settings.
struct WebVttTiming {
    uint32_t start = 0;
    uint32_t end = 0;
    std::string_view settings;
};

// The timings of `line`, or nothing with the reason in `why`. An end that is not after the
// start is refused too: such a cue is never shown.
std::optional<WebVttTiming> ParseWebVttTiming(std::string_view line, std::string& why);

} // namespace marquill_host
