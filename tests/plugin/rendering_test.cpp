// The markup as it reaches the frame: sizes fixed by the rules, the colour and alpha rules,
// styles and rejected markup, checked through the host interface.

#include "frame_pixels.h"
#include "image_parameters.h"
#include "loaded_plugin.h"

#include <string>
#include <thread>
#include <vector>

using namespace TavrinBased;
using marquill_test::InkBox;
using marquill_test::Picture;
using marquill_test::ReadLastError;
using marquill_test::ReadPicture;
using marquill_test::SamePicture;
using marquill_test::TextSource;

namespace {

// Renders `markup` on a new source and reads the picture; empty when anything fails.
Picture Render(const std::string& markup)
{
    TextSource text;
    if (!text.ok() || !text.SetHTML(markup.c_str()))
        return {};
    IRawVideoFrame* frame = text.Read();
    return frame != nullptr ? ReadPicture(frame) : Picture{};
}

std::string Font(const std::string& attributes, const std::string& text)
{
    return "<font face=\"DejaVu Sans\" " + attributes + ">" + text + "</font>";
}

} // namespace

TEST(Rendering, EmptyFontDrawsOneBlankAtTwelvePixels)
{
    const Picture blank = Render("<font></font>");
    ASSERT_GT(blank.width, 16u); // the blank's advance plus the 16-pixel margin
    ASSERT_GT(blank.height, 16u);
    EXPECT_TRUE(InkBox(blank).empty());
    EXPECT_TRUE(SamePicture(blank, Render("<font size=\"12\"> </font>")));
}

TEST(Rendering, MissingZeroAndWordSizesAllMeanTwelve)
{
    const Picture twelve = Render(Font("size=\"12\"", "Size"));
    ASSERT_GT(twelve.width, 0u);
    for (const char* size : {"", "size=\"0\"", "size=\"big\""}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(SamePicture(Render(Font(size, "Size")), twelve));
    }
    EXPECT_TRUE(
        SamePicture(Render(Font("size=\"18pt\"", "Size")), Render(Font("size=\"18\"", "Size"))));
}

TEST(Rendering, FrameFollowsTheBitmapAndItsBufferIsAligned)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(text.SetHTML(Font("size=\"40\"", "Aligned").c_str()));
    IRawVideoFrame* frame = text.Read();
    ASSERT_NE(frame, nullptr);
    const marquill_host_side::PlaneView plane = marquill_host_side::ReadPlane(*frame);
    ASSERT_NE(plane.pixels, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plane.pixels) % 128, 0u);
    EXPECT_EQ(plane.rowBytes, plane.width * 4);
    EXPECT_EQ(plane.pitch, plane.width * 4);
    EXPECT_EQ(plane.rows, plane.height);
    EXPECT_EQ(frame->GetPixelFormat(), TavrinPixelFormatARGB32);
    EXPECT_TRUE(frame->IsTopDown());
    EXPECT_TRUE(frame->IsPacked());
}

TEST(Rendering, InkStaysInsideTheTextBoxAndObeysTheAlphaRule)
{
    for (int size : {12, 48, 144}) {
        SCOPED_TRACE(size);
        const Picture picture = Render(Font("size=\"" + std::to_string(size) + "\"", "Hgjpqy"));
        ASSERT_GT(picture.width, 16u);
        const auto box = InkBox(picture);
        ASSERT_FALSE(box.empty());
        EXPECT_TRUE(marquill_test::IsPremultiplied(picture));
        // The right margin holds no ink, and no glyph is cut at an edge: the outer rows and
        // columns stay transparent.
        EXPECT_LE(box.right, picture.width - 16 + 1);
        EXPECT_GT(box.top, 0u);
        EXPECT_LT(box.bottom, picture.height) << "descenders cut off";
    }
}

TEST(Rendering, FullyCoveredPixelsHaveTheRequestedColour)
{
    const struct {
        const char* color;
        marquill_test::Pixel expected; // b, g, r, a as stored
    } kCases[] = {
        {"#FF0000", {0, 0, 255, 255}}, {"#80FF0000", {0, 0, 128, 128}},
        {"#00FF00", {0, 255, 0, 255}}, {"#FFFFFF", {255, 255, 255, 255}},
        {"FF0000", {0, 0, 255, 255}}, // the "#" is optional
        {"#FFF", {255, 15, 0, 255}},  // one number: blue 0xFF, green 0x0F
        {"red", {0, 0, 0, 255}},      // no hexadecimal number: opaque black
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.color);
        const Picture picture =
            Render(Font(std::string("size=\"60\" color=\"") + row.color + "\"", "IIII"));
        ASSERT_GT(picture.width, 0u);
        uint8_t topAlpha = 0;
        for (const auto& p : picture.pixels)
            topAlpha = std::max(topAlpha, p.a);
        ASSERT_EQ(topAlpha, row.expected.a);
        size_t covered = 0;
        for (const auto& p : picture.pixels) {
            if (p.a != topAlpha)
                continue;
            ++covered;
            EXPECT_NEAR(p.r, row.expected.r, 1);
            EXPECT_NEAR(p.g, row.expected.g, 1);
            EXPECT_NEAR(p.b, row.expected.b, 1);
        }
        EXPECT_GT(covered, 100u);
    }
}

TEST(Rendering, TransparentColourDrawsNothing)
{
    // Eight characters after the "#" carry the alpha; "0x00FF00" is eight characters.
    for (const char* color : {"#00FFFFFF", "#0x00FF00"}) {
        SCOPED_TRACE(color);
        const Picture picture =
            Render(Font(std::string("size=\"30\" color=\"") + color + "\"", "Ghost"));
        ASSERT_GT(picture.width, 16u);
        EXPECT_TRUE(InkBox(picture).empty());
    }
}

// DejaVu Sans: ascent 1901 and descent 483 font units of 2048 to the em; a blank advances 651.
constexpr double kDejaVuLineHeight = (1901.0 + 483.0) / 2048.0;
constexpr double kDejaVuBlank = 651.0 / 2048.0;

TEST(Rendering, HeightIsTheLineHeightPlusSixteen)
{
    for (int size : {12, 48, 144}) {
        SCOPED_TRACE(size);
        const Picture picture = Render(Font("size=\"" + std::to_string(size) + "\"", "Height"));
        EXPECT_EQ(picture.height, static_cast<unsigned>(kDejaVuLineHeight * size + 16));
    }
}

TEST(Rendering, WidthGrowsByTheAdvanceOfWhatIsAdded)
{
    const Picture bare = Render(Font("size=\"20\"", "mid"));
    const Picture padded = Render(Font("size=\"20\"", "  mid  "));
    const double blanks = 4 * kDejaVuBlank * 20;
    EXPECT_NEAR(static_cast<double>(padded.width) - bare.width, blanks, 1.0);
}

TEST(Rendering, StrikeLineCrossesTheAdvanceAtHalfHeight)
{
    // Full stops: ink low on the line and inside the picture of the rules (an underscore reaches
    // left of its origin, so its picture grows and the line starts two pixels in).
    const Picture plain = Render(Font("size=\"30\"", ". ."));
    const Picture struck = Render(Font("size=\"30\" fontstyle=\"strikeline\"", ". ."));
    ASSERT_EQ(plain.width, struck.width);
    ASSERT_EQ(plain.height, struck.height);
    // A one-pixel line at y = floor(height / 2) from the bottom straddles the two rows around
    // that height, from x = 0 to x = width - 16.
    const unsigned fromTop = struck.height - struck.height / 2;
    const uint64_t added =
        marquill_test::RowInk(struck, fromTop) + marquill_test::RowInk(struck, fromTop - 1) -
        marquill_test::RowInk(plain, fromTop) - marquill_test::RowInk(plain, fromTop - 1);
    EXPECT_NEAR(static_cast<double>(added), 255.0 * (struck.width - 16), 255.0 * 2);
    EXPECT_EQ(struck.at(struck.width - 8, fromTop).a, 0);
    EXPECT_GT(struck.at(0, fromTop).a + struck.at(0, fromTop - 1).a, 200);
}

TEST(Rendering, StylesChangeTheInk)
{
    const auto ink = [](const char* style) {
        return marquill_test::Ink(
            Render(Font(std::string("size=\"30\" fontstyle=\"") + style + "\"", "Styled")));
    };
    const uint64_t plain = ink("");
    EXPECT_GT(ink("bold"), plain);
    EXPECT_GT(ink("underline"), plain);
    EXPECT_NE(ink("italic"), plain);
    EXPECT_EQ(ink("Bold"), plain);
}

TEST(Rendering, WhiteSpaceIsKeptAsWritten)
{
    const Picture bare = Render(Font("size=\"20\"", "mid"));
    const Picture padded = Render(Font("size=\"20\"", "  mid  "));
    EXPECT_GT(padded.width, bare.width);
    EXPECT_GT(InkBox(padded).left, InkBox(bare).left);
}

TEST(Rendering, LineBreaksDoNotStartNewLines)
{
    const Picture one = Render(Font("size=\"20\"", "top"));
    const Picture two = Render(Font("size=\"20\"", "top\nbottom"));
    EXPECT_EQ(two.height, one.height);
    EXPECT_GT(two.width, one.width);
}

TEST(Rendering, CharacterReferencesDrawTheirCharacters)
{
    const Picture referenced = Render(Font("size=\"24\"", "caf&#233; &#x4E2D;"));
    const Picture written = Render(Font("size=\"24\"", "caf\xC3\xA9 \xE4\xB8\xAD"));
    EXPECT_TRUE(SamePicture(referenced, written));
}

TEST(Rendering, RejectedMarkupLeavesThePreviousPicture)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(text.SetHTML(Font("size=\"20\"", "Keep me").c_str()));
    const Picture before = ReadPicture(text.Read());

    const struct {
        const char* markup;
        int code;
    } kRejected[] = {
        {"", 10021017},
        {"<FONT>x</FONT>", 10021017},
        {"<p><font>x</font></p>", 10021017},
        {nullptr, 10021015},
        {"<font size=\"100000\">huge</font>", 10021010},
        {"<font size=\"-12\">negative</font>", 10021010},
    };
    for (const auto& row : kRejected) {
        SCOPED_TRACE(row.markup != nullptr ? row.markup : "(null)");
        EXPECT_FALSE(text.SetHTML(row.markup));
        EXPECT_EQ(ReadLastError().code, row.code);
        const Picture after = ReadPicture(text.Read());
        EXPECT_TRUE(SamePicture(after, before));
    }
}

TEST(Rendering, SizeRefusalGivesTheSizeAsWritten)
{
    const struct {
        const char* size;
        const char* message;
    } cases[] = {
        {"-1", "Font size -1 is beyond the limit of 10000"},
        {"-12pt", "Font size -12 is beyond the limit of 10000"},
        {"10001", "Font size 10001 is beyond the limit of 10000"},
        // Beyond the range of an int, as atoi reads it.
        {"-99999999999", "Font size -2147483648 is beyond the limit of 10000"},
        {"99999999999", "Font size 2147483647 is beyond the limit of 10000"},
    };
    TextSource text;
    ASSERT_TRUE(text.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_FALSE(text.SetHTML(Font("size=\"" + std::string(c.size) + "\"", "x").c_str()));
        const auto error = ReadLastError();
        EXPECT_EQ(error.code, 10021010);
        EXPECT_EQ(error.message, c.message);
    }
}

TEST(Rendering, TextWiderThanAFrameRowIsRefused)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(text.SetHTML(Font("", "small").c_str()));
    const Picture before = ReadPicture(text.Read());
    const std::string wide = Font("size=\"200\"", std::string(400, 'W'));
    EXPECT_FALSE(text.SetHTML(wide.c_str()));
    const auto error = ReadLastError();
    EXPECT_EQ(error.code, 10021010);
    EXPECT_NE(error.message.find("beyond the limit"), std::string::npos) << error.message;
    EXPECT_TRUE(SamePicture(ReadPicture(text.Read()), before));
}

TEST(Rendering, SourcesOnSeveralThreadsDrawTheSamePicture)
{
    const std::string markup = Font("size=\"28\" fontstyle=\"bold\"", "  Parallel\ttitle ");
    const Picture expected = Render(markup);
    ASSERT_GT(expected.width, 16u);

    constexpr int kThreads = 6;
    bool same[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            bool allSame = true;
            for (int round = 0; round < 5; ++round)
                allSame = allSame && SamePicture(Render(markup), expected);
            same[i] = allSame;
            ReleaseZelkorException();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i)
        EXPECT_TRUE(same[i]) << "thread " << i;
}

// A source that shows a markup again, after other markups, a refused one, or the host writing
// into or cropping its frame, must show exactly what a fresh source draws of it.
TEST(Rendering, ReusedSourceDrawsWhatAFreshSourceDraws)
{
    const std::string kMarkups[] = {
        Font("size=\"48\" color=\"#FFFFFF\"", "Tab\there"),
        "<font face=\"DejaVu Serif\" size=\"36\">Latin \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a "
        "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80 "
        "\xe4\xb8\xad\xe6\x96\x87</font>",
        "<font size=\"40\">g&#x330;&#x324; a&#x301;&#x302;&#x303;</font>",
        "<font size=\"48\">&#x1F3AC;&#x1F44D;&#x1F3FD; emoji</font>",
        Font("size=\"30\" color=\"#80FF0000\" fontstyle=\"bold italic underline strikeline\"",
             "every style"),
        Font("size=\"24\" fontstyle=\"strikeline\"", "strike"),
    };
    TextSource text;
    ASSERT_TRUE(text.ok());
    const std::string* previous = &kMarkups[0];
    for (const std::string& markup : kMarkups) {
        SCOPED_TRACE(markup);
        const Picture fresh = Render(markup);
        ASSERT_GT(fresh.width, 0u);

        ASSERT_TRUE(text.SetHTML(previous->c_str()));
        ASSERT_TRUE(text.SetHTML(markup.c_str()));
        EXPECT_TRUE(SamePicture(ReadPicture(text.Read()), fresh));

        // The host writes into the frame and crops it; the same markup puts the picture back.
        IRawVideoFrame* frame = text.Read();
        unsigned rowBytes = 0;
        unsigned pitch = 0;
        unsigned rows = 0;
        unsigned char* data = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
        for (unsigned y = 0; y < rows; ++y)
            std::memset(data + size_t{y} * pitch, 0x5A, rowBytes);
        ASSERT_TRUE(frame->CropRightAndBottom(2, 2));
        ASSERT_TRUE(text.SetHTML(markup.c_str()));
        EXPECT_TRUE(SamePicture(ReadPicture(text.Read()), fresh));

        // A refused markup in between leaves the picture, and the same markup again shows it.
        EXPECT_FALSE(text.SetHTML("<p>refused</p>"));
        ASSERT_TRUE(text.SetHTML(markup.c_str()));
        EXPECT_TRUE(SamePicture(ReadPicture(text.Read()), fresh));
        previous = &markup;
    }
}
