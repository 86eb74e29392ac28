// The GStreamer element's reader of the strips' concat list: each picture's stretch of time, the
// blank strip known by its name, and the list refused with the line at fault.

#include "title_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace marquill_gst;

TEST(ReadTitleList, GivesEachPictureItsStretchOfTime)
{
    // Durations of different precision, a quoted and a bare name, a CRLF line end, an option line,
    // a comment and an empty line all have to pass in one list.
    const char* text = "ffconcat version 1.0\n"
                       "file 'blank.png'\noption framerate 1000\nduration 0.500\n"
                       "# a comment\n\n"
                       "file '000001.png'\r\nduration 1.25\n"
                       "file /abs/000002.png\nduration 3\n";
    std::string why;
    const auto entries = ReadTitleList(text, "titles", why);
    // Stops here on a refused list, since the lines below dereference the result.
    ASSERT_TRUE(entries) << why;
    ASSERT_EQ(entries->size(), 3u);
    // Each start is the sum of the durations before it, in milliseconds: 1.25 s after 500 ms ends
    // at 1750. A relative name is joined to the folder passed in, while an absolute one stays as
    // written.
    const struct {
        const char* file;
        uint64_t start, end;
        bool blank;
    } expected[] = {{"titles/blank.png", 0, 500, true},
                    {"titles/000001.png", 500, 1750, false},
                    {"/abs/000002.png", 1750, 4750, false}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*entries)[i].file, expected[i].file);
        EXPECT_EQ((*entries)[i].start, expected[i].start);
        EXPECT_EQ((*entries)[i].end, expected[i].end);
        EXPECT_EQ((*entries)[i].blank, expected[i].blank);
    }
    // An entry holds its start but not its end: 499 still gives entry 0 and 500 already gives
    // entry 1. At 4750, the end of the last entry, there is none.
    const struct {
        uint64_t time;
        std::optional<size_t> entry;
    } moments[] = {{0, 0}, {499, 0}, {500, 1}, {1749, 1}, {1750, 2}, {4749, 2}, {4750, {}}};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.time);
        EXPECT_EQ(EntryAt(*entries, moment.time), moment.entry);
    }
    EXPECT_EQ(EntryAt({}, 0), std::nullopt);
}

TEST(ReadTitleList, RefusesWhatIsNotSuchAListNamingTheLine)
{
    // Four decimals are refused, where the three of 0.500 pass above. A missing duration shows
    // only at the next file line or at the end of the text, where there is no line to name.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"ffconcat version 2.0\n", "line 1: not an ffconcat version 1.0 list"},
        {"file 'a.png'\nfile 'b.png'\n", "line 2: the file before has no duration"},
        {"file 'a.png'\n", "the last file has no duration"},
        {"duration 1\n", "line 1: a duration that is not seconds after a file line"},
        {"file 'a.png'\nduration 1.2345\n", "line 2: a duration that is not seconds"},
        {"file 'a.png'\nduration -1\n", "line 2: a duration that is not seconds"},
        {"file 'a.png\nduration 1\n", "line 1: a file line without a file name"},
        {"inpoint 3\n", "line 1: unknown line 'inpoint 3'"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        std::string why;
        EXPECT_FALSE(ReadTitleList(test.text, ".", why));
        // A substring is enough, so an expected text may be just the beginning of a longer
        // message.
        EXPECT_NE(why.find(test.why), std::string::npos) << why;
    }
}

} // namespace
