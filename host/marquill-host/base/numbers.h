// Reading the numbers of the command line and of cue files. Each reader takes the whole text:
// blanks, signs, trailing characters and values out of range make it return nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/frame_rate.h"

namespace marquill_host {

// A decimal integer of 0 ... `max`, digits only.
std::optional<uint32_t> ParseUnsigned(std::string_view text, uint32_t max = UINT32_MAX);

// A canvas size "WxH" (or "WXH"), each side 1 ... `maxSide`.
struct CanvasSize {
    uint32_t width;
    uint32_t height;
};
std::optional<CanvasSize> ParseCanvasSize(std::string_view text, uint32_t maxSide);

// A number from 0 to `max` such as "3" or "2.5", digits and one dot only.
std::optional<double> ParseDecimal(std::string_view text, double max);

// A positive number of seconds such as "2" or "1.5", returned in whole milliseconds (rounded to
// the nearest); nothing when it rounds to 0 or exceeds UINT32_MAX milliseconds.
std::optional<uint32_t> ParseSecondsAsMilliseconds(std::string_view text);

// A duration: seconds as ParseSecondsAsMilliseconds reads them, or a clock time M:SS or H:MM:SS,
// each with up to three decimals (1:30, 01:30.5, 1:00:00.250): the first field of any length,
// those after it of two digits below 60.
std::optional<uint32_t> ParseDuration(std::string_view text);

// A frame rate of more than 0 and at most `max` frames a second: "25", "30000/1001", "25/1",
// or a decimal such as "12.5"; a decimal within rounding of an NTSC rate (29.97, 23.976,
// 59.94: n * 1000 / 1001) is that rate exactly. Reduced to lowest terms.
std::optional<FrameRate> ParseFrameRate(std::string_view text, uint32_t max);

} // namespace marquill_host
