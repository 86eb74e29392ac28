// Reused bitmap memory must hand out zero bytes whatever the pictures before it left, and the
// rasteriser drawing into it must draw exactly what it draws into new memory.

#include "bitmap_context.h"
#include "render_limits.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace TavrinBased;

TEST(BitmapMemory, HandsOutZeroBytesAfterAnyPicture)
{
    BitmapMemory memory;
    // Growing, shrinking within the block, and shrinking far below a large block.
    for (size_t bytes : {size_t{8192}, size_t{100}, size_t{4096}, size_t{64}, size_t{8192},
                         size_t{8 << 20}, size_t{4096}, size_t{8192}}) {
        SCOPED_TRACE(bytes);
        unsigned char* block = memory.ZeroFilled(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
        std::memset(block, 0xA5, bytes); // the drawing
    }
}

// Drawers that say which box they drew into, and drawers that do not, one after another: the
// box a picture drew into is all the next one clears, and a larger picture before a boxed one
// leaves no bytes behind.
TEST(BitmapMemory, HandsOutZeroBytesAfterBoxedPictures)
{
    const struct {
        unsigned width, height;
        bool boxed;
    } kPictures[] = {{64, 32, false}, {16, 8, true},  {64, 32, true}, {10, 10, true},
                     {20, 40, false}, {20, 40, true}, {40, 20, true}, {8, 8, false}};
    BitmapMemory memory;
    for (const auto& picture : kPictures) {
        SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
        const size_t bytes = size_t{picture.width} * picture.height * 4;
        unsigned char* block = memory.ZeroFilled(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
        if (!picture.boxed) {
            std::memset(block, 0xA5, bytes);
            continue;
        }
        // Rows 1 to height - 2, columns 2 to width - 3.
        for (unsigned row = 1; row + 1 < picture.height; ++row)
            std::memset(block + (size_t{row} * picture.width + 2) * 4, 0x5A,
                        size_t{picture.width - 4} * 4);
        memory.Drawn(picture.width, 2, 1, picture.width - 2, picture.height - 1);
    }
}

// A frame's keeper takes the block with the picture in it, 128-aligned as a frame's pixels are;
// a copy kept afterwards is the picture, and what is handed out after either is zero again (a
// copy's block is rounded up, and the bytes past the picture are zero too).
TEST(BitmapMemory, HandsItsPictureToAKeeperAndKeepsACopyLikeADrawnOne)
{
    constexpr size_t kBytes = 1000;
    const auto allZero = [](const unsigned char* block, size_t bytes) {
        return std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; });
    };
    BitmapMemory memory;
    unsigned char* block = memory.ZeroFilled(kBytes);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 128, 0u);
    for (size_t i = 0; i < kBytes; ++i)
        block[i] = static_cast<unsigned char>(i * 7 + 1);
    const std::vector<unsigned char> picture(block, block + kBytes);

    aligned_res_keeper keeper(64, 128);
    memory.HandOver(keeper);
    EXPECT_EQ(keeper.get(), block);
    ASSERT_GE(keeper.size(), kBytes);
    EXPECT_EQ(std::memcmp(keeper.get(), picture.data(), kBytes), 0);
    EXPECT_EQ(memory.Data(), nullptr);

    ASSERT_TRUE(memory.KeepCopy(keeper.get(), kBytes));
    ASSERT_NE(memory.Data(), nullptr);
    EXPECT_NE(memory.Data(), keeper.get());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.Data()) % 128, 0u);
    EXPECT_EQ(std::memcmp(memory.Data(), picture.data(), kBytes), 0);
    for (size_t bytes : {size_t{1024}, size_t{100}, size_t{8192}}) {
        SCOPED_TRACE(bytes);
        unsigned char* next = memory.ZeroFilled(bytes);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(allZero(next, bytes));
        std::memset(next, 0xA5, bytes);
    }

    // After a hand-over the next picture takes a block of its own.
    memory.HandOver(keeper);
    unsigned char* fresh = memory.ZeroFilled(kBytes);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, keeper.get());
    EXPECT_TRUE(allZero(fresh, kBytes));
}

TEST(BitmapMemory, RasteriserDrawsIntoItWhatItDrawsIntoNewMemory)
{
    const struct {
        const char* text;
        unsigned size;
        unsigned flags;
    } kLines[] = {
        {"A long line of text to start with, wider than what follows", 40, 0},
        {"Short", 20, StyleUnderline},
        {"g\xcc\xb0\xcc\xa4 \xf0\x9f\x8e\xac", 64, StyleStrikeline | StyleBold},
        {"Tab\there", 12, StyleItalic},
        {"x", 200, 0},
        {"Short", 20, StyleUnderline},
    };
    BitmapMemory memory;
    for (const auto& line : kLines) {
        SCOPED_TRACE(line.text);
        const color_t colour{200, 100, 50, 180};
        const TextRaster fresh =
            RasteriseTextLine(line.flags, line.size, line.text, "DejaVu Sans", colour);
        const TextRaster reused =
            RasteriseTextLine(line.flags, line.size, line.text, "DejaVu Sans", colour, &memory);
        ASSERT_EQ(fresh.refusal, RasterRefusal::None);
        ASSERT_EQ(reused.refusal, RasterRefusal::None);
        EXPECT_EQ(reused.bitmap, nullptr);
        ASSERT_EQ(reused.width, fresh.width);
        ASSERT_EQ(reused.height, fresh.height);
        const auto* expected =
            static_cast<const unsigned char*>(BitmapContextGetData(fresh.bitmap.get()));
        EXPECT_EQ(std::memcmp(memory.Data(), expected, size_t{fresh.width} * 4 * fresh.height), 0);
    }
}

// A block taken from a frame's keeper may have been written anywhere, up to its whole size, so
// every picture handed out of it must be zero: one that uses all of it, one that uses part and
// then a larger one in the same block, after drawers that say their box and drawers that do
// not. The keeper takes each picture with the block it was drawn in; a block much larger than
// the next picture is given back rather than reused.
TEST(BitmapMemory, HandsOutZeroBytesOfBlocksTakenFromAKeeper)
{
    const struct {
        unsigned width, height;
        bool boxed;
        bool exchanged; // the keeper takes the picture, and its block comes back scribbled
    } kPictures[] = {
        {32, 32, true, true},    {16, 16, true, false}, {64, 64, false, false},
        {64, 64, true, true},    {32, 32, true, true},  {64, 64, true, true},
        {1024, 512, true, true}, {16, 16, false, true}, {16, 16, true, true},
        {40, 20, false, false},  {64, 64, true, false},
    };
    BitmapMemory memory;
    aligned_res_keeper keeper(64 * 64 * 4, 128);
    std::memset(keeper.get(), 0xC3, keeper.size());
    // The block the memory holds and its size, as far as the test has seen them.
    const unsigned char* held = nullptr;
    size_t heldBytes = 0;
    for (const auto& picture : kPictures) {
        SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
        const size_t bytes = size_t{picture.width} * picture.height * 4;
        unsigned char* block = memory.ZeroFilled(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
        if (held != nullptr) {
            EXPECT_EQ(block == held, BlockWorthKeeping(heldBytes, bytes));
        }
        if (block != held) {
            held = block;
            heldBytes = (bytes + 127) / 128 * 128;
        }
        if (picture.boxed) {
            for (unsigned row = 1; row + 1 < picture.height; ++row)
                std::memset(block + (size_t{row} * picture.width + 2) * 4, 0x5A,
                            size_t{picture.width - 4} * 4);
            memory.Drawn(picture.width, 2, 1, picture.width - 2, picture.height - 1);
        } else {
            std::memset(block, 0xA5, bytes);
        }
        if (!picture.exchanged)
            continue;
        const std::vector<unsigned char> drawn(block, block + bytes);
        unsigned char* const given = keeper.get();
        const size_t givenBytes = keeper.size();
        memory.Exchange(keeper);
        EXPECT_EQ(keeper.get(), block);
        ASSERT_GE(keeper.size(), bytes);
        EXPECT_EQ(std::memcmp(keeper.get(), drawn.data(), bytes), 0);
        EXPECT_EQ(memory.Data(), given);
        held = given;
        heldBytes = givenBytes;
        // The host writes all over the frame's block, past the picture too.
        std::memset(keeper.get(), 0xC3, keeper.size());
    }
}
