// The markup template: subtitle text goes in escaped, so the markup reader gives back exactly
// the text, and a line's own style adjusts the font tag's color and fontstyle.

#include "titles/markup_template.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <optional>
#include <string>

namespace {

using namespace marquill_host;

// What a markup reader makes of `markup`: its first font element's text and attributes.
struct ReadBack {
    // False when the markup has no font element at the top level. It keeps that case apart from a
    // font element whose text and attributes are merely empty.
    bool found = false;
    // A missing attribute and an empty one both read as an empty string here, so a test that
    // expects "" accepts either.
    std::string text, color, fontstyle, face, size;
};

// TinyXML turns the entities back into characters while parsing, so what comes back is the text as
// a markup reader sees it. Only a font element directly under the document is looked for, and
// GetText gives text only when the element's first child is a text node.
ReadBack ReadFontElement(const std::string& markup)
{
    // By default TinyXML folds runs of white space into a single space, which would change the
    // text under comparison. The setting is static, so it has to be made before Parse and holds
    // for later documents in the process too.
    TiXmlBase::SetCondenseWhiteSpace(false);
    TiXmlDocument document;
    document.Parse(markup.c_str());
    const TiXmlElement* font = document.FirstChildElement("font");
    ReadBack back;
    if (font == nullptr)
        return back;
    // Attribute returns null for a name the element lacks, and a std::string must not be built
    // from null. The lambda reads through font, so it may only be called after the null check
    // above.
    const auto attribute = [&](const char* name) {
        const char* value = font->Attribute(name);
        return std::string(value != nullptr ? value : "");
    };
    back.found = true;
    // GetText returns null for an element without children, which counts as empty text here.
    back.text = font->GetText() != nullptr ? font->GetText() : "";
    back.color = attribute("color");
    back.fontstyle = attribute("fontstyle");
    back.face = attribute("face");
    back.size = attribute("size");
    return back;
}

// A template that is refused fails the test with its reason, but the test still goes on with the
// default template instead of an empty optional. The argument of value_or is evaluated on every
// call, so the default template must itself be readable whatever text is passed.
MarkupTemplate ReadTemplate(const std::string& text)
{
    std::string why;
    const std::optional<MarkupTemplate> markup = MarkupTemplate::Read(text, why);
    EXPECT_TRUE(markup) << why;
    return markup.value_or(*MarkupTemplate::Read(kDefaultTemplate, why));
}

StyledRun TextRun(std::string text, TextStyle style = {})
{
    return {std::move(text), style};
}

TEST(EscapeMarkup, WritesTheFiveSpecialCharactersAsEntities)
{
    EXPECT_EQ(EscapeMarkup("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // Text that already looks like an entity is escaped again, so a viewer sees the five
    // characters as written and not a lone ampersand.
    EXPECT_EQ(EscapeMarkup("&amp;"), "&amp;amp;");
    EXPECT_EQ(EscapeMarkup("plain, ünïcode"), "plain, ünïcode");
    EXPECT_EQ(EscapeMarkup(""), "");
}

TEST(MarkupTemplate, TextComesBackFromTheMarkupExactlyAsWritten)
{
    const MarkupTemplate markup = ReadTemplate(kDefaultTemplate);
    // Several of these would end the font element or open another tag if they reached the markup
    // unescaped, and the text read back would then be cut short.
    for (const char* text : {"Tom & Jerry", "<b>not a tag</b>", "x < y > z", "\"quoted\" 'too'",
                             "&amp; stays &amp;", "</font><font>", "]]> <!-- -->", "Grüße"}) {
        SCOPED_TRACE(text);
        const ReadBack back = ReadFontElement(markup.Fill(TextRun(text)));
        ASSERT_TRUE(back.found);
        EXPECT_EQ(back.text, text);
        EXPECT_EQ(back.face, "DejaVu Sans");
        EXPECT_EQ(back.size, "") << "the default template leaves the size to the frame";
        EXPECT_EQ(back.color, "#FFFFFF");
        EXPECT_EQ(back.fontstyle, "");
    }
}

TEST(MarkupTemplate, ALinesStyleSetsColorAndJoinsFontstyle)
{
    // The style's flags stand in the order bold, italic, underline, strikeline, followed by the
    // color. An empty color in the style leaves the template's own in place. Words the template
    // already has keep their position, and only the missing ones are appended: "strikeline bold"
    // with bold, italic and strikeline set gives "strikeline bold italic".
    const struct {
        const char* name;
        const char* markup;
        TextStyle style;
        const char* color;
        const char* fontstyle;
    } cases[] = {
        {"no style keeps the template", "<font color=\"#FFFFFF\">{text}</font>", {}, "#FFFFFF", ""},
        {"colour replaces the template's",
         "<font color=\"#FFFFFF\">{text}</font>",
         {false, false, false, false, "#FF0000", "", {}},
         "#FF0000",
         ""},
        {"colour added where the template has none",
         "<font size=\"30\">{text}</font>",
         {false, false, false, false, "#00FF00", "", {}},
         "#00FF00",
         ""},
        {"styles make a fontstyle",
         "<font>{text}</font>",
         {true, true, true, true, "", "", {}},
         "",
         "bold italic underline strikeline"},
        {"styles join the template's words once",
         "<font fontstyle='strikeline bold'>{text}</font>",
         {true, true, false, true, "", "", {}},
         "",
         "strikeline bold italic"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ReadBack back =
            ReadFontElement(ReadTemplate(test.markup).Fill(TextRun("x", test.style)));
        ASSERT_TRUE(back.found);
        EXPECT_EQ(back.text, "x");
        EXPECT_EQ(back.color, test.color);
        EXPECT_EQ(back.fontstyle, test.fontstyle);
    }
}

TEST(MarkupTemplate, KeepsWhatSurroundsTheFontTagAndEveryPlaceholder)
{
    const MarkupTemplate markup =
        ReadTemplate("<?xml version=\"1.0\"?><font\n size=\"20\">[{text}|{text}]</font>");
    // Compared as raw markup, since reading it back would hide the details: the line break after
    // the tag's name comes out as one space, the declaration before the tag stays, and both
    // placeholders receive the escaped text.
    EXPECT_EQ(markup.Fill(TextRun("a&b")),
              "<?xml version=\"1.0\"?><font size=\"20\">[a&amp;b|a&amp;b]</font>");
}

TEST(MarkupTemplate, TakesTheFramesSizeOnlyWhereItNamesNone)
{
    MarkupTemplate plain = ReadTemplate(kDefaultTemplate);
    // The default is the height times 16 / 336, rounded: 1080 / 21 is 51.4, so 51.
    plain.AddIfMissing("size", std::to_string(DefaultTextSize(1080)));
    EXPECT_EQ(ReadFontElement(plain.Fill(TextRun("x"))).size, "51");
    MarkupTemplate sized = ReadTemplate("<font size=\"20\">{text}</font>");
    sized.AddIfMissing("size", "51");
    EXPECT_EQ(ReadFontElement(sized.Fill(TextRun("x"))).size, "20");
    const struct {
        // Rounding is to the nearest pixel, up as well as down: 2160 / 21 is 102.9 and gives 103,
        // 64 / 21 is 3.05 and gives 3. A height of 1 would round to 0, but the size is held at 1
        // or more.
        uint32_t height, size;
    } sizes[] = {{1080, 51}, {720, 34}, {2160, 103}, {480, 23}, {64, 3}, {1, 1}};
    for (const auto& test : sizes) {
        SCOPED_TRACE(test.height);
        EXPECT_EQ(DefaultTextSize(test.height), test.size);
    }
}

TEST(MarkupTemplate, ARunsFaceAndSizeReplaceTheTemplatesScaledToTheFrame)
{
    // A run's size is in rows of a 288-row frame: the em is size x height / 336, so 16 is the
    // frame's default size; no run is drawn larger than the frame is high.
    const struct {
        const char* name;
        uint32_t height;
        std::string face;
        // Without a value the template's size of 40 is kept as it stands, not scaled to the frame.
        // With one, 24 at 720 rows gives 24 x 720 / 336 = 51.4, so 51.
        std::optional<double> size;
        const char* expectedFace;
        const char* expectedSize;
    } cases[] = {
        {"no face or size keeps the template's", 1080, "", std::nullopt, "DejaVu Sans", "40"},
        {"a face", 1080, "Liberation Serif", std::nullopt, "Liberation Serif", "40"},
        {"a face with markup in it", 1080, "A\"&<B", std::nullopt, "A\"&<B", "40"},
        {"the default size is the frame's height / 21", 1080, "", 16.0, "DejaVu Sans", "51"},
        {"24 at 720 rows", 720, "", 24.0, "DejaVu Sans", "51"},
        {"16 at 720 rows", 720, "", 16.0, "DejaVu Sans", "34"},
        {"a size of the 288-row frame itself", 288, "", 42.0, "DejaVu Sans", "36"},
        {"a fraction at 2160 rows", 2160, "", 12.5, "DejaVu Sans", "80"},
        {"at most the frame's height", 1080, "", 100000.0, "DejaVu Sans", "1080"},
        {"at least a pixel", 1080, "", 0.01, "DejaVu Sans", "1"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MarkupTemplate markup =
            ReadTemplate("<font face=\"DejaVu Sans\" size=\"40\">{text}</font>");
        // The height has to be set before Fill, which needs it to turn the run's size into pixels.
        markup.SetFrameHeight(test.height);
        TextStyle style;
        style.face = test.face;
        style.size = test.size;
        const ReadBack back = ReadFontElement(markup.Fill(TextRun("x", style)));
        ASSERT_TRUE(back.found);
        EXPECT_EQ(back.face, test.expectedFace);
        EXPECT_EQ(back.size, test.expectedSize);
    }
}

TEST(MarkupTemplate, RefusesATemplateItCannotFill)
{
    const struct {
        const char* markup;
        // A fragment of the expected message, enough to show that the template was refused for the
        // right reason while the rest of the wording stays free.
        const char* why;
    } cases[] = {
        {"<font>no placeholder</font>", "no {text}"},
        {"{text}", "no <font"},
        {"<fontx>{text}</fontx>", "no <font"},
        {"<font size=20>{text}</font>", "without quotes"},
        {"<font size>{text}</font>", "name=\"value\""},
        {"<font size=\"20>{text}</font>", "closing quote"},
        {"<font size=\"20\" {text}</font>", "not closed"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.markup);
        // Declared inside the loop so that a message left from the previous template cannot
        // satisfy the search below.
        std::string why;
        EXPECT_FALSE(MarkupTemplate::Read(test.markup, why));
        EXPECT_NE(why.find(test.why), std::string::npos) << why;
    }
}

} // namespace

namespace {

// The module reads color as a hexadecimal number; a name reaches it as the number it means,
// and what is already hexadecimal (even where a name would read otherwise) stays as written.
TEST(MarkupTemplate, WritesAColourNameOfTheTemplateAsTheHexadecimalTheModuleReads)
{
    // Names match in any letter case but only as a whole, so "yellowish" passes through unchanged,
    // as does an empty color.
    const struct {
        const char* color;
        const char* sent;
    } cases[] = {
        {"yellow", "#FFFF00"},  {"Navy", "#000080"},        {"WHITE", "#FFFFFF"},
        {"#FFD23C", "#FFD23C"}, {"80FF0000", "80FF0000"},   {"#fff", "#fff"},
        {"bad", "bad"},         {"yellowish", "yellowish"}, {"", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.color);
        const MarkupTemplate markup =
            ReadTemplate(std::string("<font color=\"") + test.color + "\">{text}</font>");
        EXPECT_EQ(ReadFontElement(markup.Fill(TextRun("x"))).color, test.sent);
        // Asking the template for its color gives the same converted value that Fill writes, not
        // the name from the template's text.
        EXPECT_EQ(markup.AttributeValue("color"), test.sent);
    }
    // A run's own colour still wins over the template's.
    TextStyle red;
    red.color = "#FF0000";
    EXPECT_EQ(ReadFontElement(
                  ReadTemplate("<font color=\"yellow\">{text}</font>").Fill(TextRun("x", red)))
                  .color,
              "#FF0000");
}

} // namespace
