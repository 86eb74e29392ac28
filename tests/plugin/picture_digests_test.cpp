// Every picture held to the exact bytes it was first drawn with: a table of markups, each with the
// size and digest of its frame, drawn through the module as a host draws them. A fresh source
// must show each picture; so must one long-lived source, whatever it drew before, after the host
// wrote over the frame it was given, after a refused markup, and with the same markup set again
// once, twice and three times. The digests were taken from the module's pictures with the test
// fonts (tests/fonts/fonts.conf) and Debian 12's text libraries; a change that moves one byte of
// any picture fails here.

#include "loaded_plugin.h"
#include "picture_digest.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using marquill_test::TextSource;
using TavrinBased::IRawVideoFrame;

namespace {

using Shown = marquill_test::FrameDigest;
using marquill_test::Described;

struct KnownPicture {
    const char* name;
    std::string markup;
    Shown picture;
};

std::string Font(const std::string& attributes, const std::string& text)
{
    return "<font " + attributes + ">" + text + "</font>";
}

const std::string kTitle = "Hello, World! 01:23:45:06";
const std::string kArabic = "01:23:45:06 \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 "
                            "\xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85";
const std::string kDevanagari = "01:23:45:06 \xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d"
                                "\xe0\xa4\xa4\xe0\xa5\x87 \xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\xa8"
                                "\xe0\xa4\xbf\xe0\xa4\xaf\xe0\xa4\xbe";
const std::string kMixed = "01:23:45:06 Hello \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80";
const std::string kMarks = "g&#x330;&#x324; a&#x301;&#x302;&#x303;";
const char* const kAllStyles = "fontstyle=\"bold italic underline strikeline\"";

const std::vector<KnownPicture>& KnownPictures()
{
    static const std::vector<KnownPicture> pictures = {
        {"latin12",
         Font("face=\"DejaVu Sans\" size=\"12\" color=\"#FFFFFF\"", kTitle),
         {170, 29, 0xb63a4033e00bf556ull}},
        {"latin48",
         Font("face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\"", kTitle),
         {633, 71, 0x12b2cf94d8f12bf2ull}},
        {"latin144",
         Font("face=\"DejaVu Sans\" size=\"144\" color=\"#FFD23C\"", kTitle),
         {1867, 183, 0x8f2646633ea09ff4ull}},
        {"latin288",
         Font("face=\"DejaVu Sans\" size=\"288\" color=\"#FFFFFF\"", kTitle),
         {3718, 351, 0x7395379c1a22994bull}},
        {"styled48",
         Font("face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\" " + std::string(kAllStyles),
              kTitle),
         {710, 71, 0xe7b7c28f83730a94ull}},
        {"styled144",
         Font("face=\"DejaVu Sans\" size=\"144\" color=\"#C0FF8000\" " + std::string(kAllStyles),
              kTitle),
         {2100, 183, 0xc8fbf2e576dcf97dull}},
        {"styled288",
         Font("face=\"DejaVu Serif\" size=\"288\" color=\"#FFFFFF\" " + std::string(kAllStyles),
              "Wave fff"),
         {1341, 354, 0xb564dd9f62c92383ull}},
        {"underline20",
         Font("face=\"DejaVu Sans Mono\" size=\"20\" fontstyle=\"underline\"", "underline gjpq"),
         {184, 39, 0xd6c5b4c9a851abf5ull}},
        {"strike24",
         Font("size=\"24\" fontstyle=\"strikeline\"", "strike"),
         {82, 43, 0x51c4e00f921c5837ull}},
        {"alpha30",
         Font("face=\"DejaVu Sans\" size=\"30\" color=\"#80FF0000\"", kTitle),
         {401, 50, 0x36c931a54a6a2d3full}},
        {"arabic48",
         Font("face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\"", kArabic),
         {577, 71, 0x165672e0f6e4d2a5ull}},
        {"devanagari48",
         Font("face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\"", kDevanagari),
         {552, 79, 0x7c470ad80be588c4ull}},
        {"mixed48",
         Font("face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\"", kMixed),
         {629, 72, 0x8665e1ca53f664c1ull}},
        {"mixed288",
         Font("face=\"DejaVu Sans\" size=\"288\" color=\"#80FFFFFF\" fontstyle=\"underline\"",
              kMixed),
         {3695, 353, 0x93fbadf77eb1bdb2ull}},
        {"marks40", Font("size=\"40\"", kMarks), {78, 70, 0x1bbb71fb77d8980dull}},
        {"marks144",
         Font("face=\"DejaVu Serif\" size=\"144\" fontstyle=\"italic\"", kMarks),
         {239, 211, 0xfb8fccabf400b1edull}},
        {"italic64",
         Font("face=\"DejaVu Serif\" size=\"64\" fontstyle=\"italic\"",
              "\xc3\x85\xc3\x89\xc3\x8e fff"),
         {231, 90, 0x51b82f8949b1e857ull}},
        {"tab48",
         Font("face=\"DejaVu Sans\" size=\"48\"", "Tab\there\tand\tthere"),
         {633, 71, 0x42deb656b655d597ull}},
        {"emoji48",
         Font("size=\"48\"", "&#x1F3AC;&#x1F44D;&#x1F3FD; emoji"),
         {283, 72, 0x60156e31b4bd7cbaull}},
        {"hexbox48",
         Font("size=\"48\"", "box &#x378;&#x10FFFD; box"),
         {280, 71, 0xcc968bcd5b8e6035ull}},
        {"blank", Font("", ""), {19, 29, 0x1587000f43755867ull}},
    };
    return pictures;
}

// A markup the renderer refuses (its font size is beyond the limit).
const char* const kRefused = "<font size=\"100000\">refused</font>";

Shown ReadShown(TextSource& text)
{
    return marquill_test::DigestOf(text.Read());
}

// Writes over the frame's pixels, as a host may.
void Scribble(TextSource& text, unsigned char value)
{
    ASSERT_NE(marquill_test::WriteOverPixels(text.Read(), value), nullptr);
}

void ExpectKnown(TextSource& text, const KnownPicture& known, const char* when)
{
    const Shown shown = ReadShown(text);
    EXPECT_EQ(shown, known.picture) << known.name << " " << when << ": shows " << Described(shown);
}

} // namespace

TEST(PictureDigests, AFreshSourceShowsEachKnownPicture)
{
    for (const KnownPicture& known : KnownPictures()) {
        SCOPED_TRACE(known.name);
        TextSource text;
        ASSERT_TRUE(text.ok());
        ASSERT_TRUE(text.SetHTML(known.markup.c_str()));
        ExpectKnown(text, known, "drawn");
    }
}

// Large pictures after small ones and the other way round, so that the memory pictures are drawn
// in grows, shrinks and is handed back and forth between drawing and showing.
TEST(PictureDigests, OneSourceShowsEachKnownPictureWhateverItShowedBefore)
{
    TextSource text;
    ASSERT_TRUE(text.ok());
    const std::vector<KnownPicture>& pictures = KnownPictures();
    std::vector<size_t> order;
    for (size_t i = 0; i < pictures.size(); ++i)
        order.push_back(i);
    for (size_t i = pictures.size(); i-- > 0;)
        order.push_back(i);
    unsigned char scribble = 0x5A;
    for (const size_t i : order) {
        const KnownPicture& known = pictures[i];
        SCOPED_TRACE(known.name);
        ASSERT_TRUE(text.SetHTML(known.markup.c_str()));
        ExpectKnown(text, known, "drawn");
        for (const char* when : {"set again", "set a third time"}) {
            Scribble(text, scribble++);
            ASSERT_TRUE(text.SetHTML(known.markup.c_str()));
            ExpectKnown(text, known, when);
        }
        EXPECT_FALSE(text.SetHTML(kRefused));
        ExpectKnown(text, known, "after a refused markup");
        Scribble(text, scribble++);
        ASSERT_TRUE(text.SetHTML(known.markup.c_str()));
        ExpectKnown(text, known, "after a refused markup, set again");
    }
}
