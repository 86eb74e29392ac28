// The grapheme clusters that the module chooses fonts by and the host cuts words between.

#include "text_clusters/grapheme_clusters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace TextClusters;

// Turns start offsets into the pieces of text between them, so that a case can state its clusters
// as strings. Bytes ahead of the first start would be missing from the result, so a first offset
// other than 0 also shows up as a difference.
std::vector<std::string> Clusters(const std::string& text)
{
    const std::vector<size_t> starts = GraphemeStarts(text);
    std::vector<std::string> clusters;
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        clusters.push_back(text.substr(starts[i], end - starts[i]));
    }
    return clusters;
}

// Most cases put a further character after the cluster, which shows that it ends where it should
// as well as that it holds together. The conjunct cases work as a contrast: Devanagari and Bengali
// keep consonant, virama and consonant in one cluster, while the Tamil case is cut after its
// virama.
TEST(GraphemeStarts, KeepsEachExtendedGraphemeClusterWhole)
{
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> clusters;
    } cases[] = {
        {"empty", "", {}},
        {"letters", "abc", {"a", "b", "c"}},
        {"a letter and its combining marks", "e\u0301\u0323x", {"e\u0301\u0323", "x"}},
        {"a letter with a mark outside the basic block", "a\u1AB0b", {"a\u1AB0", "b"}},
        {"an emoji ZWJ sequence (family)",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467x",
         {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "x"}},
        {"an emoji with a skin tone", "\U0001F44D\U0001F3FDa", {"\U0001F44D\U0001F3FD", "a"}},
        {"a keycap", "1\uFE0F\u20E32", {"1\uFE0F\u20E3", "2"}},
        {"two flags: cut between the pairs only",
         "\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA",
         {"\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA"}},
        {"a Hangul syllable of conjoining jamo",
         "\u1112\u1161\u11ABa",
         {"\u1112\u1161\u11AB", "a"}},
        {"Devanagari consonant, virama, consonant",
         "\u0915\u094D\u0937\u093E\u0915",
         {"\u0915\u094D\u0937\u093E", "\u0915"}},
        {"Devanagari conjunct with a joiner after the virama",
         "\u0915\u094D\u200D\u0937",
         {"\u0915\u094D\u200D\u0937"}},
        {"a Devanagari three-consonant conjunct",
         "\u0938\u094D\u0924\u094D\u0930\u0940",
         {"\u0938\u094D\u0924\u094D\u0930\u0940"}},
        {"a Bengali conjunct", "\u0995\u09CD\u09B7", {"\u0995\u09CD\u09B7"}},
        {"a Devanagari consonant and vowel sign, then another",
         "\u0915\u093F\u0930",
         {"\u0915\u093F", "\u0930"}},
        {"a virama of a script without that rule",
         "\u0B95\u0BCD\u0BB7",
         {"\u0B95\u0BCD", "\u0BB7"}},
        {"CR LF", "a\r\nb", {"a", "\r\n", "b"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A mismatch does not end the loop, so one run reports each failing case under its name.
        EXPECT_EQ(Clusters(test.text), test.clusters);
    }
}

TEST(GraphemeStarts, GivesEachByteThatIsNotUtf8AClusterOfItsOwn)
{
    // The literal is split before the b because a hex escape takes in every hex digit that follows
    // it. FF and FE occur nowhere in UTF-8, so the four bytes give the four starts 0, 1, 2 and 3.
    EXPECT_EQ(Clusters("a\xFF\xFE"
                       "b"),
              (std::vector<std::string>{"a", "\xFF", "\xFE", "b"}));
}

} // namespace
