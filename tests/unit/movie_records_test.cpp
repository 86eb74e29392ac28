// The clean-up rule of the movie description: it releases what it owns, arrays from the last
// element to the first, and leaves every field zero. Tests in the suites named *LeakCheck pass
// only by the verdict of the leak-checking sanitizer build, which turns any block left behind or
// released twice into a failure.

#include "av_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

using namespace TavrinBased;

namespace {

char* OwnedText(const char* text)
{
    return strdup(text);
}

// Records that free what they own would free it twice if copied.
static_assert(!std::is_copy_constructible_v<MovieInfo> && !std::is_copy_assignable_v<MovieInfo>);
static_assert(!std::is_copy_constructible_v<StreamInfo> && !std::is_copy_assignable_v<StreamInfo>);
static_assert(!std::is_copy_constructible_v<MovieTag> && !std::is_copy_assignable_v<MovieTag>);
static_assert(!std::is_copy_constructible_v<MovieChapter> &&
              !std::is_copy_assignable_v<MovieChapter>);

} // namespace

TEST(MovieInfoLeakCheck, ReleasesEveryOwnedBlockAndArray)
{
    auto* info = new MovieInfo{};
    info->extraData = std::malloc(16);
    info->formatName = OwnedText("html");
    info->streamCount = 2;
    info->streams = new StreamInfo[2]{};
    for (int i = 0; i < 2; ++i) {
        info->streams[i].extraData = std::malloc(8);
        info->streams[i].codecData = std::malloc(8);
        info->streams[i].privateData = std::malloc(8);
    }
    info->tagCount = 1;
    info->tags = new MovieTag[1]{};
    info->tags[0].name = OwnedText("title");
    info->tags[0].value = OwnedText("Marquill");
    info->chapterCount = 2;
    info->chapters = new MovieChapter[2]{};
    info->chapters[0].end = 10;
    info->chapters[0].title = OwnedText("one");
    info->chapters[0].extra = OwnedText("x");
    info->chapters[1].start = 10;
    info->chapters[1].end = 20;
    info->chapters[1].language = OwnedText("en");
    delete info;
    SUCCEED() << "the sanitizer build fails on any block left behind or released twice";
}

TEST(StreamInfo, ClearReleasesBlocksAndZeroesEveryField)
{
    StreamInfo stream{};
    stream.extraData = std::malloc(4);
    stream.privateData = std::malloc(4);
    stream.width = 80;
    stream.pixelAspect = 1.0;
    stream.reserved3[5] = 9;
    stream.Clear();
    EXPECT_EQ(stream.extraData, nullptr);
    EXPECT_EQ(stream.privateData, nullptr);
    EXPECT_EQ(stream.width, 0u);
    EXPECT_EQ(stream.pixelAspect, 0.0);
    EXPECT_EQ(stream.reserved3[5], 0u);
}

TEST(MovieInfo, ZeroForgetsBorrowedPointersWithoutReleasingThem)
{
    StreamInfo borrowed{};
    static const char kName[] = "html";
    MovieInfo info{};
    info.streamCount = 1;
    info.streams = &borrowed;
    info.formatName = kName;
    info.Zero();
    EXPECT_EQ(info.streams, nullptr);
    EXPECT_EQ(info.formatName, nullptr);
    EXPECT_EQ(info.streamCount, 0u);
}
