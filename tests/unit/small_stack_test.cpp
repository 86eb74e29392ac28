// The small-stack runners of the tests and fuzz targets: work runs, and has finished when the
// runner returns, on a thread with the stack asked for; a SmallStackThread runs every piece on
// its one thread.

#include "small_stack.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <vector>

using marquill_test::kSmallStackBytes;
using marquill_test::RunOnSmallStack;
using marquill_test::SmallStackThread;

namespace {

// ThreadSanitizer adds room of its own to the stack of every thread it starts.
#if defined(__SANITIZE_THREAD__)
constexpr bool kStacksGrowUnderTheSanitizer = true;
#else
constexpr bool kStacksGrowUnderTheSanitizer = false;
#endif

// The thread the work ran on and the size of its stack.
struct Seen {
    pthread_t thread{};
    size_t stackBytes = 0;
    bool done = false;
};

void Record(Seen& seen)
{
    seen.thread = pthread_self();
    pthread_attr_t attributes;
    if (pthread_getattr_np(seen.thread, &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &seen.stackBytes);
        pthread_attr_destroy(&attributes);
    }
    seen.done = true;
}

void ExpectStackOf(const Seen& seen, size_t stackBytes)
{
    if (kStacksGrowUnderTheSanitizer)
        EXPECT_GE(seen.stackBytes, stackBytes);
    else
        EXPECT_EQ(seen.stackBytes, stackBytes);
}

} // namespace

TEST(SmallStack, RunsWorkToItsEndOnAThreadWithTheStackAskedFor)
{
    for (const size_t stackBytes : {kSmallStackBytes, 4 * kSmallStackBytes}) {
        SCOPED_TRACE(stackBytes);
        Seen once;
        ASSERT_TRUE(RunOnSmallStack([&] { Record(once); }, stackBytes));
        EXPECT_TRUE(once.done);
        EXPECT_FALSE(pthread_equal(once.thread, pthread_self()));
        ExpectStackOf(once, stackBytes);

        SmallStackThread thread(stackBytes);
        std::vector<Seen> pieces(3);
        for (Seen& piece : pieces) {
            ASSERT_TRUE(thread.Run([&] { Record(piece); }));
            EXPECT_TRUE(piece.done);
            ExpectStackOf(piece, stackBytes);
            EXPECT_FALSE(pthread_equal(piece.thread, pthread_self()));
            EXPECT_TRUE(pthread_equal(piece.thread, pieces.front().thread));
        }
    }
}
