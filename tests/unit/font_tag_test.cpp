// Reading the font-tag markup: every attribute rule, the text, and what is rejected.

#include "font_tag.h"
#include "zelkor_exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace TavrinBased;

namespace {

// Feeds short markup strings to ParseFontTag and checks what comes back: the size as return value,
// and face, text, colour and style flags through references. Parse gathers the five into one
// value, so a test can check just the part it is about. RejectionCode runs the same call and turns
// a thrown error into its code, with 0 for accepted markup. The table tests put one attribute
// value at a time into a tag.
struct Parsed {
    std::string face;
    std::string text;
    color_t color{};
    unsigned int flags = 0;
    unsigned int size = 0;
};

Parsed Parse(const std::string& markup)
{
    Parsed parsed;
    parsed.size = ParseFontTag(markup, parsed.face, parsed.text, parsed.color, parsed.flags);
    return parsed;
}

// Only a CBaseException is turned into a code; an exception of another type leaves this function
// and fails the test.
int RejectionCode(const std::string& markup)
{
    try {
        Parse(markup);
    } catch (CBaseException& e) {
        return e.GetCode();
    }
    return 0;
}

} // namespace

TEST(ParseFontTag, EmptyFontMeansDefaults)
{
    const Parsed parsed = Parse("<font></font>");
    EXPECT_EQ(parsed.face, "");
    EXPECT_EQ(parsed.text, "");
    // The members are red, green, blue and alpha, so a tag without a colour gives opaque black.
    EXPECT_EQ(parsed.color, (color_t{0, 0, 0, 255}));
    EXPECT_EQ(parsed.flags, 0u);
    EXPECT_EQ(parsed.size, 0u);
}

TEST(ParseFontTag, ReadsColours)
{
    // The digits form one number read as alpha, red, green, blue from the top byte down:
    // "#80FF0000" has alpha 0x80 = 128 and red 255. With 6 digits alpha is 255. "#FFF" is
    // 0x000FFF, hence green 0x0F = 15 and blue 255.
    const struct {
        const char* value;
        color_t expected;
    } kCases[] = {
        {"#80FF0000", {255, 0, 0, 128}},
        {"FF0000", {255, 0, 0, 255}},
        {"#FFF", {0, 15, 255, 255}},   // one number, not a short form
        {"#0x00FF00", {0, 255, 0, 0}}, // 8 characters after "#": alpha from bits 24-31
        {"#00ff00", {0, 255, 0, 255}},
        {"#FF00FF00", {0, 255, 0, 255}},
        {"red", {0, 0, 0, 255}}, // no hexadecimal number: opaque black
        {"", {0, 0, 0, 255}},
        {"#", {0, 0, 0, 255}},
        {"#123456789ABC", {0x78, 0x9A, 0xBC, 255}},        // the low 32 bits count
        {"#FFFFFFFFFFFFFFFFFFFFFF", {255, 255, 255, 255}}, // saturates, never overflows
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.value);
        const Parsed parsed = Parse(std::string("<font color=\"") + row.value + "\">x</font>");
        EXPECT_EQ(parsed.color, row.expected);
    }
}

TEST(ParseFontTag, ReadsStyleWords)
{
    // Each word sets one bit: italic 1, strikeline 4, bold 8, which leaves 2 for underline, so the
    // first row is 8 + 1 + 2 = 11. A repeated word counts once, case matters and unknown words are
    // skipped.
    const struct {
        const char* value;
        unsigned int expected;
    } kCases[] = {
        {"bold  italic underline", 11},
        {"Bold", 0},
        {"strikeline", 4},
        {"  italic  ", 1},
        {"bold bold", 8},
        {"wavy bold", 8},
        {"", 0},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(Parse(std::string("<font fontstyle='") + row.value + "'>x</font>").flags,
                  row.expected);
    }
}

TEST(ParseFontTag, ReadsSizesByTheAtoiRule)
{
    // Leading blanks and a sign are accepted and reading stops at the first other character, so
    // "18pt" is 18. A negative size is not refused: -5 wraps to 4294967291 in the unsigned result.
    const struct {
        const char* value;
        unsigned int expected;
    } kCases[] = {
        {"18pt", 18},
        {"0", 0},
        {"big", 0},
        {"  24", 24},
        {"+30", 30},
        {"-5", static_cast<unsigned int>(-5)},
        {"99999999999", 2147483647u}, // saturates instead of overflowing
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(Parse(std::string("<font size=\"") + row.value + "\">x</font>").size,
                  row.expected);
    }
}

TEST(ParseFontTag, KeepsTextAndFaceAsWritten)
{
    // Blanks and the line break survive untrimmed, and entities are decoded in the attribute as
    // well as in the text.
    const Parsed parsed = Parse("<font face=\"DejaVu &amp; Co\">  two\nlines &lt;b&gt; </font>");
    EXPECT_EQ(parsed.face, "DejaVu & Co");
    EXPECT_EQ(parsed.text, "  two\nlines <b> ");
}

TEST(ParseFontTag, DecodesCharacterReferencesAsUtf8)
{
    // 233 is U+00E9, the two bytes C3 A9, and 0x4E2D becomes the three bytes E4 B8 AD; the same
    // character written directly gives equal bytes.
    EXPECT_EQ(Parse("<font>caf&#233; &#x4E2D;</font>").text, "caf\xC3\xA9 \xE4\xB8\xAD");
    EXPECT_EQ(Parse("<font>caf\xC3\xA9</font>").text, "caf\xC3\xA9");
}

TEST(ParseFontTag, ReadsBytesThatAreNotUtf8AsReplacementCharacters)
{
    const std::string kReplacement = "\xEF\xBF\xBD";
    // Each byte that cannot be used becomes one U+FFFD, so the three-byte surrogate gives three of
    // them.
    const struct {
        std::string text;
        std::string expected;
    } kCases[] = {
        {"a\xFFz", "a" + kReplacement + "z"},
        {"\xC3", kReplacement},                    // cut short by the end of the text
        {"\xE4\xB8", kReplacement + kReplacement}, // cut short: each byte on its own
        {"\xC0\xAF", kReplacement + kReplacement}, // an overlong "/"
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement}, // a surrogate
        {"\xF0\x9F\x8E\xAC", "\xF0\x9F\x8E\xAC"},                     // U+1F3AC, well formed
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(Parse("<font>" + row.text + "</font>").text, row.expected);
    }
    // A lead byte that promises more bytes than the markup has left.
    EXPECT_EQ(RejectionCode(std::string("<font face=\"\xF4")), 0);
    // F4 announces four bytes but is the last one in the string. Reading has to stop there, and
    // the unclosed tag still counts as a font.
    EXPECT_EQ(RejectionCode(std::string("<font>&\xF4")), 0);
}

TEST(ParseFontTag, UsesTheFirstTopLevelFontOnly)
{
    EXPECT_EQ(Parse("<!-- title --><p>skip</p><font>one</font><font>two</font>").text, "one");
    // Text is taken only up to the first child element: nothing precedes the bold part here, and "
    // tail" after it is dropped.
    EXPECT_EQ(Parse("<font><b>bold</b> tail</font>").text, "");
    EXPECT_EQ(Parse("<font>head<b>bold</b> tail</font>").text, "head");
}

TEST(ParseFontTag, RejectsMarkupWithoutATopLevelFont)
{
    // Tag names are case-sensitive, and a font inside another element is not at the top level;
    // both count as having no font.
    for (const char* markup : {"", "<FONT>x</FONT>", "<p><font>x</font></p>", "plain text"}) {
        SCOPED_TRACE(markup);
        EXPECT_EQ(RejectionCode(markup), 10021017);
    }
}

TEST(ParseFontTag, RejectsMarkupNestedDeeperThanAnyTitle)
{
    // The 100000 open tags are refused with the same code as a missing font, although a top-level
    // font is there.
    std::string deep = "<font>x";
    for (int i = 0; i < 100000; ++i)
        deep += "<b>";
    EXPECT_EQ(RejectionCode(deep), 10021017);

    std::string shallow = "<font>x";
    // 100 levels must still be accepted, even with none of the inner tags closed.
    for (int i = 0; i < 100; ++i)
        shallow += "<b>";
    shallow += "</font>";
    EXPECT_EQ(RejectionCode(shallow), 0);
}
