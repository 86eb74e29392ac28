// The per-thread text engine: one per thread, and its caches held to their bound. Each test
// runs on a thread of its own so that it starts from a fresh engine.

#include "bitmap_context.h"
#include "heap_in_use.h"
#include "line_drawing.h"
#include "line_placing.h"
#include "paragraph_rasteriser.h"
#include "text_engine.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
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

using Rasteriser = BitmapContextRef (*)(unsigned, unsigned, const std::string&, const std::string&,
                                        color_t, unsigned&, unsigned&);

std::vector<uint8_t> Render(unsigned size, const std::string& text, const std::string& face = kFace,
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

using marquill_test::HeapInUse;
constexpr bool kSanitized = marquill_test::kSanitizedHeap;

} // namespace

TEST(TextEngine, IsOnePerThread)
{
    const TextEngine* mine = &TextEngine::ForThisThread();
    const TextEngine* other = nullptr;
    OnFreshThread([&] { other = &TextEngine::ForThisThread(); });
    EXPECT_EQ(&TextEngine::ForThisThread(), mine);
    EXPECT_NE(other, mine);
}

// What the engine counts itself stays within its bound, whatever a thread draws, and a
// picture drawn again after its glyphs were let go is the same.
TEST(TextEngine, CountsItsCachesWithinTheBoundAndDrawsTheSameAfterLettingGo)
{
    OnFreshThread([] {
        const std::vector<uint8_t> first = Render(48, "Hello gjpqy");
        for (unsigned size = 100; size <= 3000; size += 100) {
            Render(size, "Hg");
            EXPECT_LE(TextEngine::ForThisThread().CachedBytesForTesting(), kTextCacheBound) << size;
        }
        for (int i = 0; i < 200; ++i)
            Render(24, "Face", "No Such Face " + std::to_string(i));
        EXPECT_LE(TextEngine::ForThisThread().CachedBytesForTesting(), kTextCacheBound);
        EXPECT_EQ(Render(48, "Hello gjpqy"), first);
    });
}

// A face holds its font file's bytes, which the engine counts in what it keeps.
TEST(TextEngine, CountsTheBytesOfTheFontFilesItsFacesHold)
{
    OnFreshThread([] {
        const uint64_t before = TextEngine::ForThisThread().CachedBytesForTesting();
        Render(48, "Hg");
        EXPECT_GE(TextEngine::ForThisThread().CachedBytesForTesting() - before,
                  std::filesystem::file_size("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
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

// A line whose glyph images together pass the glyph cache's budget: every image looked up for it
// stays until the line is drawn (read here after all were looked up, which a sanitizer build
// checks), and the picture drawn from them is the one drawn again once the cache was cut.
TEST(TextEngine, KeepsEveryImageOfALineUntilItIsDrawnThoughTheyPassTheBudget)
{
    // Eighteen colour emoji at 700 pixels, each image about 3 MB.
    std::string text;
    for (char32_t c = 0x1F600; c < 0x1F612; ++c) {
        text += static_cast<char>(0xF0);
        text += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
    OnFreshThread([&] {
        TextEngine& engine = TextEngine::ForThisThread();
        FallbackFonts& fonts = engine.FontsFor(engine.LineFace(kFace, false, false));
        const ShapedText shaped = ShapeText(engine, text, fonts, 700);
        const PlacedLine line = PlaceLine(shaped, 0, text.size());
        LineImages images;
        ResolveImages(engine, shaped, line, images);
        uint64_t bytes = 0;
        uint64_t alpha = 0;
        for (const GlyphImage* image : images) {
            ASSERT_NE(image, nullptr);
            bytes += image->Bytes();
            for (const uint32_t pixel : image->colour)
                alpha += pixel >> 24;
        }
        ASSERT_GT(bytes, kGlyphCacheBudget);
        EXPECT_GT(alpha, 0u);
        engine.KeepCachesBounded();

        const std::vector<uint8_t> first = Render(700, text);
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(Render(700, text), first);
    });
}

// Threads that each shape ten scripts at once, every one on a fresh engine and before any other
// thread has shaped, draw what one thread draws; under ThreadSanitizer, what the shaping library
// shares between them is seen handed over, not raced.
TEST(TextEngine, ThreadsShapingTenScriptsAtOnceDrawWhatOneThreadDraws)
{
    const std::vector<std::string> lines = {
        "Latin text",
        "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC", // Greek
        "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9",         // Cyrillic
        "\xD5\x80\xD5\xA1\xD5\xB5\xD5\xA5\xD6\x80\xD5\xA5\xD5\xB6",         // Armenian
        "\xE1\x83\xA5\xE1\x83\x90\xE1\x83\xA0\xE1\x83\x97\xE1\x83\xA3\xE1\x83\x9A\xE1\x83"
        "\x98",                                                                     // Georgian
        "\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA",                                 // Hebrew
        "\xD8\xA7\xD9\x84\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A\xD8\xA9",                 // Arabic
        "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80", // Devanagari
        "\xE4\xB8\xAD\xE6\x96\x87",                                                 // Han
        "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",                                     // Hangul
    };
    constexpr size_t kThreads = 8;
    std::atomic<size_t> ready{0};
    std::vector<std::thread> threads;
    std::vector<std::vector<std::vector<uint8_t>>> drawn(kThreads);
    for (size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // All start shaping together, each at another script.
            ++ready;
            while (ready.load() < kThreads)
                std::this_thread::yield();
            drawn[t].resize(lines.size());
            for (size_t k = 0; k < lines.size(); ++k) {
                const size_t i = (t + k) % lines.size();
                drawn[t][i] = Render(24, lines[i]);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // One thread's pictures after, so that the threads above were the first to shape.
    std::vector<std::vector<uint8_t>> expected(lines.size());
    OnFreshThread([&] {
        for (size_t i = 0; i < lines.size(); ++i)
            expected[i] = Render(24, lines[i]);
    });
    for (size_t t = 0; t < kThreads; ++t) {
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE("thread " + std::to_string(t) + ", line " + std::to_string(i));
            EXPECT_FALSE(expected[i].empty());
            EXPECT_EQ(drawn[t][i], expected[i]);
        }
    }
}
