// The table of HTML's named character references that the subtitle text reader searches by
// binary search: in the order the search needs, each name once, the longest name within the
// bound the reader stops at, and each old name without a semicolon beside its twin with one.

#include "subtitles/named_references.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using namespace marquill_host;

TEST(NamedReferences, AreSortedByNameEachOnceForTheBinarySearch)
{
    for (auto entry = std::begin(kNamedReferences) + 1; entry != std::end(kNamedReferences);
         ++entry) {
        SCOPED_TRACE(std::string(entry->name));
        // Strictly ascending: out of order or a name that comes twice both fail here.
        EXPECT_LT(entry[-1].name, entry->name);
    }
}

TEST(NamedReferences, LongestNameIsTheBoundTheReaderLooksAhead)
{
    size_t longest = 0;
    for (const NamedReference& entry : kNamedReferences)
        longest = std::max(longest, entry.name.size());
    EXPECT_EQ(longest, kLongestReferenceName);
}

TEST(NamedReferences, NamesAreLettersAndDigitsAndTheOldOnesHaveASemicolonTwin)
{
    const auto find = [](std::string_view name) {
        const auto found = std::lower_bound(
            std::begin(kNamedReferences), std::end(kNamedReferences), name,
            [](const NamedReference& a, std::string_view b) { return a.name < b; });
        return found != std::end(kNamedReferences) && found->name == name ? found : nullptr;
    };
    for (const NamedReference& entry : kNamedReferences) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_FALSE(entry.text.empty());
        const bool semicolon = entry.name.back() == ';';
        const std::string_view word = entry.name.substr(0, entry.name.size() - (semicolon ? 1 : 0));
        ASSERT_FALSE(word.empty());
        EXPECT_TRUE(std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        }));
        if (semicolon)
            continue;
        const NamedReference* twin = find(std::string(entry.name) + ";");
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->text, entry.text);
    }
}

} // namespace
