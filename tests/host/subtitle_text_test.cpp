// The text of subtitle cues as lines to draw: tags taken out, styles that cover a whole line
// kept as its style, WebVTT's character references decoded.

#include "subtitles/subtitle_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace marquill_host;

struct Expected {
    Expected(std::string text_, bool bold_ = false, bool italic_ = false, bool underline_ = false,
             std::string color_ = "")
        : text(std::move(text_)), bold(bold_), italic(italic_), underline(underline_),
          color(std::move(color_))
    {
    }
    std::string text;
    bool bold, italic, underline;
    std::string color;
};

void ExpectLines(const std::vector<StyledLine>& lines, const std::vector<Expected>& expected)
{
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i);
        EXPECT_EQ(lines[i].text, expected[i].text);
        EXPECT_EQ(lines[i].style.bold, expected[i].bold);
        EXPECT_EQ(lines[i].style.italic, expected[i].italic);
        EXPECT_EQ(lines[i].style.underline, expected[i].underline);
        EXPECT_EQ(lines[i].style.color, expected[i].color);
    }
}

TEST(StyleCueLines, MapsSubRipTagsOnAWholeLineAndDropsTheRest)
{
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Expected> expected;
    } cases[] = {
        {"plain", {"Hello"}, {{"Hello"}}},
        {"bold, italic, underline", {"<b>B</b>", "<i>I</i>", "<U>U</U>"},
         {{"B", true}, {"I", false, true}, {"U", false, false, true}}},
        {"nested on one line", {"<b><i>Both</i></b>"}, {{"Both", true, true}}},
        {"a tag on part of a line is dropped, its text kept", {"a <b>bold</b> word"},
         {{"a bold word"}}},
        {"blanks outside the tag do not count", {"  <i>lean</i>  "}, {{"lean", false, true}}},
        {"a tag open across lines", {"<i>first", "second</i>", "third"},
         {{"first", false, true}, {"second", false, true}, {"third"}}},
        {"a tag never closed", {"<b>on", "and on"}, {{"on", true}, {"and on", true}}},
        {"font colour by hex, short hex and name",
         {"<font color=\"#00ff00\">G</font>", "<font color='#F00'>R</font>",
          "<font color=Yellow>Y</font>"},
         {{"G", false, false, false, "#00FF00"},
          {"R", false, false, false, "#FF0000"},
          {"Y", false, false, false, "#FFFF00"}}},
        {"a colour on part of a line is dropped", {"<font color=\"red\">red</font> and not"},
         {{"red and not"}}},
        {"a colour nobody knows keeps the template's",
         {"<font color=\"chartreuse-ish\">?</font>"}, {{"?"}}},
        {"font without colour, other attributes", {"<font face=\"Arial\" size=\"20\">F</font>"},
         {{"F"}}},
        {"other tags and override blocks are dropped", {"{\\an8}<span>top</span> <s>x</s>"},
         {{"top x"}}},
        {"a '<' or '{' that starts no tag is text", {"a < b > c", "x <3", "{not an override}"},
         {{"a < b > c"}, {"x <3"}, {"{not an override}"}}},
        {"entities stay as written in SubRip", {"&amp; &lt;"}, {{"&amp; &lt;"}}},
        {"empty and tag-only lines are dropped", {"", "   ", "<b></b>", "text"}, {{"text"}}},
        {"UTF-8 stays as it is", {"<i>Grüße, 世界</i>"}, {{"Grüße, 世界", false, true}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectLines(StyleCueLines(test.lines, TagDialect::kSubRip), test.expected);
    }
}

TEST(StyleCueLines, DecodesWebVttReferencesAndDropsItsOtherTags)
{
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Expected> expected;
    } cases[] = {
        {"references", {"Tom &amp; Jerry &lt;3 &quot;hi&quot; &#65;&#x42;"},
         {{"Tom & Jerry <3 \"hi\" AB"}}},
        {"an unknown or bad reference is text", {"&bogus; &#xZZ; &#0; & alone"},
         {{"&bogus; &#xZZ; &#0; & alone"}}},
        {"voice, class, language and timestamp tags",
         {"<v Bob>Hi</v>", "<c.yellow>cls</c>", "<lang en>en</lang> <00:00:01.500>later"},
         {{"Hi"}, {"cls"}, {"en later"}}},
        {"bold across the whole line", {"<v Ann><b>Loud</b></v>"}, {{"Loud", true}}},
        {"font is no WebVTT tag: its colour is not read", {"<font color=\"red\">r</font>"},
         {{"r"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectLines(StyleCueLines(test.lines, TagDialect::kWebVtt), test.expected);
    }
}

TEST(ReadColorValue, ReadsHexAndTheHtmlNames)
{
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"#ffcc00", "#FFCC00"}, {"FFCC00", "#FFCC00"}, {"#abc", "#AABBCC"},
        {"#80FF0000", "#80FF0000"}, {"white", "#FFFFFF"}, {"GREY", "#808080"},
        {"#12345", ""}, {"#GGGGGG", ""}, {"", ""}, {"rebeccapurple", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.value);
        EXPECT_EQ(ReadColorValue(test.value), test.expected);
    }
}

} // namespace
