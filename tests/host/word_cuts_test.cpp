// A word wider than its room is cut into pieces that fit, between grapheme clusters only: a
// stand-in painter draws every code point 10 pixels wide, and no picture it is asked for may
// hold part of a cluster.

#include "titles/line_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace marquill_host;

// Draws each text as 10 pixels a code point plus the module's margins, and keeps every text it
// was asked to draw.
class CountingPainter : public MarkupPainter {
public:
    Image Paint(const std::string& markup) override
    {
        const size_t open = markup.find('>') + 1;
        const std::string text = markup.substr(open, markup.rfind("</font>") - open);
        texts.push_back(text);
        uint32_t points = 0;
        for (const char c : text)
            points += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return Image(points * 10 + kPictureRightMargin, 30 + kPictureMargin);
    }

    std::vector<std::string> texts;
};

// True when `text` is a run of whole clusters out of `clusters`.
bool WholeClusters(std::string text, const std::vector<std::string>& clusters)
{
    while (!text.empty()) {
        bool found = false;
        for (const std::string& cluster : clusters) {
            if (text.starts_with(cluster)) {
                text.erase(0, cluster.size());
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

TEST(LineLayout, CutsAWordTooWideForItsRoomOnlyBetweenGraphemeClusters)
{
    const struct {
        const char* name;
        std::vector<std::string> clusters; // the word, cluster by cluster
    } cases[] = {
        {"Devanagari conjuncts",
         {"\u0915\u094D\u0937", "\u0924\u094D\u0930", "\u0938\u094D\u0924"}},
        {"emoji ZWJ sequences",
         {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F469\u200D\U0001F52C"}},
        {"flags", {"\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA", "\U0001F1EF\U0001F1F5"}},
        {"Hangul syllables of jamo", {"\u1112\u1161\u11AB", "\u1100\u1173\u11AF"}},
        {"letters with marks", {"e\u0301\u0323", "a\u1AB0\u0308", "o"}},
    };
    std::string why;
    const auto markup = MarkupTemplate::Read("<font>{text}</font>", why);
    ASSERT_TRUE(markup) << why;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string word;
        for (int repeat = 0; repeat < 4; ++repeat) {
            for (const std::string& cluster : test.clusters)
                word += cluster;
        }
        CountingPainter painter;
        LineLayout layout(painter, *markup);
        // Room for a little more than one cluster of the widest kind.
        const std::vector<LinePicture> lines = layout.Draw(StyledLine{{{word, {}}}}, 60);
        EXPECT_GE(lines.size(), 4u);
        for (const std::string& text : painter.texts)
            EXPECT_TRUE(WholeClusters(text, test.clusters)) << "drawn: " << text;
    }
}

} // namespace
