// The GStreamer element's reader of the strips' concat list: each picture's stretch of time, the
// blank strip known by its name, and the list refused with the line at fault.

#include "title_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace marquill_gst;

// Times are whole milliseconds, and each entry starts where the one before ended, so the ends are
// running sums of the durations: 0.500 s gives 500, 1.25 s more gives 1750, and 3 s more gives
// 4750.
TEST(ReadTitleList, GivesEachPictureItsStretchOfTime)
{
    // The text mixes the forms a list may take: names with and without quotes, a CRLF line end, an
    // option line, a comment and an empty line. None of them may add an entry or shift a time.
    const char* text = "ffconcat version 1.0\n"
                       "file 'blank.png'\noption framerate 1000\nduration 0.500\n"
                       "# a comment\n\n"
                       "file '000001.png'\r\nduration 1.25\n"
                       "file /abs/000002.png\nduration 3\n";
    std::string why;
    const auto entries = ReadTitleList(text, "titles", why);
    ASSERT_TRUE(entries) << why;
    ASSERT_EQ(entries->size(), 3u);
    // A relative name gets the folder passed to the reader put before it, while an absolute path
    // stays as written.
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
    // A stretch holds its start but not its end: 499 still belongs to entry 0 and 500 already to
    // entry 1, so neighbours never both match. At 4750, the end of the last entry, there is none.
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
    // Most of these texts have no version line and still fail for a later reason, because the
    // header is not demanded; only a wrong one is refused. Seconds may have three decimals, as in
    // 0.500, but not the four of 1.2345.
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
        // A new string for each case, so that a message left by the case before cannot satisfy the
        // search below.
        std::string why;
        EXPECT_FALSE(ReadTitleList(test.text, ".", why));
        // The expected text need only occur somewhere in the message, so wording around it may
        // change without breaking the test.
        EXPECT_NE(why.find(test.why), std::string::npos) << why;
    }
}

TEST(ReadBandPlace, ReadsThePlaceThatTheListsCommentGives)
{
    // The six numbers are the frame's size, the band's left and top, and the band's size. A band
    // may end exactly on the frame's edge: 886 + 194 = 1080. A missing size, a negative place, a
    // zero width or text after the size gives no place at all.
    const struct {
        const char* text;
        std::optional<BandPlace> place;
    } cases[] = {
        {"ffconcat version 1.0\n# marquill-host strips: frame 1920x1080, at 300,886, 1320x194\n"
         "file 'blank.png'\nduration 1\n",
         BandPlace{1920, 1080, 300, 886, 1320, 194}},
        {"ffconcat version 1.0\r\n# marquill-host strips: frame 64x64, at 0,12, 64x52\r\n",
         BandPlace{64, 64, 0, 12, 64, 52}},
        {"ffconcat version 1.0\nfile 'blank.png'\nduration 1\n", std::nullopt},
        {"# marquill-host strips: frame 1920x1080, at 300,886\n", std::nullopt},
        {"# marquill-host strips: frame 1920x1080, at -2,886, 1320x194\n", std::nullopt},
        {"# marquill-host strips: frame 1920x1080, at 300,886, 0x194\n", std::nullopt},
        {"# marquill-host strips: frame 1920x1080, at 300,886, 1320x194 more\n", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ReadBandPlace(test.text), test.place);
    }
}

TEST(BandListsOf, FindsTheOtherBandsListsBesideTheFirst)
{
    // Number 4 is absent on purpose: the search counts up from 2 and stops at the first gap, so
    // number 5 is not found.
    const std::set<std::string> there = {"out/titles-2.ffconcat", "out/titles-3.ffconcat",
                                         "out/titles-5.ffconcat", "titles-2.ffconcat"};
    // The lookup is handed in, so the test needs no files on disk.
    const auto exists = [&](const std::string& path) { return there.count(path) > 0; };
    // The location asked for comes first in each result, even though the set does not hold it in
    // most cases. A location that is itself a numbered list brings no others.
    const struct {
        const char* location;
        std::vector<std::string> lists;
    } cases[] = {
        {"out/titles.ffconcat",
         {"out/titles.ffconcat", "out/titles-2.ffconcat", "out/titles-3.ffconcat"}},
        {"titles.ffconcat", {"titles.ffconcat", "titles-2.ffconcat"}},
        {"out/mine.ffconcat", {"out/mine.ffconcat"}},
        {"out/titles-2.ffconcat", {"out/titles-2.ffconcat"}},
        {"other/titles.ffconcat", {"other/titles.ffconcat"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.location);
        EXPECT_EQ(BandListsOf(test.location, exists), test.lists);
    }
}

TEST(ReadTitleList, KnowsEveryBandsBlankStrip)
{
    std::string why;
    // Only digits after the hyphen make a band's blank strip; a letter or nothing there leaves an
    // ordinary picture.
    const auto entries = ReadTitleList("file 'blank-2.png'\nduration 1\nfile 'blank-x.png'\n"
                                       "duration 1\nfile 'blank-.png'\nduration 1\n",
                                       ".", why);
    ASSERT_TRUE(entries) << why;
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_TRUE((*entries)[0].blank);
    EXPECT_FALSE((*entries)[1].blank);
    EXPECT_FALSE((*entries)[2].blank);
}

} // namespace
