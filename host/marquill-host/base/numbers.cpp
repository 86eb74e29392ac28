/*
 * Turns text into checked numbers, giving nothing instead of a partial or clamped result. Canvas
 * sizes, clock times and frame rates are split at their separators and their integer fields handed
 * to ParseUnsigned, whose strictness rejects stray signs, blanks and extra separators. Durations
 * and rates are then assembled in 64 bits and narrowed to 32 only after a range check.
 */
#include "base/numbers.h"

#include <charconv>
#include <cmath>
#include <numeric>

namespace marquill_host {

std::optional<uint32_t> ParseUnsigned(std::string_view text, uint32_t max)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Text beyond 32 bits is reported through error, and "12a" leaves stop short of end; max is
    // compared only once the whole text has been read.
    if (text.empty() || error != std::errc() || stop != end || value > max)
        return std::nullopt;
    return value;
}

std::optional<CanvasSize> ParseCanvasSize(std::string_view text, uint32_t maxSide)
{
    // The split is at the first cross, so "1920x1080x2" leaves "1080x2" as the height, which
    // ParseUnsigned rejects.
    const size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return std::nullopt;
    const auto width = ParseUnsigned(text.substr(0, cross), maxSide);
    const auto height = ParseUnsigned(text.substr(cross + 1), maxSide);
    if (!width || !height || *width == 0 || *height == 0)
        return std::nullopt;
    return CanvasSize{*width, *height};
}

std::optional<double> ParseDecimal(std::string_view text, double max)
{
    // The character check keeps out forms from_chars would accept, such as "-1", "1e3" and "inf".
    // A second dot passes it but stops the conversion early, so "1.2.3" fails below.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos)
        return std::nullopt;
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !(value <= max))
        return std::nullopt;
    return value;
}

std::optional<uint32_t> ParseSecondsAsMilliseconds(std::string_view text)
{
    // from_chars accepts no leading blanks or '+', but it does take "-1", "inf" and "nan".
    if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
        return std::nullopt;
    double seconds = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    const double milliseconds = std::round(seconds * 1000.0);
    // The range must be checked before the cast, since converting an out-of-range double to an
    // integer is undefined. "0.0004" rounds to 0 and is refused here.
    if (!(milliseconds >= 1.0 && milliseconds <= static_cast<double>(UINT32_MAX)))
        return std::nullopt;
    return static_cast<uint32_t>(milliseconds);
}

std::optional<uint32_t> ParseDuration(std::string_view text)
{
    if (text.find(':') == std::string_view::npos)
        return ParseSecondsAsMilliseconds(text);
    // [HH:]MM:SS[.mmm]
    std::string_view fraction;
    if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
        fraction = text.substr(dot + 1);
        text = text.substr(0, dot);
        // Requiring digits here also means that no colon can follow the dot, so the remaining text
        // still holds the one found above.
        if (fraction.empty() || fraction.size() > 3 ||
            fraction.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
    }
    const size_t last = text.rfind(':');
    // With the colon at position 0, last - 1 would wrap around and the search would find that same
    // colon again. ":30" instead gets an empty minutes field, which fails to parse.
    const size_t before = last == 0 ? std::string_view::npos : text.rfind(':', last - 1);
    const std::string_view seconds = text.substr(last + 1);
    const std::string_view minutes = before == std::string_view::npos
                                         ? text.substr(0, last)
                                         : text.substr(before + 1, last - before - 1);
    // A third colon stays in the hours field, as in "1:2:03:04", and makes it unreadable.
    const std::string_view hours = before == std::string_view::npos ? "0" : text.substr(0, before);
    // The first field is as long as it needs (1:30, 90:00, 1:00:00); a field after another has
    // two digits below 60. 1193 hours and 71582 minutes are the last below 2^32 milliseconds.
    const auto h = ParseUnsigned(hours, 1193);
    const auto m = before == std::string_view::npos
                       ? ParseUnsigned(minutes, 71582)
                       : (minutes.size() == 2 ? ParseUnsigned(minutes, 59) : std::nullopt);
    const auto sec = seconds.size() == 2 ? ParseUnsigned(seconds, 59) : std::nullopt;
    if (!h || !m || !sec)
        return std::nullopt;
    // The field limits alone do not keep the total within 32 bits: 1193:59:59 is 4298399000 ms, so
    // the sum is 64-bit and checked at the end.
    uint64_t milliseconds = (uint64_t{*h} * 3600 + uint64_t{*m} * 60 + *sec) * 1000;
    uint64_t scale = 100;
    // The first decimal counts 100 ms, the next 10, the last 1: 1:30.25 is 90000 + 200 + 50 =
    // 90250.
    for (const char digit : fraction) {
        milliseconds += static_cast<uint64_t>(digit - '0') * scale;
        scale /= 10;
    }
    if (milliseconds == 0 || milliseconds > UINT32_MAX)
        return std::nullopt;
    return static_cast<uint32_t>(milliseconds);
}

std::optional<FrameRate> ParseFrameRate(std::string_view text, uint32_t max)
{
    uint64_t numerator = 0, denominator = 1;
    if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
        // Limiting both parts to 10^9 keeps the later product of max and denominator within 64
        // bits.
        const auto num = ParseUnsigned(text.substr(0, slash), 1000000000);
        const auto den = ParseUnsigned(text.substr(slash + 1), 1000000000);
        if (!num || !den || *den == 0)
            return std::nullopt;
        numerator = *num;
        denominator = *den;
    } else {
        const size_t dot = text.find('.');
        const std::string_view whole = text.substr(0, dot);
        const std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
        const auto units = ParseUnsigned(whole, max);
        // At most six decimals are taken, so the denominator stays at or below 10^6. No dot counts
        // as a zero fraction, but "25." is refused.
        const auto parts = fraction.empty()       ? std::optional<uint32_t>(0)
                           : fraction.size() <= 6 ? ParseUnsigned(fraction)
                                                  : std::nullopt;
        if (!units || !parts || (dot != std::string_view::npos && fraction.empty()))
            return std::nullopt;
        for (size_t i = 0; i < fraction.size(); ++i)
            denominator *= 10;
        numerator = uint64_t{*units} * denominator + *parts;
        // 29.97 means 30000/1001, as every tool that writes it means.
        const double rate = double(numerator) / double(denominator);
        // For 29.97 the nearest whole rate is 30, and 30000/1001 differs by about 0.00003, so it
        // is taken. 23.98 is about 0.004 from 24000/1001 and stays 1199/50. Whole rates and single
        // decimals such as 12.5 are left alone.
        const double ntsc = std::round(rate * 1.001);
        if (fraction.size() >= 2 && numerator % denominator != 0 &&
            std::abs(rate - ntsc * 1000 / 1001) < 0.0015) {
            numerator = static_cast<uint64_t>(ntsc) * 1000;
            denominator = 1001;
        }
    }
    // Multiplying instead of dividing keeps the comparison exact. It also catches a fraction above
    // the limit: 60.5 with max 60 is 605 against 600.
    if (numerator == 0 || numerator > uint64_t{max} * denominator)
        return std::nullopt;
    // FrameRate compares its two members directly, so reducing makes "50/2" and "25" equal.
    const uint64_t common = std::gcd(numerator, denominator);
    numerator /= common;
    denominator /= common;
    // Decimals can still be too large after reducing: 4295.000001 needs the numerator 4295000001,
    // just above 32 bits.
    if (numerator > UINT32_MAX || denominator > UINT32_MAX)
        return std::nullopt;
    return FrameRate(static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator));
}

} // namespace marquill_host
