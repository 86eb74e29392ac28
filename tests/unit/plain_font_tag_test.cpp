// The plain font-tag reader takes the common markup and leaves everything else to TinyXML;
// what it takes, it must read exactly as TinyXML does.

#include "plain_font_tag.h"
#include "plain_font_tag_oracle.h"

#include <gtest/gtest.h>

#include <string>

using TavrinBased::PlainFontTag;
using TavrinBased::ReadPlainFontTag;

TEST(PlainFontTag, ReadsTheCommonMarkup)
{
    PlainFontTag tag;
    ASSERT_TRUE(ReadPlainFontTag(
        "<font face=\"DejaVu Sans\" color='#80FF0000' size=\"48\" fontstyle=\"bold italic\" "
        "lang=\"x\">Title \xc3\xa9 > 1\t</font>",
        tag));
    EXPECT_EQ(tag.face, "DejaVu Sans");
    EXPECT_EQ(tag.color, "#80FF0000");
    EXPECT_EQ(tag.size, "48");
    EXPECT_EQ(tag.fontstyle, "bold italic");
    EXPECT_EQ(tag.text, "Title \xc3\xa9 > 1\t");

    ASSERT_TRUE(ReadPlainFontTag("<font>x</font>", tag));
    EXPECT_EQ(tag.face.data(), nullptr);
    EXPECT_EQ(tag.text, "x");
    ASSERT_TRUE(ReadPlainFontTag("<font face=\"\" >x</font>", tag));
    EXPECT_NE(tag.face.data(), nullptr);
    EXPECT_TRUE(tag.face.empty());
}

// Every markup here, taken or not, must be read as TinyXML reads it; the ones marked plain must
// be taken, the others must be left to TinyXML.
TEST(PlainFontTag, TakesOnlyWhatTinyXmlReadsTheSameWay)
{
    const struct {
        std::string markup;
        bool plain;
    } kCases[] = {
        {"<font size=\"12\">a b</font>", true},
        {"<font  size='12'  >  lead and trail  </font>", true},
        {"<font>line\nbreak</font>", true},
        {"<font>a &amp; b</font>", false},    // entity
        {"<font>a<b>bold</b></font>", false}, // child element
        {"<font><!-- c -->x</font>", false},  // comment
        {"<font>   </font>", false},          // white space alone: TinyXML drops it
        {"<font></font>", false},             // no text
        {"<font>x</font>\n", false},          // bytes after the end tag
        {" <font>x</font>", false},           // bytes before the start tag
        {"<FONT>x</FONT>", false},            // another element
        {"<fontx>x</font>", false},
        {"<font size=12>x</font>", false},               // unquoted value
        {"<font size = \"12\">x</font>", false},         // blanks around '='
        {"<font size=\"1\" size=\"2\">x</font>", false}, // repeated attribute
        {"<font a=\"1\" a=\"2\">x</font>", false},
        {"<font face=\"a&amp;b\">x</font>", false},
        {"<font face=\"a<b\">x</font>", false},
        {"<font face=\"x\"size=\"2\">x</font>", false}, // no blank between attributes
        {"<font\tsize=\"2\">x</font>", false},          // a tab between attributes
        {"<font>a\rb</font>", false},                   // CR
        {"<font>\xEF\xBB\xBFx</font>", false},          // byte-order mark in the text
        {"<font>x</font></font>", false},
        {"<font/>", false},
        {"<font>x</fon>", false},
        {std::string("<font>a\0b</font>", 16), false}, // NUL
        {"<font face='say \"hi\"'>x</font>", true},
        {"<font data-x=\"1\">x</font>", false}, // name outside letters and digits
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.markup);
        PlainFontTag tag;
        EXPECT_EQ(ReadPlainFontTag(row.markup, tag), row.plain);
        EXPECT_TRUE(marquill_test::PlainReaderAgreesWithTinyXml(row.markup));
    }
}
