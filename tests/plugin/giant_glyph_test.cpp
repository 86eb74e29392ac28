// Titles in fonts edited to hurt, drawn through the module as a host draws them: "Gigant Sans",
// whose "H" is a square of 11.7 em on its normal advance, and "Broken Sans", whose "I" cannot be
// loaded (both DejaVu Sans otherwise, edited_font.h). A title holding the square is refused as a
// picture beyond the limits before the square is drawn, with little memory, and the frame keeps
// its previous picture; titles without it keep the exact pictures they had before the boxes of
// glyphs were looked at before drawing, and the damaged glyph is left out. The program sees only
// the edited fonts and DejaVu Sans, through a configuration of its own set before the module is
// loaded.

#include "edited_font.h"
#include "frame_pixels.h"
#include "heap_in_use.h"
#include "loaded_plugin.h"
#include "picture_digest.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

using marquill_test::ReadLastError;
using marquill_test::ReadPicture;
using marquill_test::SamePicture;
using marquill_test::TextSource;

namespace {

// What a refused title may take from the heap at its highest: far less than the square's bitmap
// at the smallest size here (11,700 pixels a side, 130 MiB) or any picture near the limits.
constexpr uint64_t kRefusalHeapBytes = uint64_t{24} * 1024 * 1024;

std::string Title(const char* face, unsigned size, const char* text)
{
    return "<font face=\"" + std::string(face) + "\" size=\"" + std::to_string(size) + "\">" +
           text + "</font>";
}

using Shown = marquill_test::FrameDigest;
using marquill_test::Described;

Shown ReadShown(TextSource& text)
{
    return marquill_test::DigestOf(text.Read());
}

} // namespace

TEST(GiantGlyph, ATitleHoldingItIsRefusedBeforeItIsDrawnAndThePreviousPictureStays)
{
    marquill_test::TheEditedFonts();
    TextSource text;
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(text.SetHTML("<font size=\"20\" color=\"#FF2040\">previous</font>"));
    const marquill_test::Picture before = ReadPicture(text.Read());
    ASSERT_GT(before.width, 16u);
    const struct {
        const char* text;
        unsigned size;
    } cases[] = {
        {"Hello", 1000}, {"Hello", 2000}, {"Hello", 6000},
        {"H", 1000},     {"o H", 2000},   {"H", 6000}, // FreeType draws no square this large

    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.size);
        const std::string markup = Title("Gigant Sans", c.size, c.text);
        marquill_test::HeapPeak peak;
        const uint64_t heapBefore = marquill_test::HeapInUse();
        EXPECT_FALSE(text.SetHTML(markup.c_str()));
        const uint64_t highest = peak.Highest();
        EXPECT_EQ(ReadLastError().code, 10021010) << ReadLastError().message;
        EXPECT_TRUE(SamePicture(ReadPicture(text.Read()), before));
        if (!marquill_test::kSanitizedHeap) {
            EXPECT_LT(highest, heapBefore + kRefusalHeapBytes) << highest - heapBefore;
        }
    }
}

TEST(GiantGlyph, TitlesWithoutItKeepTheirPictures)
{
    marquill_test::TheEditedFonts();
    // The size and digest of each picture as the module drew it before glyph boxes were looked
    // at before drawing.
    const struct {
        std::string markup;
        Shown picture;
    } cases[] = {
        {Title("DejaVu Sans", 1000, "Hi"), {1045, 1180, 0x7cb927aece6becbdull}},
        {Title("DejaVu Sans", 2000, "Hi"), {2075, 2344, 0x0ef64ab6757187d5ull}},
        {Title("DejaVu Sans", 6000, "H"), {4527, 7000, 0xefa4402f44544335ull}},
        {Title("Gigant Sans", 1000, "ei"), {909, 1180, 0xced33181de7f05fdull}},
        {Title("Gigant Sans", 2000, "ei"), {1802, 2344, 0xf4265b1120ea3cc5ull}},
        {Title("Gigant Sans", 6000, "e"), {3707, 7000, 0xdcb4f54b846cec75ull}},
        {Title("Gigant Sans", 48, "Hello, World!"), {568, 575, 0x1e77dc4dca127175ull}},
        // The damaged "I" is left out, its advance kept.
        {Title("Broken Sans", 40, "HIH"), {87, 62, 0xc203b1c09114ffbfull}},
        {Title("Broken Sans", 1000, "I"), {310, 1180, 0x603918163b47a0b5ull}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markup);
        TextSource text;
        ASSERT_TRUE(text.ok());
        ASSERT_TRUE(text.SetHTML(c.markup.c_str())) << ReadLastError().message;
        const Shown shown = ReadShown(text);
        EXPECT_EQ(shown, c.picture) << "shows " << Described(shown);
    }
}
