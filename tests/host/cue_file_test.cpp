// Cue files: one cue a line, "START END MARKUP" in milliseconds; a bad line is refused with its
// number.

#include "base/errors.h"
#include "subtitles/cue_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace marquill_host;

TEST(ParseCues, ReadsCuesAndSkipsBlankAndCommentLines)
{
    const std::string input("# title file\r\n"
                            "\n"
                            "0 1500 <font>One</font>\r\n"
                            "   \t\n"
                            "  1500\t3000   <font size=\"20\">Two words</font>  \n"
                            "  # indented comment\n");
    const std::vector<Cue> cues = ParseCues(input, "t.cues");
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].start, 0u);
    EXPECT_EQ(cues[0].end, 1500u);
    EXPECT_EQ(cues[0].markup, "<font>One</font>");
    EXPECT_EQ(cues[0].line, 3u);
    EXPECT_EQ(cues[1].start, 1500u);
    EXPECT_EQ(cues[1].end, 3000u);
    // Blanks before the markup are separators, but those after it belong to it; only the line end
    // is removed.
    EXPECT_EQ(cues[1].markup, "<font size=\"20\">Two words</font>  ");
    EXPECT_EQ(cues[1].line, 5u);
}

// A cue of no length, 100 to 100, is refused like a backwards one. 4294967296 is 2^32, one more
// than a 32-bit time can hold, and must be refused rather than wrap to 0.
TEST(ParseCues, RefusesABadLineWithItsNumber)
{
    const struct {
        const char* line;
        const char* why;
    } cases[] = {
        {"500 100 <font>x</font>", "ends before it starts"},
        {"100 100 <font>x</font>", "ends before it starts"},
        {"100 <font>x</font>", "expected START END MARKUP"},
        {"0 1000", "no markup"},
        {"0 1000 \t ", "no markup"},
        {"zero 1000 <font>x</font>", "expected START END MARKUP"},
        {"-5 1000 <font>x</font>", "expected START END MARKUP"},
        {"0 4294967296 <font>x</font>", "expected START END MARKUP"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        // A good cue and a blank line come first, so the bad line is the third and a count that
        // skipped blank lines would show.
        const std::string input = std::string("0 10 <font>a</font>\n\n") + test.line + "\n";
        try {
            ParseCues(input, "bad.cues");
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find("bad.cues line 3: "), std::string::npos) << what;
            EXPECT_NE(what.find(test.why), std::string::npos) << what;
        }
    }
}

TEST(ParseCues, TakesAByteOrderMarkAndEveryLineEnd)
{
    const std::vector<Cue> cues = ParseCues("\xEF\xBB\xBF"
                                            "0 10 <font>a</font>\r20 30 <font>b</font>\r\n",
                                            "bom.cues");
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].markup, "<font>a</font>");
    EXPECT_EQ(cues[1].line, 2u);
}

} // namespace
