// Many threads, each with a source of its own, rendering and reading over and over: every
// picture byte-equal to the same markup drawn on one thread, every last error the thread's own.

#include "frame_pixels.h"
#include "loaded_plugin.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

using marquill_test::Picture;
using marquill_test::ReadLastError;
using marquill_test::ReadPicture;
using marquill_test::SamePicture;
using marquill_test::TextSource;

namespace {

constexpr int kThreads = 16;
constexpr int kRounds = 1000;

struct Step {
    std::string markup;
    int code; // what the last error holds after it
};

// Three pictures (the last through fallback fonts) and one refusal, taken by each thread in its
// own order.
const std::array<Step, 4> kSteps = {{
    {"<font face=\"DejaVu Sans\" size=\"20\" fontstyle=\"bold\">Load &amp; threads</font>", 0},
    {"<font face=\"DejaVu Serif\" size=\"16\" color=\"#80FF4000\" fontstyle=\"italic "
     "underline\">gjpqy</font>",
     0},
    {"<font size=\"24\">&#x4E2D;&#x6587; &#x1F600; &#x915;&#x94D;&#x937;</font>", 0},
    {"<p>no font</p>", 10021017},
}};

} // namespace

TEST(ThreadedLoad, SixteenThreadsDrawWhatOneThreadDraws)
{
    // The pictures as one thread draws them; a refusal leaves the picture before it.
    std::array<Picture, kSteps.size()> expected;
    {
        TextSource text;
        ASSERT_TRUE(text.ok());
        for (size_t k = 0; k < kSteps.size(); ++k) {
            if (kSteps[k].code == 0) {
                ASSERT_TRUE(text.SetHTML(kSteps[k].markup.c_str()));
                expected[k] = ReadPicture(text.Read());
                ASSERT_GT(expected[k].width, 16u);
            } else {
                EXPECT_FALSE(text.SetHTML(kSteps[k].markup.c_str()));
                EXPECT_EQ(ReadLastError().code, kSteps[k].code);
            }
        }
    }

    std::array<int, kThreads> wrongPictures{};
    std::array<int, kThreads> wrongErrors{};
    std::array<int, kThreads> rounds{};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TextSource text;
            if (!text.ok())
                return;
            // Every thread starts on a picture, so a refusal always has one to keep.
            size_t shown = 0;
            text.SetHTML(kSteps[shown].markup.c_str());
            for (int round = 0; round < kRounds; ++round) {
                const size_t k = static_cast<size_t>(round + t) % kSteps.size();
                text.SetHTML(kSteps[k].markup.c_str());
                if (ReadLastError().code != kSteps[k].code)
                    ++wrongErrors[t];
                if (kSteps[k].code == 0)
                    shown = k;
                TavrinBased::IRawVideoFrame* frame = text.Read();
                if (frame == nullptr || !SamePicture(ReadPicture(frame), expected[shown]))
                    ++wrongPictures[t];
                ++rounds[t];
            }
            ReleaseZelkorException();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(rounds[t], kRounds);
        EXPECT_EQ(wrongPictures[t], 0);
        EXPECT_EQ(wrongErrors[t], 0);
    }
}
