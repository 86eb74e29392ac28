// The stream command's options: one input file and its format, the template, placement and
// quiet; bad values are usage errors that name the option.

#include "base/errors.h"
#include "commands/command_line.h"
#include "titles/markup_template.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace marquill_host;

// Runs the parser on words as a shell would pass them, with the program's name put in front. The
// argument pointers borrow from the strings, so the name is inserted before the pointers are
// taken: a later insert could move the strings. No null pointer ends the array; the count alone
// bounds it.
Command Parse(std::vector<std::string> words)
{
    words.insert(words.begin(), "marquill-host");
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Supplies a rate and a size, so that a test names only the options it is about. The extra words
// come last, so a rate among them replaces the 25 given here. If the words parse to another
// command, std::get throws.
StreamOptions ParseStream(std::vector<std::string> extra)
{
    std::vector<std::string> words = {"stream", "--fps", "25", "--size", "640x360"};
    words.insert(words.end(), extra.begin(), extra.end());
    return std::get<StreamOptions>(Parse(words));
}

TEST(StreamOptions, ReadsTheInputPlacementAndQuiet)
{
    const StreamOptions defaults = ParseStream({"--srt", "a.srt"});
    EXPECT_EQ(defaults.titles.input, InputKind::kSubRip);
    EXPECT_EQ(defaults.titles.inputFile, "a.srt");
    EXPECT_EQ(defaults.titles.markupTemplate, kDefaultTemplate);
    EXPECT_EQ(defaults.titles.position, Align::kEnd);
    EXPECT_FALSE(defaults.titles.margin);
    EXPECT_FALSE(defaults.quiet);

    const StreamOptions set =
        ParseStream({"--vtt=b.vtt", "--position", "top", "--margin=0", "--quiet", "--template",
                     "<font size='20'>{text}</font>"});
    EXPECT_EQ(set.titles.input, InputKind::kWebVtt);
    EXPECT_EQ(set.titles.inputFile, "b.vtt");
    EXPECT_EQ(set.titles.position, Align::kStart);
    EXPECT_EQ(set.titles.margin, 0u);
    EXPECT_TRUE(set.quiet);
    EXPECT_EQ(set.titles.markupTemplate, "<font size='20'>{text}</font>");

    EXPECT_EQ(ParseStream({"--cues", "c.cues", "--position", "center"}).titles.position,
              Align::kCenter);
    EXPECT_EQ(ParseStream({"--cues", "c.cues"}).titles.input, InputKind::kCueFile);
    const StreamOptions ass = ParseStream({"--ass", "s.ass"});
    EXPECT_EQ(ass.titles.input, InputKind::kAss);
    EXPECT_EQ(ass.titles.inputFile, "s.ass");
}

TEST(StreamOptions, RefusesBadValuesNamingTheOption)
{
    const struct {
        std::vector<std::string> extra;
        const char* reason;
    } cases[] = {
        {{}, "missing --srt FILE, --vtt FILE or --cues FILE"},
        {{"--srt", "a.srt", "--vtt", "b.vtt"}, "only one of"},
        {{"--ass", "a.ass", "--srt", "b.srt"}, "only one of"},
        {{"--srt", "a.srt", "--position", "left"}, "--position"},
        {{"--srt", "a.srt", "--position", "Bottom"}, "--position"},
        {{"--srt", "a.srt", "--margin", "-3"}, "--margin"},
        {{"--srt", "a.srt", "--margin", "16385"}, "--margin"},
        {{"--srt", "a.srt", "--template", "<font>no placeholder</font>"}, "no {text}"},
        {{"--cues", "c.cues", "--template", "<font>{text}</font>"}, "--template applies"},
        {{"--srt", "a.srt", "--quiet=yes"}, "takes no value"},
        {{"--srt"}, "needs a value"},
    };
    for (const auto& test : cases) {
        std::string joined;
        for (const std::string& word : test.extra)
            joined += word + " ";
        SCOPED_TRACE(joined);
        try {
            ParseStream(test.extra);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(test.reason), std::string::npos)
                << error.what();
        }
    }
}

TEST(CommandLine, TakesTheVideoForWhatIsNotTypedAndReadsRatesAndClockTimes)
{
    const StreamOptions like =
        std::get<StreamOptions>(Parse({"stream", "--srt", "a.srt", "--like", "in.mp4"}));
    EXPECT_EQ(like.titles.like, "in.mp4");
    EXPECT_EQ(like.titles.width, 0u);
    EXPECT_FALSE(like.rate);
    const StreamOptions typed = ParseStream(
        {"--srt", "-", "--fps", "30000/1001", "--duration", "00:01:30.5", "--charset", "CP1252"});
    EXPECT_EQ(typed.titles.inputFile, "-");
    EXPECT_EQ(typed.rate, FrameRate(30000, 1001));
    EXPECT_EQ(typed.durationMilliseconds, 90500u);
    EXPECT_EQ(typed.titles.charset, "CP1252");
    EXPECT_EQ(
        std::get<StripsOptions>(Parse({"strips", "--vtt", "a.vtt", "--like", "in.mkv", "-o", "t"}))
            .titles.like,
        "in.mkv");
    // strips takes the rate as stream does, and --quiet.
    const struct {
        std::vector<std::string> words;
        std::optional<FrameRate> rate;
        bool quiet;
    } strips[] = {
        {{"strips", "--srt", "a.srt", "--size", "64x32", "-o", "t"}, std::nullopt, false},
        {{"strips", "--srt", "a.srt", "--size", "64x32", "-o", "t", "--fps", "29.97", "--quiet"},
         FrameRate(30000, 1001),
         true},
        {{"strips", "--fps=24000/1001", "--srt", "a.srt", "--like", "in.mkv", "-o", "t"},
         FrameRate(24000, 1001),
         false},
    };
    for (const auto& test : strips) {
        SCOPED_TRACE(test.words.back());
        const StripsOptions options = std::get<StripsOptions>(Parse(test.words));
        EXPECT_EQ(options.rate, test.rate);
        EXPECT_EQ(options.quiet, test.quiet);
    }
    EXPECT_THROW(Parse({"strips", "--srt", "a.srt", "--size", "64x32", "-o", "t", "--fps", "0"}),
                 UsageError);
    for (const std::vector<std::string>& missing :
         {std::vector<std::string>{"stream", "--srt", "a.srt", "--size", "64x32"},
          std::vector<std::string>{"stream", "--srt", "a.srt", "--fps", "25"},
          std::vector<std::string>{"strips", "--srt", "a.srt", "-o", "t"}}) {
        SCOPED_TRACE(missing.back());
        EXPECT_THROW(Parse(missing), UsageError);
    }
}

TEST(CommandLine, ShowsEachCommandsHelpAndTheVersion)
{
    EXPECT_EQ(std::get<HelpRequest>(Parse({"stream", "--help"})).command, "stream");
    EXPECT_EQ(std::get<HelpRequest>(Parse({"--help"})).command, "");
    // Help is answered although this command line names no input file, so asking for it must come
    // before the check for missing options.
    EXPECT_EQ(std::get<HelpRequest>(Parse({"strips", "-o", "x", "-h"})).command, "strips");
    EXPECT_TRUE(std::holds_alternative<VersionRequest>(Parse({"--version"})));
    EXPECT_NE(UsageText("stream").find("--fps RATE"), std::string::npos);
    EXPECT_EQ(UsageText("stream").find("--seek"), std::string::npos) << "only stream's options";
    EXPECT_NE(UsageText("strips").find("titles.ffconcat"), std::string::npos);
    EXPECT_NE(UsageText("render").find("--seek MS"), std::string::npos);
    EXPECT_NE(UsageText("").find("strips"), std::string::npos);
}

} // namespace

namespace {

BurnOptions ParseBurn(std::vector<std::string> words)
{
    words.insert(words.begin(), "burn");
    return std::get<BurnOptions>(Parse(words));
}

// burn's own words come before OUTPUT; what follows it goes to ffmpeg untouched, even what
// marquill-host would read as its own option or as a request for help.
TEST(BurnOptions, TakesThreeFilesItsOwnOptionsBeforeThemAndPassesTheRestOn)
{
    const BurnOptions plain = ParseBurn({"in.mkv", "subs.srt", "out.mp4"});
    EXPECT_EQ(plain.video, "in.mkv");
    EXPECT_EQ(plain.titles.inputFile, "subs.srt");
    EXPECT_EQ(plain.output, "out.mp4");
    EXPECT_TRUE(plain.encoder.empty());
    EXPECT_FALSE(plain.overwrite);
    EXPECT_FALSE(plain.quiet);
    EXPECT_EQ(plain.titles.width, 0u) << "the size comes from the video";
    EXPECT_EQ(plain.titles.markupTemplate, kDefaultTemplate);

    const BurnOptions full =
        ParseBurn({"-y", "--quiet", "--size", "1280x720", "in.mkv", "--outline=2", "--duration",
                   "1:30", "subs.vtt", "--fonts-dir", "fonts", "--", "-out.mkv", "-c:v", "libx264",
                   "--quiet", "-h", "-y"});
    EXPECT_TRUE(full.overwrite);
    EXPECT_TRUE(full.quiet);
    EXPECT_EQ(full.titles.width, 1280u);
    EXPECT_EQ(full.titles.height, 720u);
    EXPECT_EQ(full.titles.look.outline, 2.0);
    EXPECT_EQ(full.durationMilliseconds, 90000u);
    EXPECT_EQ(full.titles.input, InputKind::kWebVtt);
    EXPECT_EQ(full.titles.fontsDir, "fonts");
    EXPECT_EQ(full.output, "-out.mkv") << "after --, a name starting with '-' is a file";
    EXPECT_EQ(full.encoder, (std::vector<std::string>{"-c:v", "libx264", "--quiet", "-h", "-y"}));
    EXPECT_EQ(std::get<HelpRequest>(Parse({"burn", "--help"})).command, "burn");
    EXPECT_NE(UsageText("burn").find("--overwrite"), std::string::npos);
    EXPECT_NE(UsageText("").find("burn"), std::string::npos);
}

TEST(BurnOptions, TellsTheSubtitleFormatByTheExtension)
{
    const struct {
        const char* file;
        InputKind kind;
    } cases[] = {
        {"a.srt", InputKind::kSubRip},   {"a.SRT", InputKind::kSubRip},
        {"a.vtt", InputKind::kWebVtt},   {"dir.vtt/a.VTT", InputKind::kWebVtt},
        {"a.cues", InputKind::kCueFile}, {"a", InputKind::kSubRip},
        {"-", InputKind::kSubRip},       {"a.vtt.txt", InputKind::kSubRip},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.file);
        EXPECT_EQ(InputKindOf(test.file), test.kind);
    }
}

TEST(BurnOptions, RefusesWhatItCannotRun)
{
    const struct {
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {{"in.mkv", "subs.srt"}, "missing OUTPUT"},
        {{"in.mkv"}, "missing SUBTITLES"},
        {{}, "missing INPUT"},
        {{"--like", "x.mkv", "in.mkv", "subs.srt", "out.mkv"}, "unknown option '--like'"},
        {{"--srt", "a.srt", "in.mkv", "subs.srt", "out.mkv"}, "unknown option '--srt'"},
        {{"--fps", "25", "in.mkv", "subs.srt", "out.mkv"}, "unknown option '--fps'"},
        {{"in.mkv", "subs.srt", "", "-c:v", "ffv1"}, "empty file name"},
        {{"--size", "0x10", "in.mkv", "subs.srt", "out.mkv"}, "--size"},
        {{"--duration", "1:60", "in.mkv", "subs.srt", "out.mkv"}, "--duration"},
        {{"--template", "<font>{text}</font>", "in.mkv", "c.cues", "out.mkv"}, "--template"},
        {{"--fonts-dir=", "in.mkv", "subs.srt", "out.mkv"}, "--fonts-dir"},
    };
    for (const auto& test : cases) {
        std::string joined;
        for (const std::string& word : test.words)
            joined += word + " ";
        SCOPED_TRACE(joined);
        try {
            ParseBurn(test.words);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(test.reason), std::string::npos)
                << error.what();
        }
    }
}

// The options that mean the same take the same values in every command that has them.
TEST(CommandLine, SharedOptionsReadAlikeInEveryCommand)
{
    const std::vector<std::string> titles = {"--srt", "a.srt", "--size", "64x32"};
    const auto with = [&](std::vector<std::string> words, const std::vector<std::string>& more) {
        words.insert(words.end(), more.begin(), more.end());
        return Parse(words);
    };
    for (const char* colour : {"yellow", "#FFFF00", "FFFF00"}) {
        SCOPED_TRACE(colour);
        const std::vector<std::string> options = {"--duration", "1:00.0",      "--box",
                                                  colour,       "--fonts-dir", "f"};
        std::vector<std::string> stream = {"stream", "--fps", "25"};
        stream.insert(stream.end(), titles.begin(), titles.end());
        std::vector<std::string> strips = {"strips", "-o", "t"};
        strips.insert(strips.end(), titles.begin(), titles.end());
        const StreamOptions a = std::get<StreamOptions>(with(stream, options));
        const StripsOptions b = std::get<StripsOptions>(with(strips, options));
        std::vector<std::string> burn = options;
        burn.insert(burn.begin(), "burn");
        burn.insert(burn.end(), {"--size", "64x32", "in.mkv", "a.srt", "out.mkv"});
        const BurnOptions c = std::get<BurnOptions>(Parse(burn));
        const Colour yellow{255, 255, 0, 255};
        for (const TitleOptions* read : {&a.titles, &b.titles, &c.titles}) {
            EXPECT_EQ(read->look.box, yellow);
            EXPECT_EQ(read->fontsDir, "f");
            EXPECT_EQ(read->width, 64u);
        }
        EXPECT_EQ(a.durationMilliseconds, 60000u);
        EXPECT_EQ(b.durationMilliseconds, 60000u);
        EXPECT_EQ(c.durationMilliseconds, 60000u);
    }
    EXPECT_EQ(std::get<RenderOptions>(
                  Parse({"render", "<font>x</font>", "-o", "x.png", "--fonts-dir", "f"}))
                  .fontsDir,
              "f");
}

} // namespace
