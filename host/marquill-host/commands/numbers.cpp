/*
 * Turns command-line text into numbers, giving no value unless the whole text is a number within
 * its limits. Parsing rests on std::from_chars, which ignores the locale, so the decimal separator
 * is always a dot.
 */
#include "commands/numbers.h"

#include <charconv>
#include <cmath>

namespace marquill_host {

std::optional<uint32_t> ParseUnsigned(std::string_view text, uint32_t max)
{
    uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The stop check refuses trailing text such as "12px"; the error check covers numbers too
    // large for 32 bits.
    if (text.empty() || error != std::errc() || stop != end || value > max)
        return std::nullopt;
    return value;
}

std::optional<CanvasSize> ParseCanvasSize(std::string_view text, uint32_t maxSide)
{
    // Splits at the first cross: "1x2x3" leaves "2x3" for the height, which ParseUnsigned refuses.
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
    // Keeps signs, exponents, "inf" and "nan" from from_chars. "1.2.3" passes here but is refused
    // below, where parsing stops at the second dot.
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
    // Checked after rounding and before the cast, which is undefined for a value out of range:
    // "1.5" gives 1500, while "0.0004" rounds to 0 and is refused.
    if (!(milliseconds >= 1.0 && milliseconds <= static_cast<double>(UINT32_MAX)))
        return std::nullopt;
    return static_cast<uint32_t>(milliseconds);
}

} // namespace marquill_host
