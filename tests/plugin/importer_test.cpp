// The importer as a host sees it: information, movie description, states and the factory.

#include "loaded_plugin.h"
#include "marquill/clip_defaults.h"

#include <cstring>
#include <thread>

using namespace TavrinBased;
using marquill_test::MakeImporter;
using marquill_test::ReadLastError;

namespace {

// Compares member by member rather than as raw memory, so padding bytes cannot affect the result.
// It takes a reference, so the caller must already hold a valid description.
bool AllZero(const MovieInfo& info)
{
    return info.extraData == nullptr && info.reserved1 == 0 && info.streamCount == 0 &&
           info.streams == nullptr && info.tagCount == 0 && info.tags == nullptr &&
           info.chapterCount == 0 && info.chapters == nullptr && info.formatName == nullptr &&
           info.reserved2 == 0 && info.reserved3 == 0;
}

} // namespace

TEST(Importer, PublishesItsInformationAtOneAddress)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    const ImporterInfo* info = importer->GetImporterInfo();
    ASSERT_NE(info, nullptr);
    // A second call must return the same pointer, so a host may compare or keep the address while
    // the importer lives.
    EXPECT_EQ(info, importer->GetImporterInfo());
    EXPECT_EQ(info->size, sizeof(ImporterInfo));
    EXPECT_STREQ(info->name, "Marquill");
    EXPECT_EQ(info->version, 0x01000000u);
    EXPECT_EQ(info->flags, 1u);
    EXPECT_EQ(info->reserved, 0u);
    EXPECT_TRUE(importer->SupportMultipleSource());
}

// The count is already 1 before Open, so it does not tell whether a clip was opened; only the
// description, still all zero here, shows that.
TEST(Importer, FreshImporterHasOneMovieWithAnEmptyDescription)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    EXPECT_EQ(importer->GetMovieCount(), 1u);
    EXPECT_TRUE(AllZero(*importer->GetMovieInfo(0)));
}

TEST(Importer, OpenDescribesOneHtmlStreamWhateverThePath)
{
    // The cast gives the null the same type as the decayed string literals; a bare nullptr would
    // leave the braced list without a single element type. All three paths must open and give the
    // same description, so the path is neither required to exist nor to be non-null.
    for (const char* path : {"/no/such/file.html", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(path != nullptr ? path : "(null)");
        auto importer = MakeImporter();
        ASSERT_NE(importer, nullptr);
        ASSERT_TRUE(importer->Open(path));
        MovieInfo* movie = importer->GetMovieInfo(0);
        ASSERT_NE(movie, nullptr);
        EXPECT_EQ(movie->streamCount, 1u);
        EXPECT_STREQ(movie->formatName, TavrinBased::kClipFormatName);
        ASSERT_NE(movie->streams, nullptr);
        const StreamInfo& stream = movie->streams[0];
        EXPECT_EQ(stream.kind, 1u);
        // Size and pixel format are compared with the shared clip defaults, so changing a default
        // there needs no edit here.
        EXPECT_EQ(stream.width, TavrinBased::kClipWidth);
        EXPECT_EQ(stream.height, TavrinBased::kClipHeight);
        EXPECT_EQ(stream.frameRateBase, 1u);
        EXPECT_EQ(stream.pixelFormat, TavrinBased::kClipPixelFormat);
        EXPECT_EQ(stream.pixelAspect, 1.0);
        EXPECT_EQ(movie->extraData, nullptr);
        EXPECT_EQ(movie->tags, nullptr);
        EXPECT_EQ(movie->chapters, nullptr);
    }
}

TEST(Importer, OpenFromStreamAcceptsANullStreamAndReopensAfterClose)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    // Closing first drops the movie count to 0, so the count of 1 below can only come from
    // OpenFromStream.
    importer->Close();
    ASSERT_TRUE(importer->OpenFromStream(nullptr));
    EXPECT_EQ(importer->GetMovieCount(), 1u);
    EXPECT_STREQ(importer->GetMovieInfo(0)->formatName, TavrinBased::kClipFormatName);
}

TEST(Importer, MovieIndexAtOrAboveTheCountThrowsToTheHost)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    ASSERT_TRUE(importer->Open("clip.html"));
    // Caught by hand because the code, message and source of the exception are all checked, which
    // EXPECT_THROW alone would not do. Index 1 is the first bad one, as an open importer has one
    // movie.
    try {
        importer->GetMovieInfo(1);
        FAIL() << "GetMovieInfo(1) returned";
    } catch (IZelkorException& e) {
        EXPECT_EQ(e.GetExceptionCode(), 10021000);
        EXPECT_STREQ(e.GetExceptionMsg(), "CMarquill::GetMovieInfo: Bad movie index");
        // Starts at 0 so that the check for a positive line proves the call filled it in.
        int line = 0;
        EXPECT_STREQ(e.GetExceptionSource(&line), "importer.cpp");
        EXPECT_GT(line, 0);
    }
}

TEST(Importer, CloseLeavesNoMovieAndAnEmptyDescription)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    ASSERT_TRUE(importer->Open(""));
    // Taken before Close and read after it: the description must stay at its address and be
    // emptied in place, so that a host still holding the pointer sees zeros.
    MovieInfo* movie = importer->GetMovieInfo(0);
    importer->Close();
    importer->Close(); // a second Close is harmless
    EXPECT_EQ(importer->GetMovieCount(), 0u);
    EXPECT_TRUE(AllZero(*movie));
    // With the count at 0 even index 0 is out of range, and the call throws instead of returning
    // the emptied description.
    EXPECT_THROW(importer->GetMovieInfo(0), IZelkorException);
}

// The render interface is refused here too, because it belongs to the sources the importer makes,
// not to the importer itself.
TEST(Importer, GetInterfaceRefusesEveryName)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    for (const char* name :
         {"IAVImporter", kInterfaceSimpleHTMLRender, static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        // Cleared on every pass, so each name must record the error itself and cannot pass on the
        // one left by the name before.
        marquill_test::ClearLastError();
        EXPECT_EQ(importer->GetInterface(name), nullptr);
        const auto error = ReadLastError();
        EXPECT_EQ(error.code, 10021009);
        EXPECT_EQ(error.message, "CMarquill::GetInterface: Not supported interface");
        EXPECT_EQ(error.file, "importer.cpp");
    }
}

TEST(Importer, UnsupportedFactoriesRecordNothing)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    // A known error is planted first. Both factories return null, yet code 42 must survive, which
    // tells "recorded nothing" apart from "recorded an error" and from "cleared it".
    marquill_test::SetSentinelError();
    unsigned int out = 5;
    EXPECT_EQ(importer->CreateCompressedSource(0, 0, &out), nullptr);
    EXPECT_EQ(importer->CreateRawSource2(0, nullptr, 0), nullptr);
    const auto error = ReadLastError();
    EXPECT_EQ(error.code, 42);
    EXPECT_EQ(error.message, "sentinel");
}

TEST(Importer, CreateRawSource2WritesOneWarningLine)
{
    struct Line {
        int level;
        std::string location;
        std::string message;
    };
    std::vector<Line> lines;
    IZelkorLogger* logger = GetZelkorLogger();
    // The lambda captures nothing, so it converts to a plain function pointer, and the vector
    // travels through the context argument. Location and message are copied into strings, so the
    // lines do not depend on how long the logger keeps its buffers.
    logger->LogToSink(
        [](void* context, int level, const char* location, const char* msg) {
            static_cast<std::vector<Line>*>(context)->push_back({level, location, msg});
        },
        &lines);
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    importer->CreateRawSource2(3, nullptr, 9);
    // Restored before the assertion below can leave the test, because the sink holds the address
    // of a local vector that later log lines must not reach.
    logger->LogToStandardError();

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 4);
    EXPECT_EQ(lines[0].message, "Unsupported interface");
    // Searching backwards from position 0 is a test for a prefix; the line number after the colon
    // is left open, so edits to the importer do not break this.
    EXPECT_EQ(lines[0].location.rfind("importer.cpp:", 0), 0u) << lines[0].location;
}

TEST(Importer, MakesIndependentSourcesWhileItHasAMovie)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    // No Open is needed: a fresh importer already counts one movie, and that is enough to make a
    // source.
    marquill_test::SourcePtr fresh(importer->CreateRawSource(0, 0, 0));
    EXPECT_NE(fresh, nullptr);
    ASSERT_TRUE(importer->Open(""));
    marquill_test::SourcePtr first(importer->CreateRawSource(7, 0, 0));
    marquill_test::SourcePtr second(importer->CreateRawSource(7, -1, -1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both sources come from the same first argument, so differing interface pointers show that
    // each has a renderer of its own rather than a shared one.
    EXPECT_NE(first->GetInterface(kInterfaceSimpleHTMLRender),
              second->GetInterface(kInterfaceSimpleHTMLRender));
}

TEST(Importer, MakesNoSourceAfterClose)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    importer->Close();
    // Cleared after Close, so the error read below can only come from CreateRawSource.
    marquill_test::ClearLastError();
    EXPECT_EQ(importer->CreateRawSource(0, 0, 0), nullptr);
    const auto error = ReadLastError();
    EXPECT_EQ(error.code, 10021000);
    EXPECT_EQ(error.message, "CMarquill::CreateRawSource: No movie");
}

TEST(Importer, SourceOutlivesItsImporter)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    ASSERT_TRUE(importer->Open(""));
    marquill_test::SourcePtr source(importer->CreateRawSource(0, 0, 0));
    ASSERT_NE(source, nullptr);
    // Destroys the importer while the source lives. Everything below works only if the source
    // keeps what it needs by itself, for a host may release the two in either order.
    importer.reset();

    auto* render =
        static_cast<ISimpleHTMLRender*>(source->GetInterface(kInterfaceSimpleHTMLRender));
    ASSERT_NE(render, nullptr);
    render->SetHTML("<font>still here</font>");
    ASSERT_TRUE(source->Seek(0));
    FrameInfo info{};
    ASSERT_TRUE(source->ReadFrame(&info, DesireType{}, 0));
    unsigned width = 0;
    info.frame->GetDimension(&width, nullptr);
    EXPECT_GT(width, 16u);
}

// Both threads fail on the same closed importer but with different codes. If the last error were
// shared between threads, one loop would soon read the other's code.
TEST(Importer, ThreadsThatFailTogetherReadTheirOwnErrors)
{
    auto importer = MakeImporter();
    ASSERT_NE(importer, nullptr);
    importer->Close();
    int closedCode = 0;
    int interfaceCode = 0;
    std::thread closed([&] {
        for (int i = 0; i < 200; ++i) {
            importer->CreateRawSource(0, 0, 0);
            closedCode = ReadLastError().code;
            // Stops at the first wrong code so that it stays in the variable for the final check;
            // another pass could overwrite it with a right one.
            if (closedCode != 10021000)
                break;
        }
        // The code was already copied into an int, so releasing the error here does not affect the
        // check after the join.
        ReleaseZelkorException();
    });
    std::thread refused([&] {
        for (int i = 0; i < 200; ++i) {
            importer->GetInterface("x");
            interfaceCode = ReadLastError().code;
            if (interfaceCode != 10021009)
                break;
        }
    });
    // Each int is written by one thread and read only after both joins, so no lock or atomic is
    // needed.
    closed.join();
    refused.join();
    EXPECT_EQ(closedCode, 10021000);
    EXPECT_EQ(interfaceCode, 10021009);
}
