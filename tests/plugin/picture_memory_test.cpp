// The memory a source spends on its picture, measured as the live heap through the module
// loaded as a host loads it. Setting a markup and reading its frame hold at most two pictures
// (the new one and the one shown until then) above the text caches' bound; a picture too large
// to keep a copy of is shown in the block it was drawn in, so that the source then holds it once,
// and the same markup set again draws it again, as the host may have written into the frame.

#include "heap_in_use.h"
#include "loaded_plugin.h"
#include "marquill/raster/render_limits.h"
#include "picture_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using marquill_test::Digest;
using marquill_test::HeapInUse;
using marquill_test::HeapPeak;
using marquill_test::TextSource;
using TavrinBased::IRawVideoFrame;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;
// Under a sanitizer the pictures are drawn and checked, and the heap is not measured.
constexpr const char* kNotMeasured =
    "the sanitizers' allocators do not show in mallinfo2: the heap is not measured";

std::string Markup(unsigned size, const char* text)
{
    return "<font face=\"DejaVu Sans\" size=\"" + std::to_string(size) + "\">" + text + "</font>";
}

// What a read shows: the frame's size, whether its plane is laid out as the renderer promises
// (128-aligned, rows of exactly width x 4 bytes) and a digest of its pixels.
struct Shown {
    unsigned width = 0;
    unsigned height = 0;
    bool laidOut = false;
    uint64_t digest = 0;

    uint64_t bytes() const { return uint64_t{width} * height * 4; }
    bool operator==(const Shown&) const = default;
};

Shown ReadShown(TextSource& text)
{
    Shown shown;
    IRawVideoFrame* frame = text.Read();
    if (frame == nullptr)
        return shown;
    frame->GetDimension(&shown.width, &shown.height);
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    const unsigned char* data = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
    shown.laidOut = data != nullptr && reinterpret_cast<uintptr_t>(data) % 128 == 0 &&
                    pitch == shown.width * 4 && rowBytes == pitch && rows == shown.height;
    if (shown.laidOut)
        shown.digest = Digest(data, size_t{pitch} * rows);
    return shown;
}

// Writes over the frame's pixels, as a host may.
void Scribble(TextSource& text)
{
    IRawVideoFrame* frame = text.Read();
    ASSERT_NE(frame, nullptr);
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    unsigned char* data = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
    ASSERT_NE(data, nullptr);
    for (unsigned y = 0; y < rows; ++y)
        std::memset(data + size_t{y} * pitch, 0x5A, rowBytes);
}

double MiB(uint64_t bytes)
{
    return static_cast<double>(bytes) / kMiB;
}

} // namespace

// The largest picture the limits accept, "ii" at 10000 pixels (260 MB), after a smaller one of
// more than the kept size, then the same markup over what the host wrote, then a refused markup.
TEST(PictureMemory, TheLargestPictureHoldsTwoPicturesWhileDrawnAndOneOnceShown)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    // The thread's text engine and fonts are made by the first picture; the caches' bound
    // counts from there.
    ASSERT_TRUE(text.SetHTML(Markup(48, "ii").c_str()));
    const uint64_t baseline = HeapInUse();
    HeapPeak peak;

    ASSERT_TRUE(text.SetHTML(Markup(10000, "i").c_str()));
    const Shown narrow = ReadShown(text);
    ASSERT_TRUE(text.SetHTML(Markup(10000, "ii").c_str()));
    const Shown largest = ReadShown(text);
    const uint64_t shownOnce = HeapInUse() - baseline;
    ASSERT_GT(narrow.bytes(), TavrinBased::kMaxKeptPictureBytes);
    ASSERT_GT(largest.bytes(), narrow.bytes());
    EXPECT_TRUE(largest.laidOut);

    // Not kept: the same markup draws again, over what the host wrote into the frame.
    Scribble(text);
    ASSERT_TRUE(text.SetHTML(Markup(10000, "ii").c_str()));
    EXPECT_EQ(ReadShown(text), largest);
    // A refused markup leaves the picture.
    EXPECT_FALSE(text.SetHTML(Markup(10001, "ii").c_str()));
    EXPECT_EQ(ReadShown(text), largest);
    const uint64_t highest = peak.Highest() - baseline;
    if (marquill_test::kSanitizedHeap)
        GTEST_SKIP() << kNotMeasured;

    std::printf("picture %u x %u (%.1f MiB): the heap held at most %.1f MiB above the first "
                "picture, and %.1f MiB once it was shown\n",
                largest.width, largest.height, MiB(largest.bytes()), MiB(highest), MiB(shownOnce));
    EXPECT_LE(highest, 2 * largest.bytes() + TavrinBased::kTextCacheBound);
    EXPECT_LE(shownOnce, largest.bytes() + TavrinBased::kTextCacheBound);
}

// Pictures within the kept size keep their copy for the same markup, and a larger one taking
// the place of a smaller still holds no more than two pictures: the frame takes the block the
// new picture was drawn in before the copy is made. Both pictures are drawn once first, so that
// only the pictures' memory differs from the start.
TEST(PictureMemory, AKeptPictureGrowingHoldsTwoPictures)
{
    const std::string smaller = Markup(3400, "ii");
    const std::string larger = Markup(4800, "ii");
    TextSource text;
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(text.SetHTML(larger.c_str()));
    const Shown expected = ReadShown(text);
    ASSERT_LE(expected.bytes(), TavrinBased::kMaxKeptPictureBytes);
    ASSERT_TRUE(text.SetHTML(smaller.c_str()));
    const Shown first = ReadShown(text);
    ASSERT_LT(first.bytes(), expected.bytes());
    ASSERT_TRUE(text.SetHTML(Markup(48, "ii").c_str()));
    const uint64_t baseline = HeapInUse();

    HeapPeak peak;
    ASSERT_TRUE(text.SetHTML(smaller.c_str()));
    ASSERT_TRUE(text.SetHTML(larger.c_str()));
    EXPECT_EQ(ReadShown(text), expected);
    const uint64_t highest = peak.Highest() - baseline;
    // Kept: the same markup over what the host wrote shows the picture drawn.
    Scribble(text);
    ASSERT_TRUE(text.SetHTML(larger.c_str()));
    EXPECT_EQ(ReadShown(text), expected);
    if (marquill_test::kSanitizedHeap)
        GTEST_SKIP() << kNotMeasured;

    std::printf("%.1f MiB, then %.1f MiB: the heap held at most %.1f MiB more\n",
                MiB(first.bytes()), MiB(expected.bytes()), MiB(highest));
    // The glyph images of one line at these sizes take a few MiB while it is drawn.
    EXPECT_LE(highest, 2 * expected.bytes() + 16 * kMiB);
}
