// The number readers of the command line: whole text only, no blanks, signs or trailing words.

#include "base/numbers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace marquill_host;

TEST(ParseUnsigned, TakesDigitsUpToTheLimit)
{
    // The limit itself is accepted. 4294967296 is one more than 32 bits hold and must be refused,
    // not wrapped round to 0. Leading zeros do not mean octal, so "007" is 7, and "0x10" is
    // refused because of its x.
    const struct {
        const char* text;
        uint32_t max;
        // Empty means the text is refused, which keeps a refusal distinct from a valid 0.
        std::optional<uint32_t> expected;
    } cases[] = {
        {"0", UINT32_MAX, 0u},
        {"42", UINT32_MAX, 42u},
        {"4294967295", UINT32_MAX, UINT32_MAX},
        {"4294967296", UINT32_MAX, std::nullopt},
        {"1000", 1000, 1000u},
        {"1001", 1000, std::nullopt},
        {"007", UINT32_MAX, 7u},
        {"", UINT32_MAX, std::nullopt},
        {" 1", UINT32_MAX, std::nullopt},
        {"1 ", UINT32_MAX, std::nullopt},
        {"+1", UINT32_MAX, std::nullopt},
        {"-1", UINT32_MAX, std::nullopt},
        {"12ms", UINT32_MAX, std::nullopt},
        {"0x10", UINT32_MAX, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ParseUnsigned(test.text, test.max), test.expected);
    }
}

TEST(ParseCanvasSize, TakesWidthCrossHeightWithinTheLimit)
{
    // The limit of 16384 holds for each side and is inclusive, while a side of 0 is refused.
    // "0x10" is therefore a width of 0 and a height of 10, not a hexadecimal number. The zeros in
    // the refused rows are fillers that are not compared.
    const struct {
        const char* text;
        bool valid;
        uint32_t width, height;
    } cases[] = {
        {"1920x1080", true, 1920, 1080},
        {"64X32", true, 64, 32},
        {"1x1", true, 1, 1},
        {"16384x16384", true, 16384, 16384},
        {"16385x10", false, 0, 0},
        {"0x10", false, 0, 0},
        {"10x0", false, 0, 0},
        {"10x", false, 0, 0},
        {"x10", false, 0, 0},
        {"10*10", false, 0, 0},
        {"10x10x10", false, 0, 0},
        {" 10x10", false, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const auto size = ParseCanvasSize(test.text, 16384);
        // A mismatch ends the test here, so the sides are compared only for a size that was
        // expected and read.
        ASSERT_EQ(size.has_value(), test.valid);
        if (size) {
            EXPECT_EQ(size->width, test.width);
            EXPECT_EQ(size->height, test.height);
        }
    }
}

TEST(ParseSecondsAsMilliseconds, RoundsPositiveSecondsToMilliseconds)
{
    // Halves round up, so 0.0005 s becomes 1 ms. The largest duration is UINT32_MAX milliseconds,
    // and one millisecond more is refused. An exponent is accepted, but the words "inf" and "nan"
    // are not.
    const struct {
        const char* text;
        std::optional<uint32_t> expected;
    } cases[] = {
        {"2", 2000u},
        {"1.5", 1500u},
        {".25", 250u},
        {"0.0004", std::nullopt}, // rounds to 0 ms
        {"0.0005", 1u},
        {"4294967.295", UINT32_MAX},
        {"4294967.296", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1s", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"1e3", 1000000u},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ParseSecondsAsMilliseconds(test.text), test.expected);
    }
}

TEST(ParseFrameRate, ReadsFractionsDecimalsAndTheNtscRates)
{
    // The usual short forms stand for the exact NTSC rates: "29.97" gives 30000/1001, not
    // 2997/100. Other decimals become plain fractions, as 12.5 does with 25/2, and "60/2" equals
    // 30/1. A decimal point needs digits on both sides, unlike in ParseSecondsAsMilliseconds,
    // which takes ".25".
    const struct {
        const char* text;
        std::optional<FrameRate> rate;
    } cases[] = {
        {"25", FrameRate(25, 1)},
        {"25/1", FrameRate(25, 1)},
        {"30000/1001", FrameRate(30000, 1001)},
        {"24000/1001", FrameRate(24000, 1001)},
        {"60/2", FrameRate(30, 1)},
        {"29.97", FrameRate(30000, 1001)},
        {"23.976", FrameRate(24000, 1001)},
        {"59.94", FrameRate(60000, 1001)},
        {"12.5", FrameRate(25, 2)},
        {"25.0", FrameRate(25, 1)},
        {"1000", FrameRate(1000, 1)},
        {"1001", std::nullopt},
        {"0", std::nullopt},
        {"0/1", std::nullopt},
        {"25/0", std::nullopt},
        {"-25", std::nullopt},
        {"25.", std::nullopt},
        {".5", std::nullopt},
        {"ten", std::nullopt},
        {"30000/1001/2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ParseFrameRate(test.text, 1000), test.rate);
    }
}

TEST(ParseDuration, ReadsSecondsAndClockTimes)
{
    // Text without a colon counts as seconds. In clock times the seconds need two digits and stay
    // below 60, and so do the minutes once hours come before them: "90:00" is valid but "00:60:00"
    // is not. "1:02:03.5" is 3600000 + 120000 + 3500 = 3723500 ms. A fraction has one to three
    // digits.
    const struct {
        const char* text;
        // Empty for a refused text, and a duration of zero is refused as well. Both clock forms
        // end at UINT32_MAX: 71582 minutes are 4294920 s, and 47.295 s more make 4294967295 ms.
        std::optional<uint32_t> milliseconds;
    } cases[] = {
        {"2.5", 2500},
        {"01:00:00", 3600000},
        {"1:02:03.5", 3723500},
        {"00:01.25", 1250},
        {"02:03", 123000},
        {"00:00:00.001", 1},
        {"00:00:00", std::nullopt},
        {"00:60:00", std::nullopt},
        {"00:00:60", std::nullopt},
        {"1:2:3", std::nullopt},
        {"00:00:01.2345", std::nullopt},
        {"::", std::nullopt},
        {"00:00:01.", std::nullopt},
        {"x:00:01", std::nullopt},
        // Minutes and seconds, the minutes of any length.
        {"1:00", 60000},
        {"1:30", 90000},
        {"1:00.0", 60000},
        {"90:00", 5400000},
        {"71582:47.295", 4294967295u},
        {"71582:47.296", std::nullopt},
        {"1193:02:47.295", 4294967295u},
        {"1193:02:47.296", std::nullopt},
        {"1:5", std::nullopt},
        {"1:60", std::nullopt},
        {":30", std::nullopt},
        {"0:00", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ParseDuration(test.text), test.milliseconds);
    }
}

} // namespace
