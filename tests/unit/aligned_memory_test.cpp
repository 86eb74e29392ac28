// Aligned heap blocks and the two keepers that own heap blocks.

#include "aligned_memory.h"
#include "error_codes.h"
#include "res_keeper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// A size for which size + alignment + 8 does not fit in 32 bits: such a request is refused.
constexpr uint32_t kUnsizable = UINT32_MAX - 4;

struct Header {
    uint32_t pad;
    uint32_t size;
};

Header HeaderOf(const void* block)
{
    Header header;
    std::memcpy(&header, static_cast<const unsigned char*>(block) - 8, sizeof header);
    return header;
}

uintptr_t Address(const void* block)
{
    return reinterpret_cast<uintptr_t>(block);
}

void Fill(void* block, uint32_t size)
{
    auto* bytes = static_cast<unsigned char*>(block);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
}

bool HoldsFill(const void* block, uint32_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (uint32_t i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<unsigned char>(i * 7 + 1))
            return false;
    }
    return true;
}

// ---- _aligned_malloc -------------------------------------------------------------------------

TEST(AlignedMalloc, PlacesTheBlockOnTheAlignmentWithItsHeaderBefore)
{
    for (uint32_t alignment : {1u, 2u, 3u, 7u, 16u, 24u, 100u, 128u, 4096u}) {
        for (uint32_t size : {0u, 1u, 13u, 6400u}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", alignment " << alignment);
            void* block = _aligned_malloc(size, alignment);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(Address(block) % alignment, 0u);
            const Header header = HeaderOf(block);
            EXPECT_LT(header.pad, alignment);
            EXPECT_EQ(header.size, size);
            std::memset(block, 0xA5, size); // the whole size is usable
            _aligned_free(block);
        }
    }
}

TEST(AlignedMalloc, TakesAlignmentZeroAsOne)
{
    for (uint32_t alignment : {0u, 1u}) {
        SCOPED_TRACE(alignment);
        void* block = _aligned_malloc(10, alignment);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(HeaderOf(block).pad, 0u); // the block starts right after the header
        EXPECT_EQ(HeaderOf(block).size, 10u);
        _aligned_free(block);
    }
}

TEST(AlignedMalloc, GivesAValidBlockForZeroBytes)
{
    void* block = _aligned_malloc(0, 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Address(block) % 64, 0u);
    EXPECT_EQ(HeaderOf(block).size, 0u);
    _aligned_free(block);
}

TEST(AlignedMalloc, RefusesARequestThatCannotBeSized)
{
    EXPECT_EQ(_aligned_malloc(kUnsizable, 1), nullptr);
    EXPECT_EQ(_aligned_malloc(UINT32_MAX, 0), nullptr);
    EXPECT_EQ(_aligned_malloc(16, UINT32_MAX - 8), nullptr);
}

TEST(AlignedFree, IgnoresNull)
{
    _aligned_free(nullptr);
}

// ---- _aligned_realloc ------------------------------------------------------------------------

TEST(AlignedRealloc, OfNullAllocates)
{
    void* block = _aligned_realloc(nullptr, 40, 24);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Address(block) % 24, 0u);
    EXPECT_LT(HeaderOf(block).pad, 24u);
    EXPECT_EQ(HeaderOf(block).size, 40u);
    _aligned_free(block);
}

TEST(AlignedRealloc, CarriesTheSmallerOfTheTwoSizes)
{
    const struct {
        uint32_t oldSize, newSize, oldAlignment, newAlignment;
    } cases[] = {
        {16, 4000, 16, 16}, // growing keeps the old bytes
        {4000, 16, 16, 16}, // shrinking keeps the new size's bytes
        {100, 100, 0, 128}, // the alignment may change
        {100, 57, 128, 3},  {0, 10, 8, 8}, {10, 0, 8, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldSize << " -> " << c.newSize << ", alignment "
                                        << c.oldAlignment << " -> " << c.newAlignment);
        void* block = _aligned_malloc(c.oldSize, c.oldAlignment);
        ASSERT_NE(block, nullptr);
        Fill(block, c.oldSize);
        void* moved = _aligned_realloc(block, c.newSize, c.newAlignment);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(Address(moved) % (c.newAlignment == 0 ? 1 : c.newAlignment), 0u);
        EXPECT_EQ(HeaderOf(moved).size, c.newSize);
        EXPECT_TRUE(HoldsFill(moved, c.oldSize < c.newSize ? c.oldSize : c.newSize));
        std::memset(moved, 0, c.newSize);
        _aligned_free(moved);
    }
}

TEST(AlignedRealloc, ReleasesTheOldBlockWhenRefused)
{
    // The leak checker of the sanitizer build sees it if the old block stays allocated.
    void* block = _aligned_malloc(64, 32);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(_aligned_realloc(block, kUnsizable, 32), nullptr);
}

// ---- aligned_res_keeper ----------------------------------------------------------------------

TEST(AlignedResKeeper, StartsEmpty)
{
    aligned_res_keeper keeper(128);
    EXPECT_EQ(keeper.get(), nullptr);
    EXPECT_EQ(keeper.size(), 0u);
    EXPECT_EQ(keeper.alignment(), 128u);
    aligned_res_keeper defaulted;
    EXPECT_EQ(defaulted.alignment(), 0u);
    EXPECT_EQ(defaulted.get(), nullptr);
}

TEST(AlignedResKeeper, HoldsAnAlignedBlockOfTheSizeAsked)
{
    aligned_res_keeper keeper(6400, 128);
    ASSERT_NE(keeper.get(), nullptr);
    EXPECT_EQ(keeper.size(), 6400u);
    EXPECT_EQ(Address(keeper.get()) % 128, 0u);
    std::memset(keeper.get(), 0, keeper.size());
}

TEST(AlignedResKeeper, HoldsANonNullBlockOfZeroBytes)
{
    aligned_res_keeper keeper(0, 24);
    EXPECT_NE(keeper.get(), nullptr);
    EXPECT_EQ(keeper.size(), 0u);
    EXPECT_EQ(Address(keeper.get()) % 24, 0u);
}

TEST(AlignedResKeeper, UsesTheAlignmentAssignedBeforeAllocating)
{
    aligned_res_keeper keeper;
    keeper.set_alignment(128);
    keeper.allocate(300);
    EXPECT_EQ(Address(keeper.get()) % 128, 0u);
    EXPECT_EQ(keeper.size(), 300u);
}

TEST(AlignedResKeeper, AllocateFreesTheOldBlockBeforeTakingTheNewOne)
{
    aligned_res_keeper keeper(48, 16);
    unsigned char* old = keeper.get();
    keeper.allocate(48);
    EXPECT_EQ(keeper.size(), 48u);
    ASSERT_NE(keeper.get(), nullptr);
#if !defined(__SANITIZE_ADDRESS__)
    // The heap hands a block of the same size just freed straight back, so the new block is the
    // old one only if that was freed first. (The sanitizer's allocator holds freed blocks back;
    // there its leak checker sees a block that was not freed.)
    EXPECT_EQ(keeper.get(), old);
#else
    (void)old;
#endif
}

TEST(AlignedResKeeper, ReleaseEmptiesTheKeeper)
{
    aligned_res_keeper keeper(64, 8);
    keeper.release();
    EXPECT_EQ(keeper.get(), nullptr);
    EXPECT_EQ(keeper.size(), 0u);
    keeper.release(); // twice is harmless
    EXPECT_EQ(keeper.get(), nullptr);
}

TEST(AlignedResKeeper, SwapExchangesBlocksButNotAlignments)
{
    aligned_res_keeper a(10, 16), b(20, 32);
    unsigned char* pa = a.get();
    unsigned char* pb = b.get();
    a.swap(b);
    EXPECT_EQ(a.get(), pb);
    EXPECT_EQ(a.size(), 20u);
    EXPECT_EQ(a.alignment(), 16u);
    EXPECT_EQ(b.get(), pa);
    EXPECT_EQ(b.size(), 10u);
    EXPECT_EQ(b.alignment(), 32u);
}

// The keeper owns an adopted block from then on: it frees the one it held (the leak check
// sees one that stays) and, when it goes, the adopted one.
TEST(AlignedResKeeperLeakCheck, AdoptTakesABlockAndReleasesTheOneHeld)
{
    aligned_res_keeper keeper(64, 128);
    auto* block = static_cast<unsigned char*>(_aligned_malloc(300, 128));
    ASSERT_NE(block, nullptr);
    keeper.Adopt(block, 300);
    EXPECT_EQ(keeper.get(), block);
    EXPECT_EQ(keeper.size(), 300u);
    EXPECT_EQ(keeper.alignment(), 128u);
    keeper.Adopt(nullptr, 300);
    EXPECT_EQ(keeper.get(), nullptr);
    EXPECT_EQ(keeper.size(), 0u);
    keeper.Adopt(static_cast<unsigned char*>(_aligned_malloc(16, 16)), 16);
    EXPECT_EQ(keeper.size(), 16u);
}

void ExpectNoEnoughMemory(CBaseException& e)
{
    EXPECT_EQ(e.GetCode(), ZelkorBased::ErrorCode::NoMemory);
    EXPECT_EQ(e.GetExceptionCode(), 10021007);
    EXPECT_STREQ(e.GetMsg(), "No enough memory");
    int line = 0;
    EXPECT_STREQ(e.GetExceptionSource(&line), "dependency/ZelkorBased/res_keeper.h");
    EXPECT_GT(line, 0);
}

TEST(AlignedResKeeper, ThrowsNoEnoughMemoryAndHoldsNothingWhenRefused)
{
    aligned_res_keeper keeper(64, 16);
    try {
        keeper.allocate(kUnsizable);
        FAIL() << "allocate did not throw";
    } catch (CBaseException& e) {
        ExpectNoEnoughMemory(e);
    }
    // The old block was released before the attempt; nothing is held now.
    EXPECT_EQ(keeper.get(), nullptr);
    EXPECT_EQ(keeper.size(), 0u);
    keeper.allocate(8); // the keeper stays usable
    EXPECT_NE(keeper.get(), nullptr);
}

TEST(AlignedResKeeper, ConstructionThrowsWhenRefused)
{
    try {
        aligned_res_keeper keeper(kUnsizable, 128);
        FAIL() << "the constructor did not throw";
    } catch (CBaseException& e) {
        ExpectNoEnoughMemory(e);
    }
}

// ---- malloc_res_keeper -----------------------------------------------------------------------

TEST(MallocResKeeper, HoldsAHeapBlockOfTheCountAsked)
{
    malloc_res_keeper keeper(33);
    ASSERT_NE(keeper.get(), nullptr);
    EXPECT_EQ(keeper.count(), 33u);
    std::memset(keeper.get(), 'x', keeper.count());
}

TEST(MallocResKeeper, HoldsZeroBytes)
{
    malloc_res_keeper keeper(0);
    EXPECT_EQ(keeper.count(), 0u);
}

} // namespace
