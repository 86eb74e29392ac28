// Counting combining marks in a row, as the renderer's cluster limit counts them.

#include "mark_runs.h"

#include <gtest/gtest.h>

#include <string>

using TavrinBased::LongestMarkRun;

namespace {

// Checks LongestMarkRun, which returns the length of the longest unbroken row of combining marks
// in a UTF-8 text. The texts are built by repeating a few marks written as raw bytes, so each
// expected length follows from the repeat counts. Lengths count marks, not bytes.
std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const std::string kAcute = "\xCC\x81";         // U+0301, a nonspacing mark
const std::string kEnclosing = "\xE2\x83\x9D"; // U+20DD, an enclosing mark
const std::string kVowelSign = "\xE0\xA4\xBE"; // U+093E, a spacing mark
const std::string kZwnj = "\xE2\x80\x8C";
const std::string kZwj = "\xE2\x80\x8D";

} // namespace

TEST(LongestMarkRun, CountsMarksOfEveryKindAcrossJoiners)
{
    const struct {
        const char* what;
        std::string text;
        // Twenty pairs of an enclosing and a spacing mark give 40. In the joiner row 31 marks and
        // 2 more make 33, as the joiners neither count nor break the run.
        size_t run;
    } cases[] = {
        {"no text", "", 0},
        {"no marks", "plain text", 0},
        {"thirty on one letter", "a" + Repeat(kAcute, 30), 30},
        {"the longest of two runs", "a" + Repeat(kAcute, 3) + "b" + Repeat(kAcute, 7), 7},
        {"enclosing and spacing marks", "a" + Repeat(kEnclosing + kVowelSign, 20), 40},
        {"joiners between marks", "a" + Repeat(kAcute + kZwnj, 31) + Repeat(kZwj + kAcute, 2), 33},
        {"a blank ends a run", "a" + Repeat(kAcute, 20) + " " + Repeat(kAcute, 20), 20},
        {"a byte that is not UTF-8 ends a run",
         "a" + Repeat(kAcute, 20) + "\xFF" + Repeat(kAcute, 5), 20},
        {"a mark cut short", "a" + Repeat(kAcute, 4) + "\xCC", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LongestMarkRun(c.text), c.run);
    }
}
