// Markup written to hurt: each row is refused with its error code, the previous picture left in
// the frame, or drawn as the markup it stands for. Every row is at most half a megabyte, and
// every limit it meets is checked before the work whose cost grows faster than the input.

#include "frame_pixels.h"
#include "loaded_plugin.h"
#include "markup_builders.h"

#include <gtest/gtest.h>

#include <string>

using marquill_test::Picture;
using marquill_test::ReadLastError;
using marquill_test::ReadPicture;
using marquill_test::SamePicture;
using marquill_test::TextSource;

namespace {

// This is 524,288 bytes. The loop asserts it for every row before the markup reaches SetHTML, so
// an oversized new row stops the test instead of being drawn.
constexpr size_t kLargestRow = 512 * 1024;

using marquill_test::Attributes;
using marquill_test::Repeat;

// U+0301 takes two bytes in UTF-8, so the row of 32,000 marks is about 64,000 bytes long.
const std::string kAcute = "\xCC\x81";
const std::string kZwnj = "\xE2\x80\x8C";

// Draws in a TextSource of its own, so the expected picture owes nothing to what the tested source
// drew before. A refused markup gives a default Picture, which the caller rejects by asserting a
// width above 0.
Picture Render(const std::string& markup)
{
    TextSource text;
    if (!text.ok() || !text.SetHTML(markup.c_str()))
        return {};
    return ReadPicture(text.Read());
}

// The code picks the check: with 0 the row must match a drawing of drawnAs, and with anything else
// drawnAs is not read and stays empty.
struct HostileCase {
    const char* what;
    std::string markup;
    int code;            // 0: drawn
    std::string drawnAs; // when drawn: a plain markup of the same picture
};

} // namespace

TEST(HostileMarkup, IsRefusedOrDrawnAndAFailureKeepsThePreviousPicture)
{
    const std::string previous = "<font size=\"20\" color=\"#FF2040\">previous</font>";
    // Limits are pinned from both sides where possible: 64 attributes are drawn and 65 refused;
    // font plus 255 nested b elements makes 256 levels and is drawn, while font plus 300 is
    // refused. A face value of 512 times "a," is exactly 1024 bytes and passes, where 1025 bytes
    // fail. Keep such pairs together when a limit moves.
    const HostileCase cases[] = {
        // Nesting, however the markup hides it.
        {"'/>' in text, 50,000 times", Repeat("<a>/>", 50000), 10021017, ""},
        {"300 levels inside font, '/>' in the text", "<font>x" + Repeat("<i>/>", 300) + "</font>",
         10021017, ""},
        {"300 levels inside font, '</' in values", "<font>x" + Repeat("<i t='</i>'>", 300),
         10021017, ""},
        {"2,000 levels of DEL names", "<font>x" + Repeat("<\x7F>", 2000), 10021017, ""},
        {"2,000 levels after byte-order marks",
         "<font>x" + Repeat("<\xEF\xBB\xBF"
                            "b>",
                            2000),
         10021017, ""},
        {"256 levels", "<font>x" + Repeat("<b>", 255), 0, "<font>x</font>"},
        {"CDATA holding 300 '<i'", "<font><![CDATA[" + Repeat("<i", 300) + "]]></font>", 0,
         "<font>" + Repeat("&lt;i", 300) + "</font>"},
        {"a comment holding 300 start tags", "<font>x<!--" + Repeat("<b>", 300) + "--></font>", 0,
         "<font>x</font>"},
        // Sizes whose cost grows faster than the input.
        {"40,000 attributes", "<font" + Attributes(40000) + ">x</font>", 10021010, ""},
        {"65 attributes", "<font" + Attributes(65) + ">x</font>", 10021010, ""},
        {"64 attributes", "<font" + Attributes(64) + ">x</font>", 0, "<font>x</font>"},
        {"100,000 families", "<font face=\"" + Repeat("a,", 100000) + "\">x</font>", 10021010, ""},
        {"a face name of 1025 bytes", "<font face=\"" + std::string(1025, 'F') + "\">x</font>",
         10021010, ""},
        {"512 families in 1 KiB", "<font face=\"" + Repeat("a,", 512) + "\">x</font>", 0,
         "<font face=\"a\">x</font>"},
        {"32,000 marks on one letter", "<font>a" + Repeat(kAcute, 32000) + "</font>", 10021010, ""},
        {"31 marks split by joiners", "<font>a" + Repeat(kAcute + kZwnj, 31) + "</font>", 10021010,
         ""},
        {"30 marks", "<font>a" + Repeat(kAcute, 30) + "</font>", 0,
         "<font>a" + Repeat("&#x301;", 30) + "</font>"},
        {"a markup of 300 KB", "<font>x</font><!--" + std::string(300 * 1024, '-'), 10021010, ""},
        {"65 KiB of text", "<font>" + std::string(65 * 1024, 'x') + "</font>", 10021010, ""},
        // What the reader stops at.
        {"a character reference without its ';'", "<font>&#x" + std::string(100000, '1'), 0,
         "<font></font>"},
        {"an unclosed comment of 200 KB", "<!--" + std::string(200 * 1024, 'x'), 10021017, ""},
        {"an attribute named twice", "<font size='30' size='40'>x</font>", 0,
         "<font size='30'></font>"},
        {"a size beyond the limit", "<font size=\"10001\">x</font>", 10021010, ""},
    };

    // One source serves all rows, so each row also shows that the source still works after the
    // rows before it.
    TextSource text;
    ASSERT_TRUE(text.ok());
    ASSERT_TRUE(text.SetHTML(previous.c_str()));
    const Picture before = ReadPicture(text.Read());
    // A blank picture kept after a failure would prove little, so the reference must be wider than
    // 16 pixels before any row relies on it.
    ASSERT_GT(before.width, 16u);

    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.markup.size(), kLargestRow);
        const bool drawn = text.SetHTML(c.markup.c_str());
        // Read straight after SetHTML, before reading or rendering a picture makes further plugin
        // calls. Drawn rows expect 0 even when the row before was refused, so an old code must not
        // linger.
        const int code = ReadLastError().code;
        EXPECT_EQ(code, c.code) << ReadLastError().message;
        if (c.code != 0) {
            EXPECT_FALSE(drawn);
            // Reads the frame again after the refusal: returning false is not enough, the pixels
            // must still be those of the previous markup.
            EXPECT_TRUE(SamePicture(ReadPicture(text.Read()), before));
        } else {
            const Picture expected = Render(c.drawnAs);
            ASSERT_GT(expected.width, 0u);
            EXPECT_TRUE(SamePicture(ReadPicture(text.Read()), expected));
            // Puts the previous markup back, because the next refused row compares with its
            // picture. Without this, "40,000 attributes" would be compared with what the drawn row
            // before it left.
            ASSERT_TRUE(text.SetHTML(previous.c_str()));
        }
    }
}

// A markup that breaks two limits is refused for the one checked first, in this order: the
// markup's bytes, the tag's depth and attributes, the text's bytes, the face name's bytes, the
// combining marks, the font size, then the picture. The code and message a host reads say
// which.
TEST(HostileMarkup, BreakingTwoLimitsIsRefusedForTheFirstInOrder)
{
    const std::string longFace = " face=\"" + std::string(1025, 'F') + "\"";
    const std::string longText = std::string(65 * 1024, 'x');
    const std::string marks = "a" + Repeat(kAcute, 31);
    // Far wider than a picture may be at this size.
    const std::string wide = Repeat("W", 40);
    const struct {
        const char* what;
        std::string markup;
        int code;
        const char* messageStart;
    } cases[] = {
        {"markup bytes, depth",
         "<font>x" + Repeat("<i>", 300) + "</font><!--" + std::string(300 * 1024, '-'), 10021010,
         "Markup of "},
        {"markup bytes, text bytes", "<font>" + std::string(300 * 1024, 'x') + "</font>", 10021010,
         "Markup of "},
        {"markup bytes, marks", "<font>a" + Repeat(kAcute, 140 * 1024) + "</font>", 10021010,
         "Markup of "},
        {"depth, text bytes", "<font>" + longText + Repeat("<i>", 300) + "</font>", 10021017,
         "Bad font tag: nested deeper than 256"},
        {"attributes, text bytes", "<font" + Attributes(65) + ">" + longText + "</font>", 10021010,
         "An element of more than 64 attributes"},
        {"attributes, face bytes", "<font" + longFace + Attributes(65) + ">x</font>", 10021010,
         "An element of more than 64 attributes"},
        {"attributes, size", "<font size=\"10001\"" + Attributes(65) + ">x</font>", 10021010,
         "An element of more than 64 attributes"},
        {"text bytes, face bytes", "<font" + longFace + ">" + longText + "</font>", 10021010,
         "Text of 66560 bytes"},
        {"text bytes, marks", "<font>a" + Repeat(kAcute, 40000) + "</font>", 10021010,
         "Text of 80001 bytes"},
        {"text bytes, size", "<font size=\"10001\">" + longText + "</font>", 10021010,
         "Text of 66560 bytes"},
        {"face bytes, marks", "<font" + longFace + ">" + marks + "</font>", 10021010,
         "Face name of 1025 bytes"},
        {"face bytes, size", "<font" + longFace + " size=\"10001\">x</font>", 10021010,
         "Face name of 1025 bytes"},
        {"face bytes, picture", "<font" + longFace + " size=\"1000\">" + wide + "</font>", 10021010,
         "Face name of 1025 bytes"},
        {"marks, size", "<font size=\"10001\">" + marks + "</font>", 10021010,
         "Text with more than 30 combining marks in a row"},
        {"marks, a negative size", "<font size=\"-1\">" + marks + "</font>", 10021010,
         "Text with more than 30 combining marks in a row"},
        {"marks, picture", "<font size=\"1000\">" + marks + wide + "</font>", 10021010,
         "Text with more than 30 combining marks in a row"},
        {"size, picture", "<font size=\"10001\">" + wide + "</font>", 10021010,
         "Font size 10001 is beyond the limit of 10000"},
    };

    TextSource text;
    ASSERT_TRUE(text.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.markup.size(), kLargestRow);
        EXPECT_FALSE(text.SetHTML(c.markup.c_str()));
        const auto error = ReadLastError();
        EXPECT_EQ(error.code, c.code) << error.message;
        EXPECT_EQ(error.message.rfind(c.messageStart, 0), 0u) << error.message;
    }
    // Each limit of the table alone is within reach: the picture alone is refused as one.
    EXPECT_FALSE(text.SetHTML(("<font size=\"1000\">" + wide + "</font>").c_str()));
    EXPECT_EQ(ReadLastError().message.rfind("Text picture of ", 0), 0u) << ReadLastError().message;
}
