// The markup's shape measured before parsing, against the document TinyXML builds from the same
// bytes, and the font-tag reader's limits on a thread with a small stack.

#include "built_shape.h"
#include "font_tag.h"
#include "markup_limits.h"
#include "markup_shape.h"
#include "small_stack.h"
#include "zelkor_exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

using namespace TavrinBased;
using marquill_test::ParsedShape;
using marquill_test::RunOnSmallStack;

namespace {

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    // Reserving the whole length first spares the long inputs repeated regrowth: 100,000 times
    // "<a>" is 300,000 bytes.
    text.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The reader's answer on a 256 KiB stack: 0 when it accepts, else the code it throws.
int ReaderCodeOnSmallStack(const std::string& markup, std::string* text = nullptr)
{
    // Stays -1 when neither the accepting nor the throwing path is reached, so that a reader that
    // did not run is not mistaken for one that accepted with 0.
    int code = -1;
    // The lambda writes to code and text by reference, and both are used once the call has
    // returned.
    const bool ran = RunOnSmallStack([&] {
        std::string face;
        std::string read;
        color_t color{};
        unsigned int flags = 0;
        try {
            ParseFontTag(markup, face, read, color, flags);
            code = 0;
            // Written on acceptance only: after a refusal the caller's string still holds what it
            // held before.
            if (text != nullptr)
                *text = read;
        } catch (CBaseException& e) {
            code = e.GetCode();
        }
    });
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function returns an int.
    EXPECT_TRUE(ran);
    return code;
}

// One markup and the deepest nesting of elements in it. Text, comments, CDATA and declarations add
// no level.
struct DepthCase {
    const char* what;
    std::string markup;
    int depth; // as TinyXML nests it
};

} // namespace

// The expected depth is checked against both the parser and the measurement, so a failure tells
// whether the table or the measurement disagrees with TinyXML. The repeated pieces make a misread
// token plain: if "/>" in text closed an element, 300 times "<a>/>" would measure 1 instead of
// 300.
TEST(MarkupShape, DepthIsTheNestingTheParserBuilds)
{
    const DepthCase cases[] = {
        {"nothing", "", 0},
        {"text alone", "plain text <b>", 0},
        {"one element", "<font>x</font>", 1},
        {"three levels and an empty tag", "<a><b><c/></b></a>", 3},
        {"siblings do not nest", Repeat("<a>x</a>", 400), 1},
        {"empty tags do not nest", "<font>" + Repeat("<b/>", 400) + "</font>", 2},
        {"'/>' in text closes nothing", Repeat("<a>/>", 300), 300},
        {"'</' in text that is no end tag", "<a>x</ a><b>", 1},
        {"'/>' in an attribute value", Repeat("<a t=\"/>\">", 300), 300},
        {"an end tag in an attribute value", Repeat("<a t='</a>'>", 300), 300},
        {"CDATA holds '<i'", "<font><![CDATA[" + Repeat("<i", 300) + "]]></font>", 1},
        {"a comment holds start tags", "<font><!--" + Repeat("<b>", 300) + "--></font>", 1},
        {"an unclosed comment", "<a><!--" + Repeat("<b>", 300), 1},
        {"a declaration holds start tags in a value",
         "<font><?xml version=\"" + Repeat("<b>", 300) + "\"?></font>", 1},
        {"character references are text", "<font>" + Repeat("&#x3C;b>", 300) + "</font>", 1},
        {"a blank after '<' is no element", Repeat("< a>", 300), 0},
        {"a digit after '<' is no element", "<a>" + Repeat("<1>", 300), 1},
        {"DEL starts an element", Repeat("<\x7F>", 300), 300},
        {"a letter beyond ASCII starts an element", Repeat("<\xC3\xA9>", 300), 300},
        {"an underscore starts an element", Repeat("<_>", 300), 300},
        {"a byte-order mark before the name",
         Repeat("<\xEF\xBB\xBF"
                "a>",
                300),
         300},
        {"a duplicate attribute stops the parser", "<a x='1' x='2'>" + Repeat("<b>", 300), 1},
        {"a wrong end tag stops the parser", "<a></b>" + Repeat("<b>", 300), 1},
        {"the parser stops at top-level text", "<a/>text" + Repeat("<b>", 300), 1},
        {"unknown tags at the top level", "<!DOCTYPE x>" + Repeat("<b>", 5), 5},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParsedShape(c.markup).depth, c.depth);
        // Limits out of reach let the walk end where the markup or the parser's rules end it. With
        // a depth limit of 256 the cases of 300 levels would come back as 257.
        EXPECT_EQ(MeasureMarkup(c.markup.c_str(), INT_MAX, SIZE_MAX).depth, c.depth);
    }
}

TEST(MarkupShape, StopsAtTheLimits)
{
    const std::string deep = Repeat("<a>", 100000);
    // The answer is one past the limit and not 100,000, which shows that the walk stops at the
    // first element too deep.
    EXPECT_EQ(MeasureMarkup(deep.c_str(), 256, SIZE_MAX).depth, 257);

    std::string many = "<font";
    for (int i = 0; i < 40000; ++i)
        many += " a" + std::to_string(i) + "='1'";
    many += ">x</font>";
    // The 65th attribute ends the walk, though the element has 40,000.
    EXPECT_EQ(MeasureMarkup(many.c_str(), 256, 64).attributes, 65u);
    // The figure is the largest count on a single element, not a sum: 2 and 1 give 2, not 3.
    EXPECT_EQ(MeasureMarkup("<a x='1' y='2'/><b z='3'/>", 256, 64).attributes, 2u);
}

// The fuzz target compares the measurement with TinyXML's document only up to one step past the
// reader's limits; these shapes sit on either side of them.
TEST(MarkupShape, IsTheParsedShapeAtTheReadersLimits)
{
    // The tag is left open so that a case can either close it or add one attribute more.
    std::string attributes64 = "<font";
    // The names must differ, since a duplicate attribute stops the parser and the count would end
    // early.
    for (size_t i = 0; i < kMaxElementAttributes; ++i)
        attributes64 += " a" + std::to_string(i) + "='1'";
    // The font element counts as a level, so 255 nested elements inside it make 256. In the
    // sibling case the depth falls back to 1 before 256 more elements take it to 257. The figures
    // are written out, so a change to either limit constant needs these cases changed too.
    const struct {
        const char* what;
        std::string markup;
        MarkupShape shape; // as TinyXML builds it
        bool refused;
    } cases[] = {
        {"256 levels", "<font>" + Repeat("<b>", 255) + "x", {256, 0}, false},
        {"257 levels", "<font>" + Repeat("<b>", 256) + "x", {257, 0}, true},
        {"256 levels closed, then a sibling of 257",
         "<font>" + Repeat("<b>", 255) + Repeat("</b>", 255) + Repeat("<i>", 256) + "</font>",
         {257, 0},
         true},
        {"257 levels of which one is in a comment",
         "<font>" + Repeat("<b>", 254) + "<!--<b>-->" + "<i>x",
         {256, 0},
         false},
        {"64 attributes", attributes64 + ">x</font>", {1, 64}, false},
        {"65 attributes", attributes64 + " last='1'>x</font>", {1, 65}, true},
        {"65 attributes at depth 256",
         Repeat("<b>", 255) + attributes64 + " last='1'>",
         {256, 65},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MarkupShape parsed = ParsedShape(c.markup);
        EXPECT_EQ(parsed.depth, c.shape.depth);
        EXPECT_EQ(parsed.attributes, c.shape.attributes);
        // With each limit raised by one, a depth of 257 or a count of 65 is still within bounds,
        // so the walk goes on and must give the parser's exact figures.
        const MarkupShape further =
            MeasureMarkup(c.markup.c_str(), kMaxMarkupDepth + 1, kMaxElementAttributes + 1);
        EXPECT_EQ(further.depth, c.shape.depth);
        EXPECT_EQ(further.attributes, c.shape.attributes);
        // At the reader's own limits the walk may stop before it has seen the rest of the markup,
        // so only the verdict is compared here, not the figures.
        const MarkupShape measured =
            MeasureMarkup(c.markup.c_str(), kMaxMarkupDepth, kMaxElementAttributes);
        EXPECT_EQ(measured.depth > kMaxMarkupDepth || measured.attributes > kMaxElementAttributes,
                  c.refused);
        const int code = ReaderCodeOnSmallStack(c.markup);
        // Depth has one code and attributes another. No case passes both limits, so the expected
        // code does not depend on which one the reader checks first.
        EXPECT_EQ(code, c.refused ? (c.shape.depth > kMaxMarkupDepth ? 10021017 : 10021010) : 0);
    }
}

TEST(MarkupShape, StopsWhereALimitIsFirstPassed)
{
    // The figures are those reached where the walk stopped: the element that passes the depth
    // limit has no attribute read, the one that passes the attribute limit no child.
    const struct {
        const char* what;
        const char* markup;
        int depthLimit;
        size_t attributeLimit;
        // Worked for the first case: a gives one attribute, b none, and c is the third level
        // against a limit of 2. The walk stops before the three attributes of c are read, which
        // leaves {3, 1}.
        MarkupShape shape;
    } cases[] = {
        {"at the third level", "<a x='1'><b><c y='1' z='2' w='3'><d>", 2, SIZE_MAX, {3, 1}},
        {"at the second attribute", "<a><b x='1' y='2' z='3'><c><d>", INT_MAX, 1, {2, 2}},
        {"at the first level", "<a x='1' y='2'><b>", 0, SIZE_MAX, {1, 0}},
        {"at the first attribute", "<a><b><c x='1'><d>", INT_MAX, 0, {3, 1}},
        {"depth first of both", "<a><b><c x='1' y='2'>", 2, 1, {3, 0}},
        {"attributes first of both", "<a x='1' y='2'><b><c>", 2, 1, {1, 2}},
        {"within both limits", "<a x='1'><b y='1' z='2'/></a>", 2, 2, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reaching a limit does not stop the walk, only passing it does: the last case measures
        // {2, 2} against limits of 2 and 2.
        const MarkupShape shape = MeasureMarkup(c.markup, c.depthLimit, c.attributeLimit);
        EXPECT_EQ(shape.depth, c.shape.depth);
        EXPECT_EQ(shape.attributes, c.shape.attributes);
    }
}

// Refusals come first, then markup that looks deep but is not, or that sits exactly on the limit.
// Both halves are needed, since a reader that refused everything would pass the first.
TEST(ParseFontTag, NestingLimitHoldsOnASmallStack)
{
    // Each row would recurse past a 256 KiB stack if the parser were let at it.
    const struct {
        const char* what;
        std::string markup;
    } refused[] = {
        {"'/>' in text, 50,000 times", Repeat("<a>/>", 50000)},
        {"2,000 levels", "<font>" + Repeat("<b>", 2000) + "x"},
        {"300 levels inside font, '/>' in the text", "<font>" + Repeat("<i>/>", 300) + "</font>"},
        {"300 levels inside font, '/>' in values", "<font>" + Repeat("<i t='/>'>", 300)},
        {"DEL names, 2,000 levels", "<font>" + Repeat("<\x7F>", 2000)},
        {"257 levels", "<font>" + Repeat("<b>", 256) + "x" + Repeat("</b>", 256) + "</font>"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.what);
        // The exact code matters: it shows that the nesting check refused the markup, and not some
        // other error that the reader can throw.
        EXPECT_EQ(ReaderCodeOnSmallStack(row.markup), 10021017);
    }

    std::string text;
    // One level fewer than the last refused case: font and 255 nested elements make 256, which is
    // still accepted.
    EXPECT_EQ(ReaderCodeOnSmallStack("<font>" + Repeat("<b>", 255) + "x" + Repeat("</b>", 255) +
                                     "</font>"),
              0);
    EXPECT_EQ(ReaderCodeOnSmallStack("<font><![CDATA[" + Repeat("<i", 300) + "]]></font>", &text),
              0);
    // The start tags in the CDATA section are not just left uncounted; they must reach the caller
    // unchanged as text.
    EXPECT_EQ(text, Repeat("<i", 300));
    EXPECT_EQ(ReaderCodeOnSmallStack("<font>x<!--" + Repeat("<b>", 300) + "--></font>", &text), 0);
    // The string still held the CDATA text from the call before, so "x" also shows that it was
    // written anew and that the comment added nothing to it.
    EXPECT_EQ(text, "x");
}

// The same open tag is finished in two ways, so the accepted and the refused markup differ by a
// single attribute. The last check has 10,000 attributes in all but at most two on an element,
// which shows that the limit is not on the total.
TEST(ParseFontTag, RefusesAnElementOfTooManyAttributes)
{
    std::string markup = "<font";
    for (size_t i = 0; i < kMaxElementAttributes; ++i)
        markup += " a" + std::to_string(i) + "='1'";
    EXPECT_EQ(ReaderCodeOnSmallStack(markup + ">x</font>"), 0);
    EXPECT_EQ(ReaderCodeOnSmallStack(markup + " last='1'>x</font>"), 10021010);
    // Many elements of a few attributes each are not refused.
    EXPECT_EQ(ReaderCodeOnSmallStack("<font>x</font>" + Repeat("<p a='1' b='2'/>", 5000)), 0);
}
