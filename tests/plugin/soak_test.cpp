// The whole road a host takes, 100,000 times over: importer, source, markup, read, clone, free.
// The process must not grow once the first rounds have warmed the fonts up. One source shown
// 100,000 face names and 1,000 sizes must stay within the text caches' bound. A thread's mixed
// run of scripts, faces, styles and sizes keeps its resident size (RssAnon, which counts what the
// C library holds of freed memory as well as what is live, and the font files' bytes) within the
// engine's bound, and gives it back when the thread ends, eight threads side by side too. Labelled
// "soak"; the sanitizer builds run fewer rounds, since their allocators hold freed memory back on
// purpose and would hide a leak in their own growth (they report leaks themselves).

#include "heap_in_use.h"
#include "loaded_plugin.h"
#include "marquill/raster/render_limits.h"
#include "mixed_titles.h"

#include <gtest/gtest.h>

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using marquill_test::HeapInUse;
using marquill_test::MakeImporter;
using marquill_test::SourcePtr;
using marquill_test::TextSource;

namespace {

constexpr bool kSanitized = marquill_test::kSanitizedHeap;

constexpr int kRounds = kSanitized ? 2000 : 100000;
constexpr int kWarmUpRounds = kSanitized ? 200 : 2000;
constexpr long kAllowedGrowth = 4L * 1024 * 1024;

long ResidentBytes()
{
    long size = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1;
    const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// One round of the road; false when any step fails.
bool Round(int round)
{
    marquill_test::ImporterPtr importer = MakeImporter();
    if (importer == nullptr)
        return false;
    SourcePtr source(importer->CreateRawSource(0, 0, 0));
    if (source == nullptr)
        return false;
    auto* render =
        static_cast<TavrinBased::ISimpleHTMLRender*>(source->GetInterface("ISimpleHTMLRender"));
    if (render == nullptr)
        return false;
    const std::string markup = "<font face=\"DejaVu Sans\" size=\"18\" color=\"#C0FFFFFF\">Soak " +
                               std::to_string(round) + "</font>";
    render->SetHTML(markup.c_str());
    if (GetZelkorException()->GetExceptionCode() != 0)
        return false;
    source->Seek(0);
    TavrinBased::FrameInfo info{};
    if (!source->ReadFrame(&info, TavrinBased::DesireType{}, 0) || info.frame == nullptr)
        return false;
    TavrinBased::IRawVideoFrame* copy = info.frame->Clone();
    if (copy == nullptr)
        return false;
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    const unsigned char* pixels = copy->GetBuffer(0, &rowBytes, &pitch, &rows);
    const bool readable = pixels != nullptr && rows > 0 && rowBytes > 0;
    if (readable) {
        // The copy's last byte is inside its buffer.
        volatile unsigned char last = pixels[size_t{pitch} * (rows - 1) + rowBytes - 1];
        (void)last;
    }
    copy->Free();
    return readable;
}

} // namespace

TEST(Soak, TheWholeRoadDoesNotGrow)
{
    int failures = 0;
    for (int round = 0; round < kWarmUpRounds; ++round)
        failures += Round(round) ? 0 : 1;
    const long warm = ResidentBytes();
    ASSERT_GT(warm, 0);
    for (int round = kWarmUpRounds; round < kRounds; ++round)
        failures += Round(round) ? 0 : 1;
    const long grown = ResidentBytes() - warm;
    EXPECT_EQ(failures, 0);
    std::printf("%d rounds; resident memory after the warm-up %ld KiB, grown by %ld KiB\n", kRounds,
                warm / 1024, grown / 1024);
    if (!kSanitized) {
        EXPECT_LE(grown, kAllowedGrowth);
    }
}

TEST(Soak, ManyFacesAndSizesStayWithinTheCacheBound)
{
    const int faces = kSanitized ? 2000 : 100000;
    const unsigned sizes = kSanitized ? 100 : 1000;
    TextSource text;
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(text.SetHTML("<font face=\"DejaVu Sans\" size=\"48\">Hg</font>"));
    // What the caches hold is what the heap holds live; the resident size also counts what
    // the allocator keeps of freed memory, and is shown for comparison.
    const uint64_t first = HeapInUse();
    const long firstResident = ResidentBytes();
    uint64_t highest = first;
    long highestResident = firstResident;
    uint64_t largestPicture = 0;
    int failures = 0;
    const auto show = [&](const std::string& markup) {
        failures += text.SetHTML(markup.c_str()) ? 0 : 1;
        unsigned width = 0;
        unsigned height = 0;
        text.Read()->GetDimension(&width, &height);
        largestPicture = std::max(largestPicture, uint64_t{width} * height * 4);
        highest = std::max(highest, HeapInUse());
        highestResident = std::max(highestResident, ResidentBytes());
    };
    for (int i = 0; i < faces; ++i)
        show("<font face=\"No Such Face " + std::to_string(i) + "\" size=\"24\">Face</font>");
    for (unsigned size = 12; size < 12 + sizes; ++size)
        show("<font face=\"DejaVu Sans\" size=\"" + std::to_string(size) + "\">Hg</font>");
    // Large sizes, whose glyph images alone pass the caches' budget in a few steps.
    for (unsigned size = 100; size <= 3000; size += kSanitized ? 500 : 25)
        show("<font face=\"DejaVu Sans\" size=\"" + std::to_string(size) + "\">Hg</font>");
    EXPECT_EQ(failures, 0);
    const uint64_t grown = highest - first;
    std::printf("%d faces and %u sizes; the heap held at most %llu KiB more than after the "
                "first picture (resident size: %ld KiB more); the largest picture %llu KiB\n",
                faces, sizes, static_cast<unsigned long long>(grown / 1024),
                (highestResident - firstResident) / 1024,
                static_cast<unsigned long long>(largestPicture / 1024));
    // The caches' bound, and the renderer's two pictures: the one shown (or the kept copy of
    // it) and the one being drawn.
    if (!kSanitized) {
        EXPECT_LE(grown, TavrinBased::kTextCacheBound + 2 * largestPicture);
        // What the allocator keeps of freed memory stays within half of what was live.
        EXPECT_LE(static_cast<double>(highestResident - firstResident),
                  1.5 * static_cast<double>(grown));
    }
}

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// Under a sanitizer the titles are drawn and checked, and the resident size is not measured.
constexpr const char* kResidentNotMeasured =
    "the sanitizers' allocators hold freed memory back and map shadow memory: the resident size "
    "is not measured";

// Titles of one thread's mixed run, and the pixels between its sizes; MARQUILL_SOAK_TITLES
// asks for another number of titles a thread, for a longer soak run by hand.
constexpr uint64_t kMixedTitles = kSanitized ? 500 : 6000;
constexpr unsigned kMixedSizeStep = kSanitized ? 13 : 3;
constexpr int kThreads = 8;
constexpr uint64_t kTitlesPerThread = kSanitized ? 120 : 1000;

uint64_t TitlesOfARun(uint64_t standard)
{
    const char* asked = std::getenv("MARQUILL_SOAK_TITLES");
    return asked != nullptr && std::atoll(asked) > 0 ? static_cast<uint64_t>(std::atoll(asked))
                                                     : standard;
}

// The largest font file the test fonts have (tests/fonts/fonts.conf).
uint64_t LargestTestFontFile()
{
    uint64_t largest = 0;
    for (const char* pattern : {"/usr/share/fonts/truetype/dejavu/DejaVu*.ttf",
                                "/usr/share/fonts/truetype/liberation2/Liberation*.ttf",
                                "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf",
                                "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
                                "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"}) {
        glob_t found{};
        if (glob(pattern, 0, nullptr, &found) == 0) {
            for (size_t i = 0; i < found.gl_pathc; ++i) {
                struct stat file {};
                if (stat(found.gl_pathv[i], &file) == 0)
                    largest = std::max(largest, static_cast<uint64_t>(file.st_size));
            }
        }
        globfree(&found);
    }
    return largest;
}

// What the C library may keep resident for a thread's engine beyond what the engine holds
// after a run whose largest picture was `largestPicture` bytes: the free top of the thread's
// arena, which it hands back only past its trim threshold (twice the largest block it has
// freed from a mapping of its own: a picture or a font file's bytes), and the partly used pages
// of its free blocks.
uint64_t ArenaAllowance(uint64_t largestPicture)
{
    return 2 * std::max(largestPicture, LargestTestFontFile()) + 8 * kMiB;
}

// What the C library may keep resident of `threads` threads' arenas once they have ended and
// their engines have handed the heap back, after runs whose largest picture was
// `largestPicture` bytes: partly used pages, and the free top of an arena below the trim
// threshold (twice the largest block freed from a mapping of its own), which a trim of the
// heap leaves alone. Where the top lies depends on the order of the last allocations, so one
// arena's worth is allowed whatever the code between them.
long long AfterEndAllowance(int threads, uint64_t largestPicture)
{
    return static_cast<long long>((4 + 2 * threads) * kMiB +
                                  2 * std::max(largestPicture, LargestTestFontFile()));
}

// The process's resident anonymous memory after one small title on this thread, so that the
// module, fontconfig's configuration and this thread's engine are in place before a run.
long long ResidentWhenWarm()
{
    TextSource warm;
    EXPECT_TRUE(warm.ok() && warm.SetHTML(marquill_test::kSmallTitle));
    return marquill_test::ResidentAnonymousBytes();
}

} // namespace

// One thread draws a mixed run and then a small title: what stays resident for it is what its
// engine keeps between titles, within the engine's bound and what the C library keeps of freed
// memory; once the thread has ended, all of it is given back.
TEST(Soak, AMixedRunStaysWithinTheEngineBoundAndGoesWithItsThread)
{
    const uint64_t titles = TitlesOfARun(kMixedTitles);
    const long long before = ResidentWhenWarm();
    ASSERT_GT(before, 0);
    long long afterRun = 0;
    marquill_test::MixedRun run;
    std::thread drawer([&] {
        TextSource text;
        ASSERT_TRUE(text.ok());
        run = marquill_test::DrawMixedTitles(text, 0, titles, kMixedSizeStep);
        afterRun = marquill_test::ResidentAnonymousBytes();
    });
    drawer.join();
    const long long afterEnd = marquill_test::ResidentAnonymousBytes();
    EXPECT_EQ(run.failures, 0);
    std::printf("%llu titles on one thread; resident (RssAnon) %lld KiB when warm, %lld KiB more "
                "after the run, %lld KiB more once the thread ended; the largest picture %llu "
                "KiB\n",
                static_cast<unsigned long long>(titles), before / 1024, (afterRun - before) / 1024,
                (afterEnd - before) / 1024,
                static_cast<unsigned long long>(run.largestPicture / 1024));
    if (kSanitized)
        GTEST_SKIP() << kResidentNotMeasured;
    EXPECT_LE(static_cast<uint64_t>(afterRun - before),
              TavrinBased::kTextCacheBound + ArenaAllowance(run.largestPicture));
    EXPECT_LE(afterEnd - before, AfterEndAllowance(1, run.largestPicture));
}

// Eight threads draw mixed runs side by side: at the most each holds its engine's share, and
// once all have ended the memory their engines held is given back.
TEST(Soak, EightThreadsGiveBackWhatTheirEnginesHeld)
{
    const uint64_t titles = TitlesOfARun(kTitlesPerThread);
    const long long before = ResidentWhenWarm();
    ASSERT_GT(before, 0);
    std::vector<marquill_test::MixedRun> runs(kThreads);
    std::atomic<int> running{kThreads};
    std::vector<std::thread> drawers;
    for (int t = 0; t < kThreads; ++t) {
        drawers.emplace_back([&, t] {
            TextSource text;
            if (text.ok())
                runs[t] = marquill_test::DrawMixedTitles(text, titles * t, titles, kMixedSizeStep);
            else
                runs[t].failures = 1;
            --running;
        });
    }
    long long peak = before;
    while (running.load() > 0) {
        peak = std::max(peak, marquill_test::ResidentAnonymousBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (std::thread& drawer : drawers)
        drawer.join();
    const long long afterEnd = marquill_test::ResidentAnonymousBytes();
    uint64_t allowance = 0;
    uint64_t largestPicture = 0;
    for (int t = 0; t < kThreads; ++t) {
        largestPicture = std::max(largestPicture, runs[t].largestPicture);
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(runs[t].failures, 0);
        // Its engine's share, its arena's, and the two pictures its source holds while drawing.
        allowance += TavrinBased::kTextCacheBound + ArenaAllowance(runs[t].largestPicture) +
                     2 * runs[t].largestPicture;
    }
    std::printf("%d threads of %llu titles; resident (RssAnon) %lld KiB when warm, at most %lld "
                "KiB more while they drew, %lld KiB more once all had ended\n",
                kThreads, static_cast<unsigned long long>(titles), before / 1024,
                (peak - before) / 1024, (afterEnd - before) / 1024);
    if (kSanitized)
        GTEST_SKIP() << kResidentNotMeasured;
    EXPECT_LE(static_cast<uint64_t>(peak - before), allowance);
    EXPECT_LE(afterEnd - before, AfterEndAllowance(kThreads, largestPicture));
}
