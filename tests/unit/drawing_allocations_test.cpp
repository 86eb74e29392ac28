// A warm thread draws titles without touching the heap: once the glyphs, fonts and words of a
// set of changing titles are in the thread's engine, drawing them again into the renderer's
// memory allocates nothing, in the module or in the text libraries it calls. Every allocation of
// the test program is counted through the C allocator's own entry points, which this file
// stands in front of (not under a sanitizer, whose allocator takes their place).

#include "bitmap_context.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define MARQUILL_COUNTS_ALLOCATIONS 1
#endif

namespace {

// Allocations made on this thread while counting is on.
thread_local bool counting = false;
thread_local uint64_t allocations = 0;

void Count()
{
    if (counting)
        ++allocations;
}

} // namespace

#ifdef MARQUILL_COUNTS_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t bytes)
{
    Count();
    return __libc_malloc(bytes);
}
void* calloc(size_t count, size_t bytes)
{
    Count();
    return __libc_calloc(count, bytes);
}
void* realloc(void* block, size_t bytes)
{
    Count();
    return __libc_realloc(block, bytes);
}
void* memalign(size_t alignment, size_t bytes)
{
    Count();
    return __libc_memalign(alignment, bytes);
}
void* aligned_alloc(size_t alignment, size_t bytes)
{
    Count();
    return __libc_memalign(alignment, bytes);
}
int posix_memalign(void** block, size_t alignment, size_t bytes)
{
    Count();
    *block = __libc_memalign(alignment, bytes);
    return *block != nullptr ? 0 : 12; // ENOMEM
}
void free(void* block)
{
    __libc_free(block);
}
}
#endif

using namespace TavrinBased;

namespace {

struct TitleStyle {
    const char* name;
    unsigned flags;
    unsigned size;
    const char* text; // "%s" stands for the changing time code
};

const TitleStyle kStyles[] = {
    {"plain", 0, 48, "Hello, World! %s"},
    {"small", 0, 12, "Hello, World! %s"},
    {"large", 0, 288, "Hello, World! %s"},
    {"every style", StyleBold | StyleItalic | StyleUnderline | StyleStrikeline, 48,
     "Hello, World! %s"},
    {"Arabic", 0, 48,
     "%s \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84"
     "\xd9\x85"},
    {"Devanagari", 0, 48,
     "%s \xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"},
    {"mixed", 0, 48, "%s Hello \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"},
};

// Titles whose time code changes on each one, 25 frames' worth.
std::vector<std::string> TitlesOf(const TitleStyle& style)
{
    std::vector<std::string> titles;
    for (unsigned frame = 0; frame < 25; ++frame) {
        char code[32];
        std::snprintf(code, sizeof code, "00:01:%02u:%02u", 10 + frame % 7, frame);
        char text[256];
        std::snprintf(text, sizeof text, style.text, code);
        titles.emplace_back(text);
    }
    return titles;
}

} // namespace

TEST(DrawingAllocations, AWarmThreadDrawsChangingTitlesWithoutAllocating)
{
#ifndef MARQUILL_COUNTS_ALLOCATIONS
    GTEST_SKIP() << "a sanitizer's allocator stands where the counting one would";
#endif
    std::thread([] {
        BitmapMemory memory;
        const color_t white{255, 255, 255, 255};
        for (const TitleStyle& style : kStyles) {
            SCOPED_TRACE(style.name);
            const std::vector<std::string> titles = TitlesOf(style);
            // Twice over, so that every cache the titles fill has been filled.
            for (int pass = 0; pass < 2; ++pass) {
                for (const std::string& title : titles)
                    ASSERT_EQ(RasteriseTextLine(style.flags, style.size, title, "DejaVu Sans",
                                                white, &memory)
                                  .refusal,
                              RasterRefusal::None);
            }
            allocations = 0;
            counting = true;
            for (int round = 0; round < 4; ++round) {
                for (const std::string& title : titles)
                    RasteriseTextLine(style.flags, style.size, title, "DejaVu Sans", white,
                                      &memory);
            }
            counting = false;
            EXPECT_EQ(allocations, 0u) << "allocations over " << 4 * titles.size() << " titles";
        }
    }).join();
}
