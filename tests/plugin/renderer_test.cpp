// A long-lived source, driven through the loaded module as a host drives it, must show exactly
// what a fresh source shows of each markup, whatever the host wrote into the frames it was given
// before, whatever was refused in between, and however often a markup is set again: the frame
// and the renderer pass pixel blocks back and forth, and none may carry a byte of an earlier
// picture or of the host's into the next.

#include "frame_pixels.h"
#include "heap_in_use.h"
#include "loaded_plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using marquill_test::Picture;
using marquill_test::ReadLastError;
using marquill_test::ReadPicture;
using marquill_test::SamePicture;
using marquill_test::TextSource;
using TavrinBased::IRawVideoFrame;

namespace {

constexpr unsigned char kScribble = 0x5A;

std::string Font(const std::string& attributes, const std::string& text)
{
    return "<font face=\"DejaVu Sans\" " + attributes + ">" + text + "</font>";
}

// What a host reads of a frame besides its pixels, and how its plane is laid out: 128-aligned,
// rows of exactly width x 4 bytes, one row per pixel row.
struct FrameLook {
    unsigned format = 0;
    unsigned width = 0;
    unsigned height = 0;
    bool topDown = false;
    bool packed = false;
    bool modifiable = false;
    bool interlaced = false;
    unsigned buffers = 0;
    unsigned totalSize = 0;
    double dar = 0;
    bool laidOut = false;

    bool operator==(const FrameLook&) const = default;
};

FrameLook LookOf(IRawVideoFrame& frame)
{
    FrameLook look;
    look.format = frame.GetPixelFormat();
    frame.GetDimension(&look.width, &look.height);
    look.topDown = frame.IsTopDown();
    look.packed = frame.IsPacked();
    look.modifiable = frame.CanBeModified();
    look.interlaced = frame.IsInterlaced();
    look.buffers = frame.GetBufferCount();
    look.totalSize = frame.GetTotalSize();
    look.dar = frame.GetDAR();
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    const unsigned char* data = frame.GetBuffer(0, &rowBytes, &pitch, &rows);
    look.laidOut = data != nullptr && reinterpret_cast<uintptr_t>(data) % 128 == 0 &&
                   pitch == look.width * 4 && rowBytes == pitch && rows == look.height;
    return look;
}

// What a fresh source shows of `markup`.
struct Shown {
    FrameLook look;
    Picture picture;
};

Shown FreshlyShown(const std::string& markup)
{
    TextSource fresh;
    if (!fresh.ok() || !fresh.SetHTML(markup.c_str()))
        return {};
    IRawVideoFrame* frame = fresh.Read();
    if (frame == nullptr)
        return {};
    return {LookOf(*frame), ReadPicture(frame)};
}

void ExpectShows(TextSource& text, const Shown& expected)
{
    IRawVideoFrame* frame = text.Read();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(LookOf(*frame), expected.look);
    EXPECT_TRUE(SamePicture(ReadPicture(frame), expected.picture));
}

// Writes over every byte of the frame's pixels, as a host may; returns where they are.
const unsigned char* Scribble(TextSource& text)
{
    IRawVideoFrame* frame = text.Read();
    if (frame == nullptr)
        return nullptr;
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    unsigned char* data = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
    for (unsigned y = 0; data != nullptr && y < rows; ++y)
        std::memset(data + size_t{y} * pitch, kScribble, rowBytes);
    return data;
}

// A markup that fails (`fail()` returns false, leaving `code`) must leave the frame exactly as
// the host left it: the same block, the same size and look, and the host's own bytes in it.
template <typename Fail>
void ExpectFailureLeavesTheFrame(TextSource& text, const Shown& shown, int code, Fail fail)
{
    const unsigned char* scribbled = Scribble(text);
    ASSERT_NE(scribbled, nullptr);
    EXPECT_FALSE(fail());
    EXPECT_EQ(ReadLastError().code, code);
    IRawVideoFrame* frame = text.Read();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(LookOf(*frame), shown.look);
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    const unsigned char* data = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
    ASSERT_EQ(data, scribbled);
    for (unsigned y = 0; y < rows; ++y) {
        const unsigned char* row = data + size_t{y} * pitch;
        ASSERT_TRUE(
            std::all_of(row, row + rowBytes, [](unsigned char b) { return b == kScribble; }))
            << "row " << y;
    }
}

void ExpectRefusalLeavesTheFrame(TextSource& text, const Shown& shown)
{
    ExpectFailureLeavesTheFrame(text, shown, 10021010, [&] {
        return text.SetHTML(Font("size=\"100000\"", "refused").c_str());
    });
}

// The process's address space capped `headroom` bytes above what it has mapped, while the cap
// lives: a larger allocation then fails as it would on a machine out of memory.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(uint64_t headroom)
    {
        if (getrlimit(RLIMIT_AS, &previous_) != 0)
            return;
        rlimit cap = previous_;
        cap.rlim_cur = static_cast<rlim_t>(MappedBytes() + headroom);
        capped_ = cap.rlim_cur < previous_.rlim_max && setrlimit(RLIMIT_AS, &cap) == 0;
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    ~AddressSpaceCap()
    {
        if (capped_)
            setrlimit(RLIMIT_AS, &previous_);
    }

    bool capped() const { return capped_; }

private:
    static uint64_t MappedBytes()
    {
        unsigned long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%lu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        return uint64_t{pages} * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    }

    rlimit previous_{};
    bool capped_ = false;
};

} // namespace

// The markups in an order that makes the blocks grow (12, 48, 144, 288 pixels), shrink far
// below a block of more than a mebibyte (288, then 12), and change shape (styles, Arabic,
// emoji, stacked marks). Each is shown after the host scribbled over the frame of the one
// before, then a refused markup, then the same markup 1, 2 and 3 times more with the host
// scribbling over each frame.
TEST(Renderer, LongLivedSourceShowsWhatAFreshSourceShowsWhateverTheHostWrote)
{
    const std::string kMarkups[] = {
        Font("size=\"12\"", "Hello, World! 00:00:00:01"),
        Font("size=\"48\"", "Hello, World! 00:00:00:02"),
        Font("size=\"144\" color=\"#FFFFFF\"", "Hello, World! 00:00:00:03"),
        Font("size=\"288\" color=\"#FFFFFF\"", "Hello, World! 00:00:00:04"),
        Font("size=\"12\"", "Hello, World! 00:00:00:05"),
        Font("size=\"48\" color=\"#80FF0000\" fontstyle=\"bold italic underline strikeline\"",
             "Hello, World! 00:00:00:06"),
        Font("size=\"48\"", "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 "
                            "\xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85"),
        "<font size=\"48\">&#x1F3AC;&#x1F44D;&#x1F3FD; emoji</font>",
        "<font size=\"40\">g&#x330;&#x324; a&#x301;&#x302;&#x303;</font>",
        Font("size=\"144\" fontstyle=\"underline\"", "under"),
        Font("size=\"48\"", "Hello, World! 00:00:00:02"),
    };
    TextSource text;
    ASSERT_TRUE(text.ok());
    for (const std::string& markup : kMarkups) {
        SCOPED_TRACE(markup);
        const Shown fresh = FreshlyShown(markup);
        ASSERT_GT(fresh.picture.width, 0u);
        ASSERT_TRUE(fresh.look.laidOut);

        Scribble(text);
        ASSERT_TRUE(text.SetHTML(markup.c_str()));
        ExpectShows(text, fresh);
        ExpectRefusalLeavesTheFrame(text, fresh);
        for (int again = 1; again <= 3; ++again) {
            SCOPED_TRACE("set again, time " + std::to_string(again));
            Scribble(text);
            ASSERT_TRUE(text.SetHTML(markup.c_str()));
            ExpectShows(text, fresh);
        }
        Scribble(text);
    }
}

// Markups that alternate never repeat the one shown, so every picture is drawn into the block
// the frame gave back after the host scribbled over it.
TEST(Renderer, AlternatingMarkupsDrawIntoTheBlocksTheFrameGaveBack)
{
    const std::string kPairs[][2] = {
        {Font("size=\"48\"", "first"), Font("size=\"48\"", "second")},
        {Font("size=\"30\"", "a narrow one"), Font("size=\"60\"", "a wide and tall one")},
        {Font("size=\"144\"", "large"), Font("size=\"12\"", "small")},
    };
    for (const auto& pair : kPairs) {
        SCOPED_TRACE(pair[0] + " / " + pair[1]);
        const Shown fresh[2] = {FreshlyShown(pair[0]), FreshlyShown(pair[1])};
        ASSERT_GT(fresh[0].picture.width, 0u);
        ASSERT_GT(fresh[1].picture.width, 0u);
        TextSource text;
        ASSERT_TRUE(text.ok());
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            Scribble(text);
            ASSERT_TRUE(text.SetHTML(pair[round % 2].c_str()));
            ExpectShows(text, fresh[round % 2]);
        }
    }
}

// Memory running out for a picture (one of 248 MiB, with the address space capped 64 MiB above
// what the process has mapped) fails with 10021007 and leaves the frame as it was: after the
// markup shown was set once (the frame's old block waits to be drawn in) and three times (the
// picture is kept). The same markup then shows its picture again.
TEST(Renderer, MemoryRunningOutLeavesTheFrameAndReportsNoMemory)
{
    if (marquill_test::kSanitizedHeap)
        GTEST_SKIP() << "the sanitizers' allocators stop the process rather than fail a request";
    const std::string shown = Font("size=\"48\"", "Hello, World! 00:00:00:01");
    const std::string large = Font("size=\"10000\"", "ii");
    const Shown fresh = FreshlyShown(shown);
    ASSERT_GT(fresh.picture.width, 0u);
    for (int times : {1, 3}) {
        SCOPED_TRACE("shown " + std::to_string(times) + " times");
        TextSource text;
        ASSERT_TRUE(text.ok());
        for (int i = 0; i < times; ++i)
            ASSERT_TRUE(text.SetHTML(shown.c_str()));
        ExpectFailureLeavesTheFrame(text, fresh, 10021007, [&] {
            AddressSpaceCap cap(uint64_t{64} << 20);
            EXPECT_TRUE(cap.capped());
            return text.SetHTML(large.c_str());
        });
        ASSERT_TRUE(text.SetHTML(shown.c_str()));
        ExpectShows(text, fresh);
    }
}
