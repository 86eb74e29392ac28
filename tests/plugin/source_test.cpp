// The text source's states, flags and interface lookup, through the host interface.

#include "image_parameters.h"
#include "loaded_plugin.h"

#include <cstring>

using namespace TavrinBased;
using marquill_test::ReadLastError;
using marquill_test::TextSource;

namespace {

// One ReadFrame with a FrameInfo the host filled with a pattern, so untouched fields show.
struct Read {
    // What ReadFrame returned, kept beside the info because a failed read still writes flags that
    // the tests check.
    bool ok;
    FrameInfo info;
};

Read ReadOnce(IAVSource* source)
{
    Read read{};
    // Must come before ReadFrame: a 32-bit field that the call leaves alone then reads 0xABABABAB,
    // which neither a zero nor a set flag word can be mistaken for.
    std::memset(&read.info, 0xAB, sizeof read.info);
    read.ok = source->ReadFrame(&read.info, DesireType{}, 0);
    return read;
}

} // namespace

TEST(TextSource, NewSourceIsReadyWithVideoAndNoAudio)
{
    TextSource text;
    // Has to stop the test on failure, since source() reaches into an optional that is empty when
    // loading failed.
    ASSERT_TRUE(text.ok());
    IAVSource* source = text.source();
    EXPECT_FALSE(source->Eof());
    // Both start at -1, a value neither check accepts, so a HasAV that writes nothing fails the
    // test.
    int video = -1;
    int audio = -1;
    source->HasAV(&video, &audio);
    EXPECT_EQ(video, 1);
    EXPECT_EQ(audio, 0);
    EXPECT_EQ(source->GetDuration(), 40u);
    EXPECT_EQ(source->GetCurTime(), 0u);
}

TEST(TextSource, FirstReadDeliversTheRenderersFrameAndSecondReportsEndOfData)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    IAVSource* source = text.source();

    const Read first = ReadOnce(source);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.info.flags, 0xFFFFFFFFu);
    EXPECT_EQ(first.info.filled, 1u);
    ASSERT_NE(first.info.frame, nullptr);
    EXPECT_EQ(first.info.frame->GetTimeStamp(), 0);
    EXPECT_EQ(first.info.host1, 0xABABABABu); // fields of the host's stay as they were
    EXPECT_EQ(first.info.hostOwn[0], 0xABABABABu);
    // The single frame is used up by one successful read, so the end shows before a second read is
    // tried.
    EXPECT_TRUE(source->Eof());

    // Cleared here so that the code read below can only come from the second read.
    marquill_test::ClearLastError();
    const Read second = ReadOnce(source);
    EXPECT_FALSE(second.ok);
    // At the end of data the low 16 bits are clear, where the successful read had all 32 set.
    EXPECT_EQ(second.info.flags, 0xFFFF0000u);
    const auto error = ReadLastError();
    EXPECT_EQ(error.code, 10021016);
    EXPECT_EQ(error.message, "");
    EXPECT_TRUE(source->Eof());
}

TEST(TextSource, SeekMakesTheSourceReadyAtTheNewTime)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    IAVSource* source = text.source();
    // Uses up the frame first; otherwise Eof() would be false below even if Seek did nothing.
    ASSERT_TRUE(ReadOnce(source).ok);
    ASSERT_TRUE(source->Seek(1000));
    EXPECT_FALSE(source->Eof());
    const Read read = ReadOnce(source);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.info.frame->GetTimeStamp(), 1000);
    // Reading does not advance the time: it stays where Seek put it.
    EXPECT_EQ(source->GetCurTime(), 1000u);
}

TEST(TextSource, NextAndPreFrameOnlyRaiseTheFlags)
{
    for (bool next : {true, false}) {
        SCOPED_TRACE(next ? "NextFrame" : "PreFrame");
        // A new source for each direction, so flags raised by one step cannot carry over into the
        // other.
        TextSource text;
        ASSERT_TRUE(text.ok());
        IAVSource* source = text.source();
        // A time other than 0 tells an unchanged position from one that was reset. The seek
        // precedes the read because seeking makes the source ready again.
        ASSERT_TRUE(source->Seek(500));
        ASSERT_TRUE(ReadOnce(source).ok);
        EXPECT_TRUE(next ? source->NextFrame() : source->PreFrame());
        EXPECT_TRUE(source->Eof());
        EXPECT_EQ(source->GetCurTime(), 500u);
        const Read read = ReadOnce(source);
        EXPECT_FALSE(read.ok);
        // The read fails as at the end of data, but with the low 16 bits set too: without the step
        // they would be 0xFFFF0000.
        EXPECT_EQ(read.info.flags, 0xFFFFFFFFu);
    }
}

TEST(TextSource, AnswersOnlyTheRendererInterface)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    IAVSource* source = text.source();
    void* render = source->GetInterface(kInterfaceSimpleHTMLRender);
    EXPECT_NE(render, nullptr);
    EXPECT_EQ(render, source->GetInterface(kInterfaceSimpleHTMLRender));

    // Names must match exactly: another interface, a change of case and a trailing blank are each
    // refused with the name echoed as the message, while null has a code of its own.
    const struct {
        const char* name;
        int code;
        const char* message;
    } kRefused[] = {
        {"IAVSource", 10021009, "IAVSource"},
        {"isimplehtmlrender", 10021009, "isimplehtmlrender"},
        {"ISimpleHTMLRender ", 10021009, "ISimpleHTMLRender "},
        {nullptr, 10021003, "Bad pointer"},
    };
    for (const auto& row : kRefused) {
        // Traces the message, not the name, because the last row's name is null.
        SCOPED_TRACE(row.message);
        marquill_test::ClearLastError();
        EXPECT_EQ(source->GetInterface(row.name), nullptr);
        const auto error = ReadLastError();
        EXPECT_EQ(error.code, row.code);
        EXPECT_EQ(error.message, row.message);
    }
}

TEST(TextSource, NewMarkupResizesTheSameFrame)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    IRawVideoFrame* before = text.Read();
    ASSERT_NE(before, nullptr);
    unsigned blankWidth = 0;
    // Taken before the new markup, since the same frame object is resized and would afterwards
    // give the new width.
    before->GetDimension(&blankWidth, nullptr);

    ASSERT_TRUE(text.SetHTML("<font size=\"30\">A longer title</font>"));
    IRawVideoFrame* after = text.Read();
    ASSERT_EQ(after, before);
    const marquill_host_side::PlaneView plane = marquill_host_side::ReadPlane(*after);
    EXPECT_GT(plane.width, blankWidth);
    ASSERT_NE(plane.pixels, nullptr);
    // Rows are packed at four bytes a pixel, so a width of 100 means a pitch of 400.
    EXPECT_EQ(plane.pitch, plane.width * 4);
    EXPECT_EQ(plane.rows, plane.height);
}

TEST(TextSource, FrameFreeLeavesTheFrameAlive)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    IRawVideoFrame* frame = text.Read();
    ASSERT_NE(frame, nullptr);
    frame->Free();
    EXPECT_EQ(frame->GetPixelFormat(), TavrinPixelFormatARGB32);
    EXPECT_NE(text.Read(), nullptr);
}

TEST(TextSource, ReadWithoutFrameInfoFailsCleanly)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    marquill_test::ClearLastError();
    EXPECT_FALSE(text.source()->ReadFrame(nullptr, DesireType{}, 0));
    EXPECT_EQ(ReadLastError().code, 10021003);
    // A refused read does not use up the frame; the source is still ready.
    EXPECT_FALSE(text.source()->Eof());
}
