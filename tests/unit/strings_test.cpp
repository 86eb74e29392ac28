// The string helpers of the utility library: splitting, trimming, searching, cutting,
// replacing, case, numbers, formatting, wildcards and the aspect fit.

#include "sysutils/array_search.h"
#include "sysutils/geometry.h"
#include "sysutils/string_utils.h"
#include "sysutils/words.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using namespace std::string_literals;
using namespace ZelkorBased;

// Prints a rectangle in failure messages.
namespace ZelkorBased {
// Google Test finds PrintTo by argument-dependent lookup, so this overload has to sit in the same
// namespace as rect_t; in the unnamed namespace below, the assertions on rectangles would not pick
// it up.
void PrintTo(const rect_t& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
} // namespace ZelkorBased

namespace {

using Pieces = std::vector<std::string>;

// ---- Splitting and trimming ------------------------------------------------------------------

TEST(StrSplit, SplitsAtEveryDelimiterAndDropsEmptyPieces)
{
    // The delimiters are a set of characters, not one separator string: in "a  b,c" split by " ,",
    // each space and the comma cut on their own, and the empty piece between the two spaces is
    // dropped. Rows with an embedded NUL need the s suffix, since a plain literal would reach
    // std::string already cut at that NUL.
    const struct {
        std::string text, delimiters;
        Pieces expected;
    } cases[] = {
        {",a,,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"", "", {}},
        {"bold italic", " ", {"bold", "italic"}},
        {"a  b,c", " ,", {"a", "b", "c"}},
        {",,,", ",", {}},
        {"a,b\0,c"s, ",", {"a", "b"}},  // the text ends at its first NUL
        {"abc", ",\0b"s, {"abc"}},      // so does the delimiter set
        {"x\xC4y", "\xC4", {"x", "y"}}, // high bytes are ordinary characters
    };
    for (const auto& c : cases) {
        // The trace lasts for one pass of the loop, so a failure names the row it came from, and
        // because the checks are EXPECT rather than ASSERT the remaining rows still run.
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at \"" << c.delimiters << '"');
        EXPECT_EQ(StrSplit(c.text, c.delimiters), c.expected);
    }
}

TEST(WStrSplit, SplitsWideTextLikeStrSplit)
{
    // The last row splits at a character too large for one byte, while U+00E9, which is outside
    // ASCII, has to stay inside its piece.
    const struct {
        std::wstring text, delimiters;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"a  b,c", L" ,", {L"a", L"b", L"c"}},
        {L",a,,b,", L",", {L"a", L"b"}},
        {L"", L",", {}},
        {L"abc", L"", {L"abc"}},
        {L"a,b\0,c"s, L",", {L"a", L"b"}},
        {L"x\u00e9y\u4e2dz", L"\u4e2d", {L"x\u00e9y", L"z"}},
    };
    for (const auto& c : cases) {
        // The row number comes from the address of c inside the array, so the loop variable must
        // stay a reference; a copy would make the subtraction meaningless.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(WStrSplit(c.text, c.delimiters), c.expected);
    }
}

TEST(Trim, RemovesSetCharactersFromTheGivenEnds)
{
    // Each row gives one input and the results of trimming the left end, the right end and both.
    // The set's characters count in any order and number: " \tab\t " loses a space and a tab at
    // each end. An empty set trims nothing, and a text made up wholly of set characters becomes
    // empty.
    const struct {
        std::string text, set, left, right, both;
    } cases[] = {
        {"ab  ", " ", "ab  ", "ab", "ab"},
        {"  ab", " ", "ab", "  ab", "ab"},
        {"   ", " ", "", "", ""},
        {"", " ", "", "", ""},
        {"xxabcxx", "x", "abcxx", "xxabc", "abc"},
        {" \tab\t ", " \t", "ab\t ", " \tab", "ab"},
        {"abc", "", "abc", "abc", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" by \"" << c.set << '"');
        EXPECT_EQ(TrimLeft(c.text, c.set), c.left);
        EXPECT_EQ(TrimRight(c.text, c.set), c.right);
        EXPECT_EQ(Trim(c.text, c.set), c.both);
    }
}

TEST(TrimLeft, ReadsTheTextToItsFirstNul)
{
    EXPECT_EQ(TrimLeft("  ab\0cd"s, " "), "ab");
    // The cut at the NUL happens even when there is nothing to trim.
    EXPECT_EQ(TrimLeft("ab\0cd"s, ""), "ab");
    // The set also ends at its NUL, which leaves just the space in it, so the leading 'a' stays.
    EXPECT_EQ(TrimLeft("ab", " \0a"s), "ab");
}

TEST(TrimRight, TakesTheTextWholeAndNeverTrimsNul)
{
    // The expected value carries the s suffix so that its length takes part in the comparison; as
    // a plain literal it would read as "a" and the bytes after the NUL would not be checked.
    EXPECT_EQ(TrimRight("a\0b  "s, " "), "a\0b"s);
    // The last byte here is the NUL, which is not in the set, so trimming stops at once and the
    // string keeps its length of three.
    EXPECT_EQ(TrimRight("ab\0"s, " "), "ab\0"s);
    EXPECT_EQ(TrimRight("ab\0 "s, ""), "ab\0 "s);
    EXPECT_EQ(TrimRight("abx", " \0x"s), "abx"); // the set ends at its first NUL
}

// ---- Searching -------------------------------------------------------------------------------

TEST(StrPos, FindsTheFirstWholeMatchAtOrAfterStart)
{
    // Positions count from zero and -1 means no match. An empty pattern is reported as not found,
    // unlike std::string::find, which would return the start, and a start at or past the end is
    // also a plain miss.
    const struct {
        std::string text;
        unsigned int start;
        std::string pattern;
        int expected;
    } cases[] = {
        {"abcabc", 1, "abc", 3},  {"abcabc", 0, "abc", 0},
        {"abcabc", 4, "abc", -1}, {"abcabc", 0, "", -1},
        {"abcabc", 6, "abc", -1}, {"abcabc", 100, "abc", -1},
        {"", 0, "a", -1},         {"ab", 0, "abc", -1},
        {"abcab", 3, "abc", -1}, // a match must lie inside the text
        {"a\0bc"s, 0, "bc", 2},  // the text is taken whole
        {"a\0bc"s, 0, "\0b"s, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << '"' << c.text << "\" from " << c.start << " for \"" << c.pattern << '"');
        EXPECT_EQ(StrPos(c.text, c.start, c.pattern), c.expected);
    }
}

TEST(StrRPos, FindsTheLastWholeMatchAtOrBeforeStart)
{
    // The start limits where a match may begin, not where it ends: in "abcabc" a start of 3 still
    // finds the match covering bytes 3 to 5, while a start of 2 falls back to the one at 0. A
    // start beyond the text searches from the last place the pattern fits.
    const struct {
        std::string text;
        unsigned int start;
        std::string pattern;
        int expected;
    } cases[] = {
        {"abcabc", 100, "abc", 3}, {"abcabc", 5, "abc", 3}, {"abcabc", 3, "abc", 3},
        {"abcabc", 2, "abc", 0},   {"abcabc", 0, "abc", 0}, {"ab", 100, "abc", -1},
        {"abcab", 100, "abc", 0}, // at 3 the pattern would run past the end
        {"", 0, "a", -1},          {"abc", 2, "", -1},      {"abc", 2, "x", -1},
        {"x\0x"s, 100, "x", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << '"' << c.text << "\" from " << c.start << " for \"" << c.pattern << '"');
        EXPECT_EQ(StrRPos(c.text, c.start, c.pattern), c.expected);
    }
}

// ---- Cutting and replacing -------------------------------------------------------------------

TEST(LeftStr, TakesTheFirstBytesUpToANulAmongThem)
{
    // The two NUL rows differ in whether the count covers the whole text. Three bytes of the five
    // in "a\0bcd" are a, NUL and b, which end at the NUL and give "a"; three bytes of the three in
    // "a\0b" are the full string, and the NUL survives.
    const struct {
        std::string text;
        unsigned int count;
        std::string expected;
    } cases[] = {
        {"abc", 5, "abc"},     {"abc", 3, "abc"},   {"abc", 0, ""},
        {"abcdef", 2, "ab"},   {"a\0bcd"s, 3, "a"}, // a NUL among the bytes taken ends the result
        {"a\0b"s, 3, "a\0b"s},                      // the whole text is returned as it is
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\", " << c.count);
        EXPECT_EQ(LeftStr(c.text, c.count), c.expected);
    }
}

TEST(RightStr, TakesTheLastBytesUpToANulAmongThem)
{
    // A NUL matters when it falls among the bytes taken. The last three of "ab\0cde" lie after it
    // and come back whole; the last three of "abc\0de" begin with it and give an empty string; the
    // last four are c, NUL, d, e and give "c".
    const struct {
        std::string text;
        unsigned int count;
        std::string expected;
    } cases[] = {
        {"abcdef", 2, "ef"},    {"abcdef", 0, ""},   {"abc", 3, "abc"},    {"abc", 7, "abc"},
        {"ab\0cde"s, 3, "cde"}, {"abc\0de"s, 3, ""}, {"abc\0de"s, 4, "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\", " << c.count);
        EXPECT_EQ(RightStr(c.text, c.count), c.expected);
    }
}

TEST(SubStr, TakesCountBytesFromStartReadToTheFirstNul)
{
    // The start is measured against the full length, NULs included, so in "ab\0cd" a start of 3
    // reaches "cd" while a start of 2 lands on the NUL and gives nothing. The UINT32_MAX row
    // guards the end computation: 2 + 4294967295 wraps to 1 in 32 bits, yet the rest of the text
    // is expected.
    const struct {
        std::string text;
        unsigned int start, count;
        std::string expected;
    } cases[] = {
        {"abcdef", 2, 3, "cde"},           {"abcdef", 6, 3, ""},     {"abcdef", 100, 3, ""},
        {"abcdef", 2, UINT32_MAX, "cdef"}, {"abcdef", 0, 0, ""},     {"abcdef", 4, 10, "ef"},
        {"ab\0cd"s, 1, 10, "b"},           {"ab\0cd"s, 3, 10, "cd"}, {"ab\0cd"s, 2, 10, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\", " << c.start << ", " << c.count);
        EXPECT_EQ(SubStr(c.text, c.start, c.count), c.expected);
    }
}

// Shared by the tables of StrReplace and StrReplaceAll, whose rows fill it in this order. The
// members are std::string rather than char pointers so that embedded NULs reach the functions.
struct ReplaceCase {
    std::string source, search, replacement, expected;
};

TEST(StrReplace, ReplacesEveryOccurrenceOfTheSourceLeftToRight)
{
    // In the NUL rows the pieces are what lies between matches: "x\0y-z" has the pieces "x\0y" and
    // "z", the first shrinks to "x", and the result is "x+z". StrReplaceAll differs from
    // StrReplace on exactly this point.
    const ReplaceCase cases[] = {
        {"a-b-c", "-", "+", "a+b+c"},
        {"-a", "-", "+", "+a"},
        {"a-", "-", "+", "a+"},
        {"abc", "", "+", "abc"},
        {
            "",
            "-",
            "+",
            "",
        },
        {"a--b", "-", "", "ab"},
        {"aaa", "a", "aa", "aaaaaa"}, // the replacement is never searched
        {"aaaa", "aa", "b", "bb"},    // occurrences do not overlap
        {"abc", "x", "y", "abc"},
        {"x\0y-z"s, "-", "+", "x+z"}, // a NUL inside a piece ends the piece
        {"a-b\0c"s, "-", "+", "a+b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.source << "\": \"" << c.search << "\" -> \""
                                        << c.replacement << '"');
        EXPECT_EQ(StrReplace(c.source, c.search, c.replacement), c.expected);
    }
}

TEST(StrReplaceAll, ReplacesOverTheWholeStringAndTerminates)
{
    // The row turning "aaa" into "aaaaaa" has a replacement that contains the search text; a loop
    // that searched again from the beginning after each change would keep finding it and not end.
    const ReplaceCase cases[] = {
        {"a-b-c", "-", "+", "a+b+c"}, {"aaa", "a", "aa", "aaaaaa"},   {"aaaa", "aa", "b", "bb"},
        {"abab", "ab", "", ""},       {"abc", "", "x", "abc"}, // an empty search changes nothing
        {"", "a", "b", ""},           {"a\0-b"s, "-", "+", "a\0+b"s}, // NULs are ordinary bytes
        {"a\0b"s, "\0"s, "+", "a+b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.source << "\": \"" << c.search << "\" -> \""
                                        << c.replacement << '"');
        EXPECT_EQ(StrReplaceAll(c.source, c.search, c.replacement), c.expected);
    }
}

// Replaces in place and resumes the search just past each inserted replacement.
std::string ReplaceInPlace(std::string text, const std::string& search,
                           const std::string& replacement)
{
    // The search text must not be empty, because an empty string is found at every position and
    // the loop would not end. With "aaa", "a" and "aa" the matches are at 0, 2 and 4, and the
    // search from 6, the end of "aaaaaa", finds nothing.
    for (size_t at = text.find(search); at != std::string::npos;
         at = text.find(search, at + replacement.size()))
        text.replace(at, search.size(), replacement);
    return text;
}

// Every text of up to `length` letters from "ab".
std::vector<std::string> TextsOver(size_t length)
{
    std::vector<std::string> texts{""};
    // The vector doubles as a work queue: the loop also visits the texts it appends, and stops
    // because texts of full length add no more. It goes by index since push_back may reallocate
    // and would invalidate iterators. Length 2 gives 1 + 2 + 4 = 7 texts, the empty one first.
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() < length) {
            texts.push_back(texts[i] + 'a');
            texts.push_back(texts[i] + 'b');
        }
    }
    return texts;
}

TEST(StrReplaceAll, AgreesWithInPlaceReplacementAndWithStrReplace)
{
    // This makes 127 sources and 6 usable searches, each tried with 6 replacements, 4572
    // combinations in all. None of the texts contains a NUL, which is what lets StrReplace and
    // StrReplaceAll be held to the same answer.
    const auto sources = TextsOver(6);
    const auto searches = TextsOver(2);
    // Several of these contain or can form a search text, which exposes any rescanning. Removing
    // "ab" from "aabb" must leave "ab", although the outer letters have now come together into a
    // new match.
    const std::string replacements[] = {"", "a", "b", "ab", "ba", "aab"};
    for (const auto& source : sources) {
        for (const auto& search : searches) {
            // ReplaceInPlace would not return for an empty search; that case is covered by the
            // tables above.
            if (search.empty())
                continue;
            for (const auto& replacement : replacements) {
                SCOPED_TRACE(testing::Message() << '"' << source << "\": \"" << search << "\" -> \""
                                                << replacement << '"');
                const std::string replaced = StrReplaceAll(source, search, replacement);
                // ASSERT ends the test at the first disagreement, so one broken rule does not
                // print thousands of failures.
                ASSERT_EQ(replaced, ReplaceInPlace(source, search, replacement));
                ASSERT_EQ(replaced, StrReplace(source, search, replacement));
            }
        }
    }
}

// ---- Case --------------------------------------------------------------------------------------

TEST(LowerCase, ConvertsAsciiLettersUpToTheFirstNul)
{
    const std::string text = "AbC\xC4 z1!";
    EXPECT_EQ(LowerCase(text), "abc\xC4 z1!");
    // The argument must come back unchanged: the conversion works on a copy.
    EXPECT_EQ(text, "AbC\xC4 z1!");
    // The bytes after the NUL are kept as they were, not dropped, so the result has the same
    // length as the text.
    EXPECT_EQ(LowerCase("AB\0CD"s), "ab\0CD"s);
    EXPECT_EQ(LowerCase(""), "");
    EXPECT_EQ(LowerCase("@[`{"), "@[`{"); // the neighbours of the letter ranges stay
}

TEST(UpperCase, ConvertsAsciiLettersUpToTheFirstNul)
{
    // The byte E4 is a lower-case letter in Latin-1 and has to pass through untouched, as
    // conversion is limited to ASCII. The space after it also ends the hex escape in the literal.
    const std::string text = "aBc\xE4 Z1!";
    EXPECT_EQ(UpperCase(text), "ABC\xE4 Z1!");
    EXPECT_EQ(text, "aBc\xE4 Z1!");
    EXPECT_EQ(UpperCase("ab\0cd"s), "AB\0cd"s);
    EXPECT_EQ(UpperCase("@[`{"), "@[`{");
}

TEST(CaseInsensitiveCompare, IgnoresAsciiCase)
{
    EXPECT_EQ(strCaseInsensitiveCompare("abc", "ABC"), 0);
    // Just the sign of a non-zero result is checked, so the size of the difference is left open.
    EXPECT_LT(strCaseInsensitiveCompare("abc", "ABD"), 0);
    // When one text is a prefix of the other, the longer one compares greater.
    EXPECT_GT(strCaseInsensitiveCompare("abcd", "ABC"), 0);
    EXPECT_EQ(strNCaseInsensitiveCompare("abcX", "ABCy", 3), 0);
    EXPECT_NE(strNCaseInsensitiveCompare("abcX", "ABCy", 4), 0);
    EXPECT_EQ(strNCaseInsensitiveCompare("a", "b", 0), 0);
    // A count larger than both texts is allowed; the comparison ends where they end.
    EXPECT_EQ(strNCaseInsensitiveCompare("ab", "AB", 100), 0);
}

// ---- Numbers and text --------------------------------------------------------------------------

TEST(IntToStr, WritesPlainDecimal)
{
    // INT_MIN is the row that catches negating first: its magnitude, 2147483648, does not fit in
    // an int.
    const struct {
        int value;
        std::string expected;
    } cases[] = {
        {0, "0"}, {7, "7"}, {-42, "-42"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IntToStr(c.value), c.expected);
    }
}

TEST(IntToFixStr, PadsOnTheLeftOfEverything)
{
    // Hexadecimal output shows the 32-bit pattern of the value, so -1 is "ffffffff" and carries no
    // sign. Padding counts the finished text: "-42" has three characters, so a width of 5 adds two
    // fills. A zero or negative width adds none.
    const struct {
        int value, width;
        char fill;
        bool hexadecimal;
        std::string expected;
    } cases[] = {
        {7, 3, '0', false, "007"},
        {255, 4, ' ', true, "  ff"},
        {-1, 0, '0', true, "ffffffff"},
        {12345, 2, '0', false, "12345"}, // the width is a minimum
        {-42, 5, '0', false, "00-42"},   // the fill goes before the sign
        {5, -3, '0', false, "5"},
        {0xABC, 6, '.', true, "...abc"},
        {INT_MIN, 0, '0', true, "80000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.value << ", " << c.width << ", '" << c.fill << "', " << c.hexadecimal);
        EXPECT_EQ(IntToFixStr(c.value, c.width, c.fill, c.hexadecimal), c.expected);
    }
}

TEST(StrToInt, ReadsWhatPercentDReads)
{
    // Reading skips leading blanks, takes an optional sign and stops at the first character that
    // is not a digit. A text without a number gives 0, so a caller can't tell it from "0". The NUL
    // row is written as two literals because "\02" would be read as a single octal escape.
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  -17xyz", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"1\0"
         "2"s,
         1},
        {"12 34", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.expected);
    }
}

TEST(AsciiToInteger, AcceptsDigitsAloneAndWraps)
{
    // Stricter than StrToInt: one character that is not a digit, even a blank or a sign, makes the
    // whole result 0. Values are taken modulo 2 to the 32nd, so 4294967297, which is one more than
    // that, gives 1.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"123", 123},      {"0042", 42}, {"12 ", 0}, {"", 0},
        {"12a", 0},        {"-5", 0},    {" 1", 0},  {"4294967295", -1}, // 32-bit wrap-around
        {"4294967297", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ascii_to_integer(c.text), c.expected);
    }
}

TEST(Chr2Hex, KnowsLowerCaseDigitsOnly)
{
    // The value 255 marks a character that is not a digit, which can't clash with a real result of
    // 0 to 15. '/' and ':' are the neighbours of '0' and '9' in ASCII and check both ends of that
    // range.
    const struct {
        char character;
        unsigned char expected;
    } cases[] = {
        {'0', 0},   {'9', 9},   {'a', 10},   {'f', 15},  {'A', 255},
        {'F', 255}, {'g', 255}, {'\0', 255}, {'/', 255}, {':', 255},
    };
    for (const auto& c : cases) {
        // The cast prints the character code, which keeps the trace readable for the NUL row.
        SCOPED_TRACE(static_cast<int>(c.character));
        EXPECT_EQ(chr2hex(c.character), c.expected);
    }
}

// ---- Formatting --------------------------------------------------------------------------------

std::string FormatThroughList(const char* format, ...)
{
    // A va_list can be made only inside a variadic function, which is why vformat needs this
    // wrapper. The result is stored first because va_end must follow the last use of the list.
    va_list args;
    va_start(args, format);
    std::string result = vformat(format, args);
    va_end(args);
    return result;
}

TEST(Format, FormatsPrintfStyle)
{
    EXPECT_EQ(Format("%d-%s", 7, "x"), "7-x");
    // The width of 5 in %05.1f covers the whole number, point included: 3.14159 rounds to "3.1"
    // and two zeros fill it up.
    EXPECT_EQ(Format("%05.1f|%x|%c", 3.14159, 255u, 'q'), "003.1|ff|q");
    EXPECT_EQ(Format("plain"), "plain");
    EXPECT_EQ(Format(""), "");
}

TEST(Format, CutsOutputAt255Bytes)
{
    // The three checks lie around the limit: 300 bytes are cut to 255, exactly 255 pass whole, and
    // 254 plus the "!" fill the last place. The temporary strings live until the end of each full
    // expression, so their c_str() pointers stay valid during the call.
    const std::string long300(300, 'q');
    EXPECT_EQ(Format("%s", long300.c_str()), std::string(255, 'q'));
    EXPECT_EQ(Format("%s", std::string(255, 'r').c_str()), std::string(255, 'r'));
    EXPECT_EQ(Format("%s!", std::string(254, 's').c_str()), std::string(254, 's') + "!");
}

TEST(Format, EndsAtTheFirstNulItProduces)
{
    // The %c writes a NUL into the output, and "cd" after it is lost.
    EXPECT_EQ(Format("%s%c%s", "ab", '\0', "cd"), "ab");
    EXPECT_EQ(Format("ab\0%d"s, 5), "ab");
}

TEST(VFormat, FormatsFromAnArgumentList)
{
    EXPECT_EQ(FormatThroughList("%d+%d=%s", 2, 3, "five"), "2+3=five");
    EXPECT_EQ(FormatThroughList("%s", std::string(300, 'v').c_str()), std::string(255, 'v'));
}

// ---- Name/value pairs and wildcards ------------------------------------------------------------

TEST(GetNameValue, SplitsAtTheFirstSeparator)
{
    // A separator at the very start means an empty name and counts as not found, while an empty
    // value, as in "key=", is accepted. Blanks around the parts are kept, and later separators
    // stay in the value: "k=v=w" gives "k" and "v=w".
    const struct {
        std::string text, separator;
        bool found;
        std::string name, value;
    } cases[] = {
        {"key=value", "=", true, "key", "value"},
        {"=value", "=", false, "untouched", "untouched"},
        {"key=", "=", true, "key", ""},
        {"novalue", "=", false, "untouched", "untouched"},
        {"key=value", "", false, "untouched", "untouched"},
        {"a==b", "==", true, "a", "b"},
        {"k=v=w", "=", true, "k", "v=w"},
        {" k = v ", "=", true, " k ", " v "},
        {"k\0=v"s, "=", true, "k\0"s, "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at \"" << c.separator << '"');
        // Both start with a marker text so that the rows expecting false also prove that the
        // outputs were not written.
        std::string name = "untouched", value = "untouched";
        EXPECT_EQ(GetNameValue(c.text, c.separator, name, value), c.found);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(value, c.value);
    }
}

TEST(StrMatch, MatchesWholeTextAgainstWildcardsIgnoringCase)
{
    // Some rows fail if a star settles for its first chance. In "abcbd" against "a*b?", matching
    // the first b would leave "cbd" for a single "?", so the star has to take "bc" for the second
    // b to match and "?" to take d.
    const struct {
        const char* text;
        const char* pattern;
        bool expected;
    } cases[] = {
        {"File.TXT", "*.txt", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"", "*", true},
        {"", "", true},
        {"", "?", false},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"abc", "ABC", true},
        {"abc", "*", true},
        {"abc", "**c", true},
        {"abc", "a*", true},
        {"abc", "*b", false},
        {"abcbd", "a*b?", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*x", false},
        {"a", "", false},
        {"report-2024.log", "report-????.LOG", true},
        {"abab", "*ab", true},
        {"aab", "*?b", true},
        {"ab", "*?*?*", true},
        {"a", "*?*?*", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" against \"" << c.pattern << '"');
        EXPECT_EQ(StrMatch(c.text, c.pattern), c.expected);
    }
}

// Many stars against a long text that almost matches: a matcher that tries every way to share
// the text among the stars would not finish; this one takes text length x pattern length.
TEST(StrMatch, ManyStarsFinishWithTheRightAnswer)
{
    const std::string text(4000, 'a');
    std::string pattern;
    for (int i = 0; i < 200; ++i)
        pattern += "*a";
    // The 4000 letters satisfy all 200 "*a" pairs, and the mismatch shows only at the final b, the
    // worst case for backtracking. With a b appended the last star takes the spare letters and the
    // match succeeds.
    EXPECT_FALSE(StrMatch(text.c_str(), (pattern + "*b").c_str()));
    EXPECT_TRUE(StrMatch((text + "b").c_str(), (pattern + "*b").c_str()));
}

TEST(QueryInArray, LooksAtTheFirstCountElements)
{
    // The count, not the array's real size, bounds the search: 8 is stored at index 2 and must not
    // be found with a count of 2. A null array holds nothing, whatever the count says.
    unsigned int values[] = {3, 5, 8};
    EXPECT_TRUE(QueryInArray(5, values, 3));
    EXPECT_TRUE(QueryInArray(3, values, 1));
    EXPECT_FALSE(QueryInArray(8, values, 2));
    EXPECT_FALSE(QueryInArray(4, values, 3));
    EXPECT_FALSE(QueryInArray(3, values, 0));
    EXPECT_FALSE(QueryInArray(3, nullptr, 3));
}

// ---- Words, bytes and angles -------------------------------------------------------------------

TEST(WordsAndBytes, ComposeAndTakeApart)
{
    // The low part comes first in both MakeWord and MakeLong. As static_asserts these lines need
    // the helpers to stay constexpr, and a wrong value stops the build instead of failing a test.
    static_assert(MakeWord(0x34, 0x12) == 0x1234);
    static_assert(MakeLong(0x5678, 0x1234) == 0x12345678u);
    static_assert(MakeLong(0xFFFF, 0xFFFF) == 0xFFFFFFFFu);
    static_assert(HiWord(0x12345678u) == 0x1234);
    static_assert(LoWord(0x12345678u) == 0x5678);
    static_assert(HiByte(0xABCD) == 0xAB);
    static_assert(LowByte(0xABCD) == 0xCD);
    EXPECT_EQ(MakeWord(0xFF, 0xFF), 0xFFFF);
}

TEST(DegToRad, MultipliesByPiOver180)
{
    // EXPECT_DOUBLE_EQ allows a few units in the last place, which the rounding of pi/180 may
    // need; zero times any finite factor is exact, so the last check uses plain equality.
    EXPECT_DOUBLE_EQ(DegToRad(180.0), 3.14159265358979323846);
    EXPECT_DOUBLE_EQ(DegToRad(-90.0), -1.57079632679489661923);
    EXPECT_EQ(DegToRad(0.0), 0.0);
}

// ---- Rectangles --------------------------------------------------------------------------------

TEST(FillRect, TakesLeftTopRightBottomInOrder)
{
    // The parentheses around the braced rectangle are required, because the preprocessor would
    // otherwise split the macro's arguments at its commas.
    EXPECT_EQ(FillRect(1, 2, 3, -4), (rect_t{1.0f, 2.0f, 3.0f, -4.0f}));
}

TEST(ScaleToAspect, FitsTheAspectAndReportsTheUncoveredStrips)
{
    // The picture and its two strips share their edges, so together they cover the area without a
    // gap even after truncation. In the row from 0.5 to 100.5 the centre is 50.5 and the width 30,
    // so the edges 35.5 and 65.5 become 35 and 65, and the strips end and begin at those same
    // values.
    const struct {
        rect_t area;
        unsigned int aspectWidth, aspectHeight;
        rect_t expected, first, second;
    } cases[] = {
        // Too wide: fit by height, bars left and right.
        {{0, 0, 200, 100}, 1, 1, {50, 0, 150, 100}, {0, 0, 50, 100}, {150, 0, 200, 100}},
        // Too tall: fit by width, bars top and bottom.
        {{0, 0, 100, 200}, 1, 1, {0, 50, 100, 150}, {0, 0, 100, 50}, {0, 150, 100, 200}},
        // Exactly the ratio: fit by width, empty bars.
        {{0, 0, 160, 90}, 16, 9, {0, 0, 160, 90}, {0, 0, 160, 0}, {0, 90, 160, 90}},
        // 4:3 in 1920x1080: width 1440 centred.
        {{0, 0, 1920, 1080}, 4, 3, {240, 0, 1680, 1080}, {0, 0, 240, 1080}, {1680, 0, 1920, 1080}},
        // Computed edges are truncated; edges taken from the area keep their fractions.
        {{0.5f, 0, 100.5f, 30}, 1, 1, {35, 0, 65, 30}, {0.5f, 0, 35, 30}, {65, 0, 100.5f, 30}},
        // Truncation is toward zero: -54.5 becomes -54.
        {{-100, 0, 1, 10}, 1, 1, {-54, 0, -44, 10}, {-100, 0, -54, 10}, {-44, 0, 1, 10}},
        {{10, 0.25f, 20, 100.75f},
         1,
         1,
         {10, 45, 20, 55},
         {10, 0.25f, 20, 45},
         {10, 55, 20, 100.75f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        rect_t first{}, second{};
        // This call fills first and second, so it has to come before the two checks below.
        EXPECT_EQ(scaleToAspect(c.area, c.aspectWidth, c.aspectHeight, first, second), c.expected);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST(ScaleToAspect, ZeroAspectReturnsTheAreaAndLeavesTheStrips)
{
    const rect_t area{0, 0, 200, 100};
    // Negative, distinct values that differ from the area and from an all-zero rectangle, so any
    // write to the strips shows up.
    const rect_t sentinel{-1, -2, -3, -4};
    // A zero on either side leaves no usable ratio, so each position is tried alone and then both
    // together.
    for (auto [aw, ah] : {std::pair{0u, 1u}, std::pair{1u, 0u}, std::pair{0u, 0u}}) {
        SCOPED_TRACE(testing::Message() << aw << ":" << ah);
        // Set afresh for every pair, so that each one is judged on its own.
        rect_t first = sentinel, second = sentinel;
        EXPECT_EQ(scaleToAspect(area, aw, ah, first, second), area);
        EXPECT_EQ(first, sentinel);
        EXPECT_EQ(second, sentinel);
    }
}

} // namespace
