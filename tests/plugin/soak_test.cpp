// The whole road a host takes, 100,000 times over: importer, source, markup, read, clone, free.
// The process must not grow once the first rounds have warmed the fonts up. One source shown
// 100,000 face names and 1,000 sizes must stay within the text caches' bound. Labelled "soak";
// the sanitizer builds run fewer rounds, since their allocators hold freed memory back on
// purpose and would hide a leak in their own growth (they report leaks themselves).

#include "heap_in_use.h"
#include "loaded_plugin.h"
#include "marquill/raster/render_limits.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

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
