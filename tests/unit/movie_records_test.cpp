// The clean-up rule of the movie description: it releases what it owns, arrays from the last
// element to the first, and leaves every field zero. The sanitizer build turns any block left
// behind or released twice into a failure.

#include "av_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace TavrinBased;

namespace {

char* OwnedText(const char* text)
{
    return strdup(text);
}

} // namespace

TEST(MovieInfo, ReleasesEveryOwnedBlockAndArray)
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
    info->tags = new MovieTag[1]{{OwnedText("title"), OwnedText("Marquill")}};
    info->chapterCount = 2;
    info->chapters = new MovieChapter[2]{{0, 10, OwnedText("one"), nullptr, OwnedText("x")},
                                         {10, 20, nullptr, OwnedText("en"), nullptr}};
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
