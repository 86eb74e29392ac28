// The text of subtitle cues as lines to draw: tags taken out and turned into runs of one style
// each, blanks collapsed, SubRip's {\an} placement read, WebVTT's character references decoded,
// and the whole read in time linear in the text.

#include "subtitles/subtitle_text.h"

#include "subtitles/cue_style_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace marquill_host {
// googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of StyledRun; moved elsewhere, failed comparisons would print raw bytes instead. A field that is
// empty still leaves its blank: bold "x" in face Serif at size 30 prints as "x" b, two blanks,
// Serif 30.000000.
void PrintTo(const StyledRun& run, std::ostream* out)
{
    *out << "\"" << run.text << "\"" << (run.style.bold ? " b" : "")
         << (run.style.italic ? " i" : "") << (run.style.underline ? " u" : "")
         << (run.style.strike ? " s" : "") << " " << run.style.color << " " << run.style.face
         << (run.style.size ? " " + std::to_string(*run.style.size) : "");
}
} // namespace marquill_host

namespace {

using namespace marquill_host;

// A run of `text` in the styles named in `styles` ("b", "i", "u", "s", blank-separated) and
// `color`.
StyledRun R(std::string text, std::string styles = "", std::string color = "")
{
    // Each style is a search for its letter anywhere in `styles`, so order and blanks do not
    // matter ("b i" equals "ib"), but a whole word such as "bus" would switch on three styles. The
    // colour is stored as given and must be spelled as the reader writes it: '#' and uppercase
    // digits, alpha first when there is one.
    TextStyle style;
    style.bold = styles.find('b') != std::string::npos;
    style.italic = styles.find('i') != std::string::npos;
    style.underline = styles.find('u') != std::string::npos;
    style.strike = styles.find('s') != std::string::npos;
    style.color = std::move(color);
    return StyledRun{std::move(text), style};
}

// `run` in font `face` (empty: the template's) at `size` (none: the template's).
StyledRun F(StyledRun run, std::string face, std::optional<double> size = std::nullopt)
{
    // Sets both fields, so leaving out `size` clears one given by an inner call: wrap R() once
    // with face and size together. The run is taken by value, which lets calls nest without
    // changing the caller's.
    run.style.face = std::move(face);
    run.style.size = size;
    return run;
}

using Runs = std::vector<StyledRun>;

// Compares the lines one by one and the runs of each as a whole, so it also fails when text of one
// style is split over two runs where one is expected.
void ExpectLines(const CueText& text, const std::vector<Runs>& expected)
{
    // Keeps the loop from indexing past text.lines. ASSERT_EQ returns from this helper only; the
    // calling test goes on with its next case.
    ASSERT_EQ(text.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "line " << i);
        EXPECT_EQ(text.lines[i].runs, expected[i]);
    }
}

// The strings of a case are the lines of one cue, so a style left open on one line holds on the
// next until its end tag. Lines that come out empty leave no entry behind: "", "   ", "<b></b>"
// and "text" give a single line.
TEST(StyleCueText, MapsSubRipTagsToRunsOfTheirStyle)
{
    // Blanks at the ends of a line go even when a tag stands between them and the edge, while a
    // blank inside the line belongs to the run it was written in: "<i>one </i>two" gives "one " in
    // italics and then a plain "two".
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Runs> expected;
    } cases[] = {
        {"plain", {"Hello"}, {{R("Hello")}}},
        {"bold, italic, underline, struck",
         {"<b>B</b>", "<i>I</i>", "<U>U</U>", "<s>S</s>"},
         {{R("B", "b")}, {R("I", "i")}, {R("U", "u")}, {R("S", "s")}}},
        {"nested on one line", {"<b><i>Both</i></b>"}, {{R("Both", "b i")}}},
        {"a tag on part of a line makes a run of its own",
         {"a <b>bold</b> word"},
         {{R("a "), R("bold", "b"), R(" word")}}},
        {"blanks outside the tag are trimmed", {"  <i>lean</i>  "}, {{R("lean", "i")}}},
        {"a blank takes the style of where it is written",
         {"<i>one </i>two"},
         {{R("one ", "i"), R("two")}}},
        {"a tag open across lines",
         {"<i>first", "second</i>", "third"},
         {{R("first", "i")}, {R("second", "i")}, {R("third")}}},
        {"a tag never closed", {"<b>on", "and on"}, {{R("on", "b")}, {R("and on", "b")}}},
        {"font colour by hex, short hex and name",
         {"<font color=\"#00ff00\">G</font>", "<font color='#F00'>R</font>",
          "<font color=Yellow>Y</font>"},
         {{R("G", "", "#00FF00")}, {R("R", "", "#FF0000")}, {R("Y", "", "#FFFF00")}}},
        {"a colour on part of a line",
         {"<font color=\"red\">red</font> and not"},
         {{R("red", "", "#FF0000"), R(" and not")}}},
        {"a colour nobody knows keeps the template's",
         {"<font color=\"chartreuse-ish\">?</font>"},
         {{R("?")}}},
        {"font without colour: its face and size",
         {"<font face=\"Arial\" size=\"20\">F</font>"},
         {{F(R("F"), "Arial", 20)}}},
        {"other tags and override blocks are dropped",
         {"{\\an8}<span>top</span> <q>x</q>"},
         {{R("top x")}}},
        {"a '<' or '{' that starts no tag is text",
         {"a < b > c", "x <3", "{not an override}"},
         {{R("a < b > c")}, {R("x <3")}, {R("{not an override}")}}},
        {"entities stay as written in SubRip", {"&amp; &lt;"}, {{R("&amp; &lt;")}}},
        {"empty and tag-only lines are dropped", {"", "   ", "<b></b>", "text"}, {{R("text")}}},
        {"blanks, tabs and form feeds collapse into one space", {"a \t\f  b\tc"}, {{R("a b c")}}},
        {"UTF-8 stays as it is", {"<i>Grüße, 世界</i>"}, {{R("Grüße, 世界", "i")}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectLines(StyleCueText(test.lines, TagDialect::kSubRip), test.expected);
    }
}

// Font tags nest, each taking over what it does not set. In the second case "a " is in Serif, "b "
// adds size 30 and "c" adds green to both; the two end tags then bring back plain Serif for " d".
TEST(StyleCueText, ReadsTheFaceSizeAndColourOfSubRipFontTagsInAnyOrder)
{
    // A size must be a number above zero. "big", "-3", "0" and an empty value leave the
    // surrounding 20 in force, and as the four pieces then share one style they join into the
    // single run "abcd".
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Runs> expected;
    } cases[] = {
        {"quoted, unquoted, any order",
         {"<font size=24 color=red face='Liberation Serif'>a</font>",
          "<FONT FACE=\"DejaVu Sans Mono\" SIZE=\"12.5\">b</FONT>"},
         {{F(R("a", "", "#FF0000"), "Liberation Serif", 24)},
          {F(R("b"), "DejaVu Sans Mono", 12.5)}}},
        {"an inner tag keeps what it does not set",
         {"<font face=\"Serif\">a <font size=\"30\">b <font color=\"#00FF00\">c</font></font> "
          "d</font>"},
         {{F(R("a "), "Serif"), F(R("b "), "Serif", 30), F(R("c", "", "#00FF00"), "Serif", 30),
           F(R(" d"), "Serif")}}},
        {"sizes that do not read keep the size around them",
         {"<font size=\"20\"><font size=\"big\">a</font><font size=\"-3\">b</font><font "
          "size=\"0\">c</font><font size=\"\">d</font></font>"},
         {{F(R("abcd"), "", 20)}}},
        {"a blank face keeps the face around it",
         {"<font face=\"Serif\"><font face=\"  \">a</font></font>"},
         {{F(R("a"), "Serif")}}},
        {"a font tag across lines",
         {"<font face=Serif>one", "two</font> three"},
         {{F(R("one"), "Serif")}, {F(R("two"), "Serif"), R(" three")}}},
        {"with bold inside", {"<font size=10><b>x</b></font>"}, {{F(R("x", "b"), "", 10)}}},
        {"face and size are SubRip's alone",
         {"<font face=\"Serif\" size=\"30\">w</font>"},
         {{F(R("w"), "Serif", 30)}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectLines(StyleCueText(test.lines, TagDialect::kSubRip), test.expected);
    }
    // WebVTT has no font tag.
    ExpectLines(StyleCueText({"<font face=\"Serif\" size=\"30\">w</font>"}, TagDialect::kWebVtt),
                {{R("w")}});
}

// \an gives the keypad digit directly. The older \a counts 1 to 3 at the bottom, adds 4 for the
// top and 8 for the middle, so it has to be converted: 6 is 4 + 2, top centre, keypad 8; 10 is 8 +
// 2, middle centre, keypad 5; 9 is 8 + 1, keypad 4. Digits outside either scheme, \an0 and \a4,
// set nothing.
TEST(StyleCueText, ReadsSubRipPlacementFromTheFirstOverrideBlock)
{
    // When two blocks carry an alignment the earlier one counts, even if another override precedes
    // it in the block: {\i1\an1} wins over the {\an9} of the next line.
    const struct {
        std::vector<std::string> lines;
        std::optional<int> alignment;
    } cases[] = {
        {{"{\\an8}top"}, 8},
        {{"plain"}, std::nullopt},
        {{"{\\i1\\an1}left", "{\\an9}not this"}, 1},
        {{"{\\a6}old top"}, 8},
        {{"{\\a10}old middle"}, 5},
        {{"{\\a9}old middle left"}, 4},
        {{"{\\an0}no such key", "{\\a4}nor this"}, std::nullopt},
        {{"{\\pos(10,10)}no alignment"}, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.lines[0]);
        // The optional is compared as such, so a cue without placement has to give no value and
        // not some default key.
        EXPECT_EQ(StyleCueText(test.lines, TagDialect::kSubRip).alignment, test.alignment);
    }
}

// References are decoded by HTML's rules, also in their odd corners. Numbers 128 to 159 stand for
// Windows-1252 characters, so 128 is the euro sign and 150 the en dash; zero, surrogates and
// values past U+10FFFF become U+FFFD. Old names work without a semicolon as a prefix of longer
// text, which turns "&ampersand" into "&ersand".
TEST(StyleCueText, DecodesWebVttReferencesAndDropsItsOtherTags)
{
    // A no-break space is not a blank to collapse: "&hellip; &nbsp;&euro;" keeps both the plain
    // space and the U+00A0. One name may also stand for two code points, as NotEqualTilde does
    // with its combining stroke. A line holding nothing but ruby text leaves no line at all.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Runs> expected;
    } cases[] = {
        {"references",
         {"Tom &amp; Jerry &lt;3 &quot;hi&quot; &#65;&#x42;"},
         {{R("Tom & Jerry <3 \"hi\" AB")}}},
        {"HTML's named references",
         {"caf&eacute; &Ccedil;a &hellip; &nbsp;&euro;&NotEqualTilde;"},
         {{R("café Ça … \xC2\xA0€≂̸")}}},
        {"old names without the semicolon",
         {"&eacutex &ampersand &copy2024"},
         {{R("éx &ersand ©2024")}}},
        {"numeric references as HTML reads them",
         {"&#0; &#x110000; &#xD800; &#128; &#150 &#X41"},
         {{R("\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD € – A")}}},
        {"an unknown or bad reference is text",
         {"&bogus; &#xZZ; & alone &#;"},
         {{R("&bogus; &#xZZ; & alone &#;")}}},
        {"voice, class, language and timestamp tags",
         {"<v Bob>Hi</v>", "<c.yellow>cls</c>", "<lang en>en</lang> <00:00:01.500>later"},
         {{R("Hi")}, {R("cls")}, {R("en later")}}},
        {"bold across the whole line", {"<v Ann><b>Loud</b></v>"}, {{R("Loud", "b")}}},
        {"font and s are no WebVTT tags", {"<font color=\"red\">r</font> <s>s</s>"}, {{R("r s")}}},
        {"ruby: the base drawn, its ruby text left out",
         {"<ruby>\xE6\xBC\xA2<rt>kan</rt>\xE5\xAD\x97<rt>ji</ruby> desu", "<rt>only ruby</rt>"},
         {{R("\xE6\xBC\xA2\xE5\xAD\x97 desu")}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectLines(StyleCueText(test.lines, TagDialect::kWebVtt), test.expected);
    }
}

// A tag name ends at a blank, a line break or '.', so "<b" followed by "c>" on the next line opens
// bold with an annotation "c". An end tag has no such split: "</b >" names "b " with its blank,
// matches nothing, and the bold goes on. Likewise "<b/>" names "b/", which is unknown and dropped.
TEST(StyleCueText, ReadsEveryWebVttLessThanAsATagAndSubRipsLoneOnesAsText)
{
    // WebVTT's tokenizer: '<' opens a tag up to the next '>' or the end of the cue, across line
    // breaks; a tag with no name or a name nobody knows is dropped. SubRip keeps a '<' that
    // opens no tag closed on its line as text.
    const struct {
        const char* name;
        // Kept per row because the same text stands here under both dialects with different
        // results: "a < b" is "a" in WebVTT, where the tag swallows the rest and the blank left at
        // the end is trimmed, and stays whole in SubRip.
        TagDialect dialect;
        std::vector<std::string> lines;
        // Blanks on both sides of a tag collapse into the first, which keeps the style it was
        // written in: "a <b> c" gives a plain "a " and a bold "c", without a second blank.
        std::vector<Runs> expected;
    } cases[] = {
        {"a blank after '<'", TagDialect::kWebVtt, {"a < b"}, {{R("a")}}},
        {"a tag between words", TagDialect::kWebVtt, {"a <b> c"}, {{R("a "), R("c", "b")}}},
        {"'<' at the end", TagDialect::kWebVtt, {"a <"}, {{R("a")}}},
        {"a digit first: a timestamp", TagDialect::kWebVtt, {"I <3 you"}, {{R("I")}}},
        {"no name", TagDialect::kWebVtt, {"a<>b"}, {{R("ab")}}},
        {"a reference stays text", TagDialect::kWebVtt, {"&lt;b&gt; &lt;"}, {{R("<b> <")}}},
        {"a tag runs over the line break",
         TagDialect::kWebVtt,
         {"a <b", "c> d"},
         {{R("a")}, {R("d", "b")}}},
        {"to the end of the cue", TagDialect::kWebVtt, {"x <", "y", "z"}, {{R("x")}}},
        {"an end tag's name is all of it",
         TagDialect::kWebVtt,
         {"<b>bold</b >still"},
         {{R("boldstill", "b")}}},
        {"'/' in a start tag's name", TagDialect::kWebVtt, {"<b/>x"}, {{R("x")}}},
        {"other empty names",
         TagDialect::kWebVtt,
         {"< b>x", "<.b>y", "</>z"},
         {{R("x")}, {R("y")}, {R("z")}}},
        {"SubRip: a blank after '<'", TagDialect::kSubRip, {"a < b"}, {{R("a < b")}}},
        {"SubRip: no name", TagDialect::kSubRip, {"a<>b"}, {{R("a<>b")}}},
        {"SubRip: not closed on the line",
         TagDialect::kSubRip,
         {"a <b", "c> d"},
         {{R("a <b")}, {R("c> d")}}},
        {"SubRip: '<' at the end", TagDialect::kSubRip, {"a <"}, {{R("a <")}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectLines(StyleCueText(test.lines, test.dialect), test.expected);
    }
}

TEST(StyleCueText, CutsTheTextAtItsLimitBetweenCharacters)
{
    // "é" takes two bytes in UTF-8, so this line is two bytes over the limit and the last two 'a's
    // are lost. The limit counts bytes, not characters.
    const std::string line = "é" + std::string(kMaxCueTextBytes, 'a');
    const CueText text = StyleCueText({line, "after"}, TagDialect::kSubRip);
    EXPECT_TRUE(text.cut);
    // Once the limit is reached nothing more is added: the second line, "after", does not even
    // leave an empty line.
    ASSERT_EQ(text.lines.size(), 1u);
    const std::string kept = text.lines[0].Text();
    EXPECT_EQ(kept.size(), kMaxCueTextBytes);
    // Three bytes hold the two-byte "é" and one 'a', which shows that the text is cut at its end
    // and its start stays whole.
    EXPECT_EQ(kept.substr(0, 3), "éa");
    // Text of exactly the limit is not cut; the flag needs at least one byte more than fits.
    EXPECT_FALSE(StyleCueText({std::string(kMaxCueTextBytes, 'a')}, TagDialect::kSubRip).cut);
}

// The first three rows expect a line filled up to kMaxCueTextBytes, so they need that limit to be
// no more than the 100,000 characters written. The tabs collapse into one space, which leaves
// three characters.
TEST(StyleCueText, ReadsHostileLinesAsText)
{
    // A long line of '<' with no '>', of '{\' with no '}', of '&', and 60,000 tabs (the time
    // these take is bench/host_text_bench's).
    const struct {
        std::string line;
        TagDialect dialect;
        std::string kept; // the start of the text kept
    } cases[] = {
        {std::string(100000, '<'), TagDialect::kSubRip, std::string(kMaxCueTextBytes, '<')},
        {std::string(100000, '{'), TagDialect::kSubRip, std::string(kMaxCueTextBytes, '{')},
        {std::string(100000, '&'), TagDialect::kWebVtt, std::string(kMaxCueTextBytes, '&')},
        {"a" + std::string(60000, '\t') + "b", TagDialect::kWebVtt, "a b"},
    };
    for (const auto& test : cases) {
        // Only two characters name the case, or a failure would print a line of up to 100,000 of
        // them.
        SCOPED_TRACE(test.line.substr(0, 2));
        const CueText text = StyleCueText({test.line}, test.dialect);
        ASSERT_EQ(text.lines.size(), 1u);
        // The line's text is compared in full, so `kept` has to spell out all of it.
        EXPECT_EQ(text.lines[0].Text(), test.kept);
    }
}

// Each element opened in the cue is matched against the sheet, and its result is laid over the
// style of the element around it. A more specific selector wins whatever its place in the sheet:
// the rule for the voice "Mary Ann" stands before the one for any voice, yet its colour is the one
// drawn.
TEST(StyleCueText, StylesWebVttTextByTheFilesStyleRules)
{
    // Rules meant to be left out stand among the good ones to show that reading goes on after
    // them. Parts of a rule are judged singly: ".spaced" loses its font-size but keeps its colour,
    // with "!important" taken off the value.
    const char kSheet[] = R"(
        ::cue { color: #ccc }
        ::cue(.yellow) { color: yellow }
        ::cue(.loud) { font-weight: bold; text-decoration: underline }
        ::cue(.yellow.loud) { color: rgb(255, 128, 0) }
        ::cue(v[voice="Mary Ann"]) { font-style: italic; color: #00ff0080 }
        ::cue(v) { color: aqua }
        ::cue(c.gone) { text-decoration: line-through }
        ::cue(.plain) { font-weight: normal; font-style: normal; text-decoration: none }
        /* ::cue(.hidden) { color: red } */
        ::cue(.x) > ::cue(.y) { color: red }
        video::cue(.y) { color: red }
        ::cue(.spaced) { font-size: 40px; color: fuchsia !important }
        @media screen { ::cue(.media) { color: red } }
    )";
    CueStyleSheet sheet;
    // Add answers true although it leaves out some of these rules; a selector or property that is
    // not supported does not count as a failure.
    ASSERT_TRUE(sheet.Add(kSheet));
    // The colour #ccc of the bare ::cue rule with each digit doubled. It reaches text that no
    // other rule colours, so it is expected in most cases, blanks between elements included.
    const std::string grey = "#CCCCCC";
    // For "<c.loud.yellow>" the rule with both classes sets the colour, rgb(255, 128, 0) or
    // #FF8000, while bold and underline still come from ".loud". For "<c.loud>a<c.plain>b" the
    // inner "normal" ends the bold, but "none" cannot end an underline drawn by the parent, so "b"
    // stays underlined.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::vector<Runs> expected;
    } cases[] = {
        {"::cue styles all the text", {"plain"}, {{R("plain", "", grey)}}},
        {"a class",
         {"a <c.yellow>b</c> c"},
         {{R("a ", "", grey), R("b", "", "#FFFF00"), R(" c", "", grey)}}},
        {"two classes: the more specific rule wins where they meet",
         {"<c.loud.yellow>x</c>", "<c.loud>y</c>"},
         {{R("x", "b u", "#FF8000")}, {R("y", "b u", grey)}}},
        {"a voice by name, then any voice",
         {"<v Mary   Ann>hi</v> <v Bob>yo</v>"},
         {{R("hi", "i", "#8000FF00"), R(" ", "", grey), R("yo", "", "#00FFFF")}}},
        {"inline tags add to the rules", {"<c.yellow><b>x</b></c>"}, {{R("x", "b", "#FFFF00")}}},
        {"classes on other tags",
         {"<i.loud>x</i>", "<b.yellow>y</b>"},
         {{R("x", "b i u", grey)}, {R("y", "b", "#FFFF00")}}},
        {"a tag name in the rule",
         {"<c.gone>x</c> <v.gone Ann>y</v>"},
         {{R("x", "s", grey), R(" ", "", grey), R("y", "", "#00FFFF")}}},
        {"normal takes off what a rule set but not the parent's decoration",
         {"<c.loud>a<c.plain>b</c></c>"},
         {{R("a", "b u", grey), R("b", "u", grey)}}},
        {"an inline tag is not undone by a rule", {"<b><c.plain>x</c></b>"}, {{R("x", "b", grey)}}},
        {"comments, combinators, other properties and at-rules are left out",
         {"<c.hidden>a</c><c.x><c.y>b</c></c><c.spaced>c</c><c.media>d</c>"},
         {{R("ab", "", grey), R("c", "", "#FF00FF"), R("d", "", grey)}}},
        {"an end tag closes only the element it names",
         {"<c.yellow><i>a</c>b</i>c"},
         {{R("ab", "i", "#FFFF00"), R("c", "", "#FFFF00")}}},
        {"styles carry over lines",
         {"<c.yellow>one", "two</c>"},
         {{R("one", "", "#FFFF00")}, {R("two", "", "#FFFF00")}}},
        {"ruby's end closes its ruby text",
         {"<c.loud><ruby>a<rt>b</ruby>c</c>"},
         {{R("ac", "b u", grey)}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectLines(StyleCueText(test.lines, TagDialect::kWebVtt, &sheet), test.expected);
    }
    // SubRip takes no style rules.
    ExpectLines(StyleCueText({"<c.yellow>x</c>"}, TagDialect::kSubRip, &sheet), {{R("x")}});
}

// The bound counts elements opened over the whole cue, not the depth of nesting: each one here is
// closed before the next begins. The x's share a style and join into one run; the element after
// them is still read as a tag but gets no colour.
TEST(StyleCueText, LooksUpTheRulesForABoundedNumberOfElementsOfACue)
{
    CueStyleSheet sheet;
    ASSERT_TRUE(sheet.Add("::cue(.r) { color: red }"));
    std::string line;
    for (size_t i = 0; i < kMaxStyledElements; ++i)
        line += "<c.r>x</c>";
    line += "<c.r>y</c>";
    const CueText text = StyleCueText({line}, TagDialect::kWebVtt, &sheet);
    ExpectLines(text, {{R(std::string(kMaxStyledElements, 'x'), "", "#FF0000"), R("y")}});
}

// Going over a bound does not empty the sheet: Add reports false, and the rules read before the
// bound still apply.
TEST(CueStyleSheet, KeepsAtMostItsBoundOfRulesAndText)
{
    std::string rules;
    // Runs to kMaxStyleRules inclusive and so writes one rule too many, the one for class c
    // followed by kMaxStyleRules.
    for (size_t i = 0; i <= kMaxStyleRules; ++i)
        rules += "::cue(.c" + std::to_string(i) + ") { color: red }\n";
    CueStyleSheet sheet;
    EXPECT_FALSE(sheet.Add(rules));
    // Looks up a <c> element whose one class is that of rule `i`. The colour is absent when no
    // rule matched, which tells a dropped rule from a kept one.
    const auto colour = [&](size_t i) {
        return sheet.For(CueElement{"c", {"c" + std::to_string(i)}, {}}).color;
    };
    EXPECT_EQ(colour(kMaxStyleRules - 1), "#FF0000");
    EXPECT_EQ(colour(kMaxStyleRules), std::nullopt);
    // A selector list counts each selector; a rule past the text's bound is not read.
    CueStyleSheet listed;
    EXPECT_TRUE(listed.Add("::cue(.a), ::cue(.b) { color: red }"));
    EXPECT_EQ(listed.For(CueElement{"c", {"b"}, {}}).color, "#FF0000");
    CueStyleSheet longText;
    // The blanks alone use up the bound on text, so the rule behind them is never reached and the
    // sheet stays empty.
    EXPECT_FALSE(longText.Add(std::string(kMaxStyleBytes, ' ') + "::cue { color: red }"));
    EXPECT_TRUE(longText.empty());
    // A rule that asks for more classes than an element is looked at for is left out.
    std::string many = "::cue(";
    // One class more than kMaxElementClasses. Unlike the bounds above this is no failure of the
    // sheet: Add answers true and the rule is simply missing.
    for (size_t i = 0; i <= kMaxElementClasses; ++i)
        many += ".k";
    CueStyleSheet tooMany;
    EXPECT_TRUE(tooMany.Add(many + ") { color: red }"));
    EXPECT_TRUE(tooMany.empty());
}

// CSS writes alpha last and the result has it first: "#ABCD" doubles to AA BB CC DD and comes out
// as #DDAABBCC. An alpha of FF is left off, so "#00ff00ff" equals "#00ff00". Percentages round to
// the nearest step, 50% of 255 being 127.5 and thus 80 in hex, and channels out of range are
// clamped, 300 to 255 and -5 to 0.
TEST(ReadCssColour, ReadsTheCssFormsAsAlphaFirstHex)
{
    // Hex digits need their '#' here, so "ffcc00" is no colour, although ReadColorValue accepts
    // it.
    const struct {
        const char* value;
        std::optional<std::string> expected;
    } cases[] = {
        {"#abc", "#AABBCC"},
        {"#ABCD", "#DDAABBCC"},
        {"#00ff00", "#00FF00"},
        {"#00ff0080", "#8000FF00"},
        {"#00ff00ff", "#00FF00"},
        {"Yellow", "#FFFF00"},
        {" lime ", "#00FF00"},
        {"transparent", "#00000000"},
        {"rgb(255, 0, 0)", "#FF0000"},
        {"rgb(100%, 50%, 0%)", "#FF8000"},
        {"rgba(0, 0, 255, 0.5)", "#800000FF"},
        {"rgb(0 0 255 / 50%)", "#800000FF"},
        {"rgb(300, -5, 0)", "#FF0000"},
        {"rgb(1, 2)", std::nullopt},
        {"hsl(0, 100%, 50%)", std::nullopt},
        {"abc", std::nullopt},
        {"ffcc00", std::nullopt},
        {"#12345", std::nullopt},
        {"rebeccapurple", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.value);
        EXPECT_EQ(ReadCssColour(test.value), test.expected);
    }
}

// Differs from ReadCssColour in three ways: the '#' may be missing, a value that does not read
// gives an empty string instead of no value, and eight digits are taken as alpha first already.
// "#80FF0000" therefore stays as it is, where the CSS reader would turn it into #0080FF00.
TEST(ReadColorValue, ReadsHexAndTheHtmlNames)
{
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"#ffcc00", "#FFCC00"},
        {"FFCC00", "#FFCC00"},
        {"#abc", "#AABBCC"},
        {"#80FF0000", "#80FF0000"},
        {"white", "#FFFFFF"},
        {"GREY", "#808080"},
        {"#12345", ""},
        {"#GGGGGG", ""},
        {"", ""},
        {"rebeccapurple", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.value);
        EXPECT_EQ(ReadColorValue(test.value), test.expected);
    }
}

} // namespace
