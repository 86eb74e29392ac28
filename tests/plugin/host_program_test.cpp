// Runs the marquill-host program the way a user does, with the module that was just built: its
// command line, its help and version, a module it cannot load, and hostile files and places to
// write that every command must end cleanly on.

#include "host_program_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace marquill_test;

TEST_F(HostProgram, HelpExitsZeroAndListsEveryCommand)
{
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const RunResult result = Run({flag});
        EXPECT_EQ(result.status, 0) << result.err;
        for (const char* command : {"info", "render", "stream", "--plugin"})
            EXPECT_NE(result.out.find(command), std::string::npos) << command;
    }
}

TEST_F(HostProgram, BadCommandLinesExitTwoWithTheReason)
{
    // The cue file is valid, so in the cases that use it the option under test is the only thing
    // wrong, and the reason printed has to be about that option.
    WriteFile(Path("good.cues"), kTwoCues);
    const std::string cues = Path("good.cues").string();
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{}, "missing command"},
        {{"transcode"}, "unknown command 'transcode'"},
        {{"info", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"render", kRedHello}, "--output"},
        {{"render", "-o", Path("a.png").string()}, "missing MARKUP"},
        {{"render", kRedHello, "-o", Path("a.png").string(), "--seek", "soon"}, "--seek"},
        {{"render", kRedHello, "-o"}, "needs a value"},
        {{"stream", "--cues", cues, "--fps", "ten", "--size", "64x32"}, "--fps"},
        {{"stream", "--cues", cues, "--fps", "0", "--size", "64x32"}, "--fps"},
        {{"stream", "--cues", cues, "--fps", "10", "--size", "64by32"}, "--size"},
        {{"stream", "--cues", cues, "--fps", "10", "--size", "0x32"}, "--size"},
        {{"stream", "--cues", cues, "--fps", "10", "--size", "64x32", "--duration", "-1"},
         "--duration"},
        {{"stream", "--fps", "10", "--size", "64x32"}, "--cues"},
        {{"strips", "--cues", cues, "--size", "64x32"}, "missing --output FOLDER"},
        {{"strips", "--cues", cues, "-o", Path("x").string()}, "missing --size WxH"},
    };
    for (const auto& test : cases) {
        std::string joined;
        for (const std::string& argument : test.arguments)
            joined += argument + " ";
        SCOPED_TRACE(joined);
        // No module is passed: a wrong command line has to be turned down on its own account, with
        // status 2 and not with the 1 of a module that fails to load.
        const RunResult result = Run(test.arguments);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_NE(result.err.find(test.reason), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
    }
}

TEST_F(HostProgram, MalformedCueLineIsAUsageErrorNamingItsLine)
{
    // Besides times in the wrong order and times that are not numbers, the list has a span of zero
    // length, a cue with no markup and one whose markup is only blanks.
    const char* badLines[] = {
        "500 100 <font>backwards</font>",
        "100 100 <font>empty span</font>",
        "100 <font>one time</font>",
        "0 1000",
        "0 1000   ",
        "zero 1000 <font>x</font>",
        "-5 1000 <font>x</font>",
    };
    for (const char* bad : badLines) {
        SCOPED_TRACE(bad);
        // Line 4 follows a cue, a comment and a blank line.
        WriteFile(Path("bad.cues"), std::string("0 100 <font>a</font>\n# note\n\n") + bad + "\n");
        const RunResult result = Run(WithModule(
            {"stream", "--cues", Path("bad.cues").string(), "--fps", "10", "--size", "64x32"}));
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_NE(result.err.find("line 4"), std::string::npos) << result.err;
        // The first line of the file holds a good cue, yet not one frame may come out: the whole
        // file is judged before the stream starts, so a reader downstream does not receive half a
        // video.
        EXPECT_TRUE(result.out.empty());
    }
}

TEST_F(HostProgram, MissingModuleFailsWithTheLoaderMessage)
{
    const std::string missing = Path("nowhere.so").string();
    const RunResult result = Run({"info", "--plugin", missing});
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_NE(result.err.find("marquill-host: loading the module " + missing), std::string::npos)
        << result.err;
}

TEST_F(HostProgram, EachCommandShowsItsOwnHelpAndTheProgramItsVersion)
{
    const struct {
        const char* command;
        const char* shows;
        const char* notShown;
    } cases[] = {
        {"stream", "--fps RATE", "--seek"},
        {"strips", "titles.ffconcat", "--seek"},
        {"render", "--seek MS", "--srt"},
        {"info", "--plugin PATH", "--srt"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command);
        const RunResult result = Run({test.command, "--help"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(std::string("Usage: marquill-host ") + test.command),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(test.shows), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find(test.notShown), std::string::npos) << result.out;
    }
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("marquill-host ", 0), 0u) << version.out;
}

// A hostile input or place to write, and what the program must make of it: end by itself, with
// `status` and a message holding `message` on standard error, and leave nothing behind.
struct HostileCase {
    const char* name;
    // Makes the case's files in the test's folder; returns why the case cannot run here, or "".
    std::function<std::string()> prepare;
    std::vector<std::string> arguments;
    int status;
    std::string message;
    // What must hold afterwards.
    std::function<void()> check = [] {};
    // Undoes what `prepare` did outside the test's folder.
    std::function<void()> cleanup = [] {};
    // Runs on a thread of its own while the program runs.
    std::function<void()> during = {};
};

// A tmpfs mounted at `where` for the length of a scope, of `bytes` at most.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& where, size_t bytes) : where_(where)
    {
        fs::create_directories(where);
        const std::string options = "size=" + std::to_string(bytes);
        if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ =
                std::string("a tmpfs cannot be mounted here (needs root): ") + std::strerror(errno);
    }
    ~SmallFileSystem() { Unmount(); }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    void Unmount()
    {
        if (mounted_)
            umount2(where_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
    const std::string& why() const { return why_; }

    // Fills the file system up to `left` free bytes with a file named `name`.
    void FillUpTo(const std::string& name, size_t left) const
    {
        struct statvfs room {};
        ASSERT_EQ(statvfs(where_.c_str(), &room), 0);
        const size_t free = size_t(room.f_bavail) * room.f_frsize;
        ASSERT_GT(free, left);
        WriteFile(where_ / name, std::string(free - left, 'x'));
    }

private:
    fs::path where_;
    bool mounted_ = false;
    std::string why_;
};

// `milliseconds` as WebVTT's MM:SS.mmm.
std::string ClockOf(int milliseconds)
{
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d.%03d", milliseconds / 60000,
                  milliseconds / 1000 % 60, milliseconds % 1000);
    return clock;
}

// `count` cues of 20 ms, each of its own text, so that each is a picture of its own.
std::string ManyCues(int count, int size)
{
    std::string cues;
    for (int i = 0; i < count; ++i)
        cues += std::to_string(i * 20) + " " + std::to_string(i * 20 + 20) +
                " <font face=\"DejaVu Sans\" size=\"" + std::to_string(size) +
                "\" color=\"#FFFFFF\">Title " + std::to_string(i * 7919) + "</font>\n";
    return cues;
}

// The files in `folder` whose names end with `suffix`.
std::vector<std::string> FilesEndingWith(const fs::path& folder, const std::string& suffix)
{
    std::vector<std::string> found;
    std::error_code unused;
    for (const auto& entry : fs::directory_iterator(folder, unused)) {
        if (entry.path().filename().string().ends_with(suffix))
            found.push_back(entry.path().filename().string());
    }
    return found;
}

TEST_F(HostProgram, HostileFilesAndPlacesEndTheRunCleanly)
{
    // A writer to a FIFO whose reader is gone gets EPIPE rather than the end of the test.
    signal(SIGPIPE, SIG_IGN);
    const fs::path disk = Path("disk");
    const fs::path titles = disk / "titles";
    std::optional<SmallFileSystem> small;
    const std::vector<std::string> strips = {"strips", "--size", "320x120", "-o"};
    const HostileCase cases[] = {
        {"strips into a folder of an earlier run on a file system that fills up",
         [&]() -> std::string {
             small.emplace(disk, size_t{4} << 20);
             if (!small->why().empty())
                 return small->why();
             WriteFile(Path("few.cues"), ManyCues(20, 20));
             WriteFile(Path("many.cues"), ManyCues(400, 40));
             const RunResult first = Run(WithModule({"strips", "--cues", Path("few.cues").string(),
                                                     "--size", "320x120", "-o", titles.string()}));
             EXPECT_EQ(first.status, 0) << first.err;
             EXPECT_TRUE(fs::exists(titles / "titles.ffconcat"));
             small->FillUpTo("filler", 96 << 10);
             return "";
         },
         {"strips", "--cues", Path("many.cues").string(), "--size", "320x120", "-o",
          titles.string()},
         kExitFailed,
         ": No space left on device",
         [&] {
             // The first run's list is gone with its pictures overwritten, and the second
             // run's never came: no list names a picture it does not hold.
             EXPECT_FALSE(fs::exists(titles / "titles.ffconcat"));
             EXPECT_EQ(FilesEndingWith(titles, ".partial"), std::vector<std::string>{});
         },
         [&] { small.reset(); }},
        {"100,000 WebVTT regions and 30,000 cues that name one",
         [&] {
             // Quadratic in the regions, this takes minutes: ctest's timeout ends it.
             std::string text = "WEBVTT\n\n";
             for (int i = 0; i < 100000; ++i)
                 text += "REGION\nid:r" + std::to_string(i) + " width:50%\n\n";
             for (int i = 0; i < 30000; ++i)
                 text += ClockOf(i * 10) + " --> " + ClockOf(i * 10 + 10) + " region:r0\nR\n\n";
             WriteFile(Path("regions.vtt"), text);
             return std::string();
         },
         {"stream", "--vtt", Path("regions.vtt").string(), "--fps", "1", "--size", "64x36",
          "--quiet"},
         0,
         "regions.vtt line " + std::to_string(3 + 3 * 256) + ": more than 256 regions"},
        {"a SubRip file cut shorter and shorter while it is read",
         [&] {
             std::string cues;
             for (int i = 0; i < 1000000; ++i)
                 cues += std::to_string(i + 1) + "\n00:00:00,000 --> 00:00:00,100\nCut\n\n";
             WriteFile(Path("cut.srt"), cues);
             return std::string();
         },
         {"stream", "--srt", Path("cut.srt").string(), "--fps", "10", "--size", "64x36", "--quiet"},
         0,
         "",
         [] {},
         [] {},
         [&] {
             // Whenever the cut falls (before, while or after the file is read), the text read
             // until then is drawn: never a fault.
             // It is cut shorter every millisecond, so that some cut falls inside the read.
             for (off_t size = 40 << 20; size > (1 << 20); size -= 1 << 20) {
                 ASSERT_EQ(truncate(Path("cut.srt").c_str(), size), 0);
                 usleep(1000);
             }
         }},
        {"a device that never ends",
         [] { return std::string(); },
         {"stream", "--srt", "/dev/zero", "--fps", "1", "--size", "64x36"},
         kExitFailed,
         "reading the subtitle file /dev/zero: more than 128 MiB from a stream"},
        {"a FIFO fed more than the bound",
         [&] {
             return mkfifo(Path("fifo.srt").c_str(), 0600) == 0 ? std::string()
                                                                : std::strerror(errno);
         },
         {"stream", "--srt", Path("fifo.srt").string(), "--fps", "1", "--size", "64x36"},
         kExitFailed,
         "fifo.srt: more than 128 MiB from a stream that is not a file",
         [] {},
         [] {},
         [&] {
             // SubRip cues until the program stops reading; a write to a FIFO its reader has
             // left fails with EPIPE, as SIGPIPE is ignored on this thread's writes.
             const int fifo = open(Path("fifo.srt").c_str(), O_WRONLY);
             ASSERT_GE(fifo, 0) << std::strerror(errno);
             std::string cues;
             for (int i = 0; i < 4096; ++i)
                 cues += "1\n00:00:00,000 --> 00:00:01,000\nFed\n\n";
             size_t fed = 0;
             for (ssize_t wrote = 0; (wrote = write(fifo, cues.data(), cues.size())) > 0;)
                 fed += size_t(wrote);
             close(fifo);
             EXPECT_GT(fed, size_t{128} << 20);
         }},
    };
    std::string skipped;
    for (const HostileCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string why = test.prepare();
        if (!why.empty()) {
            skipped += std::string(test.name) + ": " + why + "; ";
            test.cleanup();
            continue;
        }
        std::thread beside;
        if (test.during)
            beside = std::thread(test.during);
        const RunResult result = Run(WithModule(test.arguments));
        if (beside.joinable())
            beside.join();
        EXPECT_EQ(result.status, test.status) << result.err;
        EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
        test.check();
        test.cleanup();
    }
    if (!skipped.empty())
        GTEST_SKIP() << "the other cases ran; skipped " << skipped;
}

} // namespace
