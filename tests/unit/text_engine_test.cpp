// The per-thread text engine: one per thread, and its caches held to their bound. Each test
// runs on a thread of its own so that it starts from a fresh engine.

#include "bitmap_context.h"
#include "paragraph_rasteriser.h"
#include "text_engine.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace TavrinBased;

namespace {

constexpr color_t kBlack{0, 0, 0, 255};
const std::string kFace = "DejaVu Sans";

// Runs `body` on a new thread, with an engine of its own, and waits for it.
void OnFreshThread(const std::function<void()>& body)
{
    std::thread thread(body);
    thread.join();
}

using Rasteriser = BitmapContextRef (*)(unsigned, unsigned, const std::string&,
                                        const std::string&, color_t, unsigned&, unsigned&);

std::vector<uint8_t> Render(unsigned size, const std::string& text,
                            const std::string& face = kFace,
                            Rasteriser rasterise = CreateBitmapContextAndDrawText2)
{
    unsigned width = 0;
    unsigned height = 0;
    const OwnedBitmapContext bitmap(rasterise(0, size, text, face, kBlack, width, height));
    if (!bitmap)
        return {};
    const auto* bytes = static_cast<const uint8_t*>(BitmapContextGetData(bitmap.get()));
    return std::vector<uint8_t>(bytes, bytes + size_t{width} * height * 4);
}

// The bytes the C heap holds for the process, every thread's arena included.
uint64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

} // namespace

TEST(TextEngine, IsOnePerThread)
{
    const TextEngine* mine = &*TextEngineTurn();
    EXPECT_EQ(&*TextEngineTurn(), mine);
    const TextEngine* other = nullptr;
    OnFreshThread([&] { other = &*TextEngineTurn(); });
    EXPECT_NE(other, mine);
}

TEST(TextEngine, DropsTheFontMapWhenItsCachesPassTheBudgetAndDrawsTheSameAfter)
{
    const struct {
        const char* name;
        Rasteriser rasterise;
        const char* text;
    } rasterisers[] = {
        {"single line", CreateBitmapContextAndDrawText2, "Hamburgefonts"},
        {"paragraphs", CreateBitmapContextAndDrawText, "Hamburg\nefonts"},
    };
    for (const auto& r : rasterisers) {
        SCOPED_TRACE(r.name);
        OnFreshThread([&] {
            const TextEngineTurn turn;
            const TextEngine& engine = *turn;
            const std::vector<uint8_t> first = Render(100, r.text, kFace, r.rasterise);
            ASSERT_FALSE(first.empty());
            ASSERT_EQ(engine.FontMapGeneration(), 1u);
            // Distinct sizes keep glyph images of their own: large ones pass the budget quickly.
            for (unsigned size = 200; size <= 1500 && engine.FontMapGeneration() < 3;
                 size += 50) {
                SCOPED_TRACE(size);
                ASSERT_FALSE(Render(size, r.text, kFace, r.rasterise).empty());
                EXPECT_LE(engine.CacheEstimate(), kCacheEstimateBudget);
            }
            EXPECT_EQ(engine.FontMapGeneration(), 3u);
            EXPECT_EQ(Render(100, r.text, kFace, r.rasterise), first)
                << "a new font map draws as the old one did";
        });
    }
}

TEST(TextEngine, CountsEveryDistinctFaceNameTowardsTheBudget)
{
    OnFreshThread([] {
        const TextEngineTurn turn;
        const TextEngine& engine = *turn;
        Render(24, "Title");
        // Long names that no face has: each keeps its own font sets in the font map.
        const std::string filler(20000, 'x');
        for (int i = 0; i < 2000 && engine.FontMapGeneration() == 1; ++i)
            Render(24, "Title", "No Such Face " + std::to_string(i) + filler);
        EXPECT_EQ(engine.FontMapGeneration(), 2u);
        EXPECT_LE(engine.CacheEstimate(), kCacheEstimateBudget);
    });
}

TEST(TextEngine, KeepsARenderThreadWithinTheStatedBound)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' allocators keep their own books";
    OnFreshThread([] {
        Render(48, "Hg");
        malloc_trim(0);
        const uint64_t base = HeapInUse();
        uint64_t highest = 0;
        // Sizes from 100 to 3000 pixels, then many face names, each glyph image kept by a font
        // map that nothing bounded would hold over a gigabyte.
        for (unsigned size = 100; size <= 3000; size += 100) {
            Render(size, "Hg");
            highest = std::max(highest, HeapInUse());
        }
        for (int i = 0; i < 3000; ++i) {
            Render(24, "Face", "No Such Face " + std::to_string(i) + std::string(2000, 'y'));
            highest = std::max(highest, HeapInUse());
        }
        const uint64_t kept = highest - std::min(highest, base);
        ::testing::Test::RecordProperty("most_kept_bytes", std::to_string(kept));
        EXPECT_LE(kept, kTextCacheBound);
    });
}

TEST(TextEngine, DrawsOnOneThreadAtATime)
{
    // While one thread has its turn, another thread's drawing waits for it: the drawing
    // library's fonts are the whole process's, and it changes them without locks of its own.
    std::atomic<bool> started{false};
    std::atomic<bool> drawn{false};
    std::thread other;
    {
        const TextEngineTurn turn;
        other = std::thread([&] {
            started = true;
            Render(20, "Waits");
            drawn = true;
        });
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(drawn) << "drew while another thread had the turn";
    }
    other.join();
    EXPECT_TRUE(drawn);
}
