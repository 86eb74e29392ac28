// The packed titles of a run: every cue comes back as it went in, its placement and line alone
// too; the sweep over spans it asks for agrees with the one over a vector; the line cursor and
// the input file read in blocks, also when it is cut while read, let go of what has been read.

#include "subtitles/text_lines.h"
#include "titles/cue_store.h"
#include "titles/cue_sweep.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace marquill_host;

TEST(CueStore, GivesEveryCueBackAsItWasAdded)
{
    TextStyle loud;
    loud.bold = loud.italic = loud.underline = loud.strike = true;
    loud.color = "#80FF0000";
    loud.face = "DejaVu Serif";
    loud.size = 22.5;
    CuePlacement room(Align::kStart, Align::kEnd);
    room.roomLeft = 0.125;
    room.roomWidth = 0.5;
    room.height = 0.9;
    room.side = Align::kCenter;
    CuePlacement numbered(Align::kCenter, Align::kStart);
    numbered.lineNumber = -3;
    const std::vector<TitleCue> cues = {
        {0, 1000, {{{{"plain", {}}}}}, {}, 2, {}, false},
        {UINT32_MAX - 1,
         UINT32_MAX,
         {{{{"a ", {}}, {"b", loud}}}, {{{"second", {}}}}},
         {},
         size_t{1} << 40,
         room,
         true},
        {5, 6, {}, "<font>markup</font>", 300, numbered, true},
        // Bigger than a block of the store.
        {7, 8, {}, std::string((size_t{1} << 20) + 5, 'x'), 301, {}, false},
        {9, 10, {{{{"after the big one", {}}}}}, {}, 302, {}, false},
        {11, 12, {}, {}, 303, {}, false},
    };
    const CueStore store(cues);
    ASSERT_EQ(store.size(), cues.size());
    for (size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        const TitleCue back = store[i];
        EXPECT_EQ(back.start, cues[i].start);
        EXPECT_EQ(back.end, cues[i].end);
        EXPECT_EQ(back.lines, cues[i].lines);
        EXPECT_EQ(back.markup, cues[i].markup);
        EXPECT_EQ(back.line, cues[i].line);
        EXPECT_EQ(back.placement, cues[i].placement);
        EXPECT_EQ(back.placed, cues[i].placed);
        EXPECT_EQ(store.Line(i), cues[i].line);
        EXPECT_EQ(store.Placement(i), cues[i].placement);
        EXPECT_EQ(store.start(i), cues[i].start);
        EXPECT_EQ(store.end(i), cues[i].end);
    }
    EXPECT_EQ(LastEnd(store), UINT32_MAX);
    EXPECT_EQ(LastEnd(CueStore()), 0u);
}

TEST(CueStore, KeepsARegionsPlaceAndTheLinesLeftOutOfItsTop)
{
    CuePlacement inRegion(Align::kEnd, Align::kStart);
    // Region 0 is a real region and must stay distinct from a cue that has none.
    inRegion.region = 0;
    inRegion.roomLeft = 0.1;
    inRegion.roomWidth = 0.4;
    inRegion.regionLines = 3;
    inRegion.regionTop = 0.8;
    inRegion.regionAnchor = 0.25;
    CuePlacement farRegion = inRegion;
    // 2^33 does not fit in 32 bits, so a region number cut to that width would come back as 0.
    farRegion.region = size_t{1} << 33;
    farRegion.regionLines = UINT32_MAX;
    // Region fields apart from their defaults without a region are kept as they are too.
    CuePlacement fieldsOnly;
    fieldsOnly.regionTop = 0.5;
    std::vector<TitleCue> cues = {
        {0, 1, {{{{"in", {}}}}}, {}, 2, inRegion, true},
        {1, 2, {{{{"far", {}}}}}, {}, 3, farRegion, true},
        {2, 3, {{{{"fields", {}}}}}, {}, 4, fieldsOnly, false},
        {3, 4, {{{{"a", {}}}}, {{{"b", {}}}}}, {}, 5, inRegion, true},
    };
    // The cue has two lines and starts at its second. The line left out is still stored: both come
    // back below, along with the index.
    cues[3].firstLine = 1;
    const CueStore store(cues);
    for (size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        const TitleCue back = store[i];
        EXPECT_EQ(back.placement, cues[i].placement);
        EXPECT_EQ(store.Placement(i), cues[i].placement);
        EXPECT_EQ(back.placed, cues[i].placed);
        EXPECT_EQ(back.firstLine, cues[i].firstLine);
        EXPECT_EQ(back.lines, cues[i].lines);
        EXPECT_EQ(store.Line(i), cues[i].line);
    }
}

TEST(CueStore, KeepsACuesOwnLookPointAndMargin)
{
    TitleLook outlined;
    outlined.outline = 2.75;
    outlined.outlineColour = {1, 2, 3, 4};
    outlined.shadowX = 5;
    outlined.shadowY = -6;
    outlined.shadowColour = {7, 8, 9, 10};
    TitleLook boxed;
    boxed.outline = 0;
    boxed.box = Colour{200, 100, 50, 25};
    boxed.boxPadding = 300;
    CuePlacement pointed(Align::kStart, Align::kEnd);
    pointed.anchorX = 0.25;
    pointed.anchorY = 0.75;
    CuePlacement margined;
    margined.roomLeft = 0.05;
    margined.roomWidth = 0.9;
    margined.margin = 0.125;
    std::vector<TitleCue> cues = {
        {0, 1, {{{{"outlined", {}}}}}, {}, 2, pointed, true},
        {1, 2, {{{{"boxed", {}}}}}, {}, 3, margined, true},
        {2, 3, {{{{"the command line's", {}}}}}, {}, 4, {}, false},
        {3, 4, {{{{"after it", {}}}}}, {}, 5, pointed, true},
    };
    cues[0].look = outlined;
    cues[1].look = boxed;
    cues[3].look = TitleLook{};
    const CueStore store(cues);
    for (size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(i);
        const TitleCue back = store[i];
        EXPECT_EQ(back.look, cues[i].look);
        EXPECT_EQ(back.placement, cues[i].placement);
        EXPECT_EQ(store.Placement(i), cues[i].placement);
        EXPECT_EQ(back.lines, cues[i].lines);
        EXPECT_EQ(back.line, cues[i].line);
    }
}

// Two sweeps, one given the vector and one a function, move through the same moments and are also
// checked against a plain search. The third case holds only an empty and a backwards span, so
// nothing is ever shown.
TEST(CueSweep, AsksForSpansAsTheVectorSweepReadsThem)
{
    // In order (walked as they are, empty spans between), and out of order (sorted).
    const std::vector<std::vector<Span>> cases = {
        {{0, 10}, {5, 5}, {5, 20}, {9, 3}, {12, 13}, {12, 40}, {30, 31}},
        {{12, 40}, {0, 10}, {9, 3}, {5, 20}, {12, 13}, {5, 5}, {30, 31}},
        {{7, 7}, {8, 2}},
        {},
    };
    for (const std::vector<Span>& spans : cases) {
        SCOPED_TRACE(spans.size());
        CueSweep byVector(spans);
        // The function captures the spans by reference, so they must outlive the sweep.
        CueSweep byFunction(spans.size(), [&spans](size_t i) { return spans[i]; });
        std::vector<size_t> added, removed, addedToo, removedToo;
        // Going one moment at a time catches even the span from 12 to 13, and stopping at 44
        // passes the last end, 40.
        for (uint64_t moment = 0; moment < 45; ++moment) {
            SCOPED_TRACE(moment);
            EXPECT_EQ(byFunction.MoveTo(moment, addedToo, removedToo),
                      byVector.MoveTo(moment, added, removed));
            EXPECT_EQ(addedToo, added);
            EXPECT_EQ(removedToo, removed);
            EXPECT_EQ(byFunction.NextChange(), byVector.NextChange());
            std::vector<size_t> expected;
            for (size_t i = 0; i < spans.size(); ++i) {
                // A span includes its begin but not its end. In the first case moment 12 shows
                // spans 2, 4 and 5, and at 13 span 4 is gone. The result is in index order, also
                // where the spans are not sorted by begin.
                if (spans[i].begin <= moment && moment < spans[i].end)
                    expected.push_back(i);
            }
            EXPECT_EQ(std::vector<size_t>(byFunction.shown().begin(), byFunction.shown().end()),
                      expected);
        }
    }
}

// The text mixes the three line ends and has an empty line, so the cursor must agree with
// SplitLines on what counts as one line end.
TEST(LineCursor, SplitsAsSplitLinesAndReportsWhatIsLetGo)
{
    const std::string text = "\xEF\xBB\xBFone\r\ntwo\rthree\n\nfive";
    const std::vector<std::string_view> all = SplitLines(text);
    std::vector<size_t> released;
    LineCursor lines(text, [&released](size_t offset) { released.push_back(offset); });
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_TRUE(lines.Has(i));
        EXPECT_EQ(lines[i], all[i]);
        lines.Release(i);
        // Releasing line i lets go of what lies before it and reports the offset of its first
        // byte. For "two" that is 3 bytes of mark, 3 of "one" and 2 of line end: 8. An empty
        // line's view must point into the text too, or its offset would mean nothing.
        EXPECT_EQ(released.back(), static_cast<size_t>(all[i].data() - text.data()));
    }
    EXPECT_FALSE(lines.Has(all.size()));
    // Releasing one past the last line lets go of the whole text.
    lines.Release(all.size());
    EXPECT_EQ(released.back(), text.size());
}

TEST(InputFile, ReadsAFileAndAPipe)
{
    const std::string content = "1\n00:00:00,000 --> 00:00:01,000\nHello\n";
    char path[] = "/tmp/marquill-mapped-XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    close(descriptor);
    {
        InputFile file(path, "the file");
        EXPECT_EQ(file.All(), content);
        LineCursor lines = file.Lines();
        EXPECT_TRUE(lines.Has(2));
        EXPECT_EQ(lines[2], "Hello");
        lines.Release(3);
        EXPECT_EQ(file.All(), content);
    }
    // A pipe is read whole first.
    const std::string command = "cat " + std::string(path);
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const int saved = dup(STDIN_FILENO);
    dup2(fileno(pipe), STDIN_FILENO);
    std::string fromPipe;
    {
        InputFile piped("-", "the file");
        fromPipe = std::string(piped.All());
    }
    dup2(saved, STDIN_FILENO);
    close(saved);
    pclose(pipe);
    EXPECT_EQ(fromPipe, content);
    {
        // An empty file has an empty text.
        std::ofstream(path, std::ios::trunc).close();
        InputFile empty(path, "the file");
        EXPECT_TRUE(empty.All().empty());
    }
    std::remove(path);
    EXPECT_THROW(InputFile("/nonexistent/marquill", "the file"), std::exception);
    EXPECT_THROW(InputFile("/tmp", "the file"), std::exception);
}

// A scratch file of `content`, removed when the test ends.
class ScratchText {
public:
    explicit ScratchText(const std::string& content)
    {
        const int descriptor = mkstemp(path_);
        EXPECT_GE(descriptor, 0);
        EXPECT_EQ(write(descriptor, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        close(descriptor);
    }
    ~ScratchText() { std::remove(path_); }
    const char* path() const { return path_; }

private:
    char path_[32] = "/tmp/marquill-input-XXXXXX";
};

TEST(InputFile, SplitsAFileReadInBlocksAsSplitLinesSplitsItWhole)
{
    // Line ends, a CR LF and a UTF-8 sequence falling across the end of a block, a line longer
    // than a block, a byte order mark.
    const size_t block = kLineBlockBytes;
    const struct {
        const char* name;
        std::string content;
        bool plain;
    } cases[] = {
        {"CR LF across a block", std::string(block - 1, 'a') + "\r\nnext\r\nlast", true},
        {"CR at a block's end", std::string(block - 1, 'a') + "\rnext\n", true},
        {"LF at a block's end", std::string(block - 1, 'a') + "\n\nnext", true},
        {"a line of three blocks", "\xEF\xBB\xBF" + std::string(3 * block, 'b') + "\nend\n", true},
        {"a sequence across a block", std::string(block - 1, 'c') + "\xE2\x80\x94\n", true},
        {"a sequence cut at the end", std::string(block - 1, 'c') + "\xE2\x80", false},
        {"a NUL", std::string("a\nb\0c\n", 6), false},
        {"empty", "", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ScratchText file(test.content);
        InputFile input(file.path(), "the file");
        EXPECT_EQ(input.IsPlainUtf8(), test.plain);
        const std::vector<std::string_view> expected = SplitLines(test.content);
        LineCursor lines = input.Lines();
        size_t at = 0;
        for (; lines.Has(at); ++at) {
            ASSERT_LT(at, expected.size());
            EXPECT_EQ(lines[at], expected[at]);
            lines.Release(at);
        }
        EXPECT_EQ(at, expected.size());
    }
}

TEST(InputFile, AFileCutWhileItIsReadEndsWhereItWasCut)
{
    // A file mapped and then cut faults when its lost pages are read; read in blocks, its text
    // is what was read until the cut.
    std::string content;
    for (int i = 0; i < 200000; ++i)
        content += std::to_string(i) + "\n00:00:00,000 --> 00:00:01,000\nCut\n\n";
    const ScratchText file(content);
    InputFile input(file.path(), "the file");
    ASSERT_TRUE(input.IsPlainUtf8());
    LineCursor lines = input.Lines();
    ASSERT_TRUE(lines.Has(0));
    ASSERT_EQ(truncate(file.path(), 100), 0);
    size_t at = 0;
    for (; lines.Has(at); ++at)
        lines.Release(at);
    EXPECT_GT(at, 0u);
    EXPECT_LT(at, SplitLines(content).size());
}

} // namespace

namespace {

// The faces are noted as cues are added: each once, in the order first met, the first
// kMaxFaces of them, whatever the file holds.
TEST(CueStore, NotesTheFacesItsRunsNameEachOnceUpToItsBound)
{
    const auto cueIn = [](std::vector<std::string> faces) {
        TitleCue cue;
        StyledLine line;
        for (std::string& face : faces) {
            StyledRun run{"x", {}};
            run.style.face = std::move(face);
            line.runs.push_back(std::move(run));
        }
        cue.lines.push_back(std::move(line));
        return cue;
    };
    CueStore store;
    store.Add(cueIn({"Serif", "", "Sans"}));
    store.Add(cueIn({"Sans", "Mono", "Serif"}));
    EXPECT_EQ(store.faces(), (std::vector<std::string>{"Serif", "Sans", "Mono"}));
    for (size_t i = 0; i < 2 * CueStore::kMaxFaces; ++i)
        store.Add(cueIn({"Face " + std::to_string(i)}));
    ASSERT_EQ(store.faces().size(), CueStore::kMaxFaces);
    EXPECT_EQ(store.faces().back(), "Face " + std::to_string(CueStore::kMaxFaces - 4));
}

} // namespace
