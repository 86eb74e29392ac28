// UTF-8 and wide text: one character at a time, whole texts into buffers, whole texts into
// strings, and round trips of every encodable value.

#include "sysutils/text_encodings.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace std::string_literals;
using namespace ZelkorBased;

namespace {

// What a buffer holds where nothing was written.
constexpr wchar_t untouchedWide = 0x7777;
constexpr char untouched = '#';

// ---- One character -----------------------------------------------------------------------------

TEST(U8len, JudgesTheLengthByTheLeadByteAlone)
{
    // The cases sit at the edges of the ranges: 0x7F still gives 1, the continuation bytes 0x80
    // and 0xBF give -1, 0xF7 still gives 4 and 0xF8 gives -1. A null text, a count of 0 and a
    // leading NUL each give 0, which is kept apart from the -1 of a bad byte.
    const struct {
        const char* text;
        unsigned long count;
        int expected;
    } cases[] = {
        {"\xC3\xA9", 2, 2},
        {"\xC3", 1, 2}, // the following bytes are not looked at
        {"\x80", 1, -1},
        {"\xBF", 1, -1},
        {"\xF8\x80\x80\x80\x80", 5, -1},
        {"\xFF", 1, -1},
        {"\xE2\x82\xAC", 3, 3},
        {"\xF4\x8F\xBF\xBF", 4, 4},
        {"\xF7", 1, 4},
        {"a", 1, 1},
        {"\x7F", 1, 1},
        {"", 1, 0},
        {"a", 0, 0},
        {nullptr, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.text ? c.text : "(null)") << " count " << c.count);
        EXPECT_EQ(u8len(c.text, c.count), c.expected);
    }
}

TEST(U8towc, DecodesOneSequenceOverLongFormsAndSurrogatesIncluded)
{
    // The result is the number of bytes read, 0 at the end of the text and -1 for bytes that don't
    // form a sequence. For 0x20AC the bytes E2 82 AC give 0x2 << 12, 0x02 << 6 and 0x2C, together
    // 0x2000 + 0x80 + 0x2C. The over-long C0 80 stores 0 yet returns 2, unlike the empty text.
    const struct {
        const char* text;
        int expected;
        wchar_t value; // untouchedWide when nothing may be stored
    } cases[] = {
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"A", 1, 0x41},
        {"\xC3\xA9x", 2, 0xE9},
        {"\xC0\x80", 2, 0}, // over-long forms are accepted
        {"\xC1\xBF", 2, 0x7F},
        {"\xE0\x80\xAF", 3, 0x2F},
        {"\xED\xA0\x80", 3, 0xD800}, // a surrogate
        {"\xF4\x90\x80\x80", 4, 0x110000},
        {"\xF7\xBF\xBF\xBF", 4, 0x1FFFFF},
        {"\xC3(", -1, untouchedWide},
        {"\xE2\x82", -1, untouchedWide}, // cut by the terminator
        {"\xE2(\xAC", -1, untouchedWide},
        {"\x80", -1, untouchedWide},
        {"\xF8\x88\x80\x80\x80", -1, untouchedWide},
        {"", 0, untouchedWide},
        {nullptr, 0, untouchedWide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        wchar_t out = untouchedWide;
        EXPECT_EQ(u8towc(&out, c.text, 8), c.expected);
        EXPECT_EQ(out, c.value);
    }
    EXPECT_EQ(u8towc(nullptr, "A", 1), -1);
}

TEST(Wctou8, EncodesByTheLengthTableAndRefusesUnencodableValues)
{
    // The steps lie where the payload bits run out: 7 bits up to 0x7F, 11 up to 0x7FF, 16 up to
    // 0xFFFF and 21 up to 0x1FFFFF. Braces refuse a narrowing constant, so INT_MIN and INT_MAX
    // compile here only where wchar_t is signed and has at least 32 bits.
    const struct {
        wchar_t value;
        int expected;
        std::string bytes; // empty when nothing may be written
    } cases[] = {
        {0x7F, 1, "\x7F"},
        {0x80, 2, "\xC2\x80"},
        {0x7FF, 2, "\xDF\xBF"},
        {0x800, 3, "\xE0\xA0\x80"},
        {0xD800, 3, "\xED\xA0\x80"},
        {0xFFFF, 3, "\xEF\xBF\xBF"},
        {0x10000, 4, "\xF0\x90\x80\x80"},
        {0x10FFFF, 4, "\xF4\x8F\xBF\xBF"},
        {0x1FFFFF, 4, "\xF7\xBF\xBF\xBF"},
        {0x200000, -1, ""},
        {-1, -1, ""},
        {INT_MIN, -1, ""},
        {INT_MAX, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<int>(c.value));
        EXPECT_EQ(wcu8len(c.value), c.expected);
        // Six places hold the longest sequence of four bytes, the NUL that wctou8 adds and one
        // more that must stay untouched.
        char out[6] = {untouched, untouched, untouched, untouched, untouched, untouched};
        EXPECT_EQ(wctou8(out, c.value), c.expected);
        if (c.expected < 0) {
            EXPECT_EQ(out[0], untouched);
        } else {
            EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes);
            EXPECT_EQ(out[c.bytes.size()], '\0');
            EXPECT_EQ(out[c.bytes.size() + 1], untouched);
        }
    }
}

TEST(Wctou8, EveryEncodableValueDecodesBackToItself)
{
    // Starts at 1, as u8towc reports 0 and stores nothing for a text that begins with NUL. With
    // about two million values, ASSERT ends the test at the first mismatch.
    for (wchar_t value = 1; value <= 0x1FFFFF; ++value) {
        char bytes[5];
        const int length = wctou8(bytes, value);
        wchar_t decoded = 0;
        ASSERT_EQ(u8towc(&decoded, bytes, 5), length) << std::hex << static_cast<int>(value);
        ASSERT_EQ(decoded, value);
        ASSERT_EQ(u8len(bytes, 5), length);
    }
}

// ---- Whole texts: counting ---------------------------------------------------------------------

TEST(U8swcslen, CountsSequencesByTheirLeadBytesAndBadBytesAsSix)
{
    // A bad byte counts as six, and a good lead byte as one while its whole length is stepped
    // over. The first text gives 1 + 6 + 1 = 8 and the last 16 + 1 + 20 + 6 = 43. Literals are
    // split after some escapes because \x takes every hex digit that follows, and "\xFFb" would be
    // read as one number.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"a\xFF"
         "b",
         8},
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9t\xC3\xA9", 3},
        {"\xC3"
         "ab",
         2}, // the stepped-over byte is not looked at
        {"\x80\x80", 12},
        {"a\xE2", 2}, // a sequence cut by the terminator counts one
        {"a\xF0"
         "b",
         2},
        {"\xF0\x9F\x98\x80", 1},
        {"abcdefghijklmnopqrstuvwxyz0123456789", 36},
        {"abcdefghijklmnop\xC3\xA9qrstuvwxyz0123456789\xFF", 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(u8swcslen(c.text), c.expected);
        EXPECT_EQ(u8stowcs(nullptr, c.text, 0), c.expected); // the counting mode
    }
}

TEST(Wcsu8slen, SumsTheLengthsAndSixForEachUnencodableValue)
{
    // Six is the length of "&#x00;", the text that wcstou8s writes for such a value, so the count
    // matches the bytes that conversion needs: 1 + 6 = 7 for the first case.
    const struct {
        std::wstring text;
        int expected;
    } cases[] = {
        {{0x41, 0x200000}, 7},
        {L"", 0},
        {{0x7F, 0x80, 0x800, 0x10000}, 1 + 2 + 3 + 4},
        {{-1, 0x1FFFFF}, 6 + 4},
        {std::wstring(40, L'a'), 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(wcsu8slen(c.text.c_str()), c.expected);
        EXPECT_EQ(wcstou8s(nullptr, c.text.c_str(), 0), static_cast<unsigned int>(c.expected));
    }
}

// ---- Whole texts into buffers ------------------------------------------------------------------

TEST(U8stowcs, StoresATerminatorOnlyWhenTheTextEndedWithinMax)
{
    const std::string ascii40(40, 'x');
    // `max` counts characters, not bytes, and the result includes the terminator when one was
    // stored: "ab" gives 2 with max 2 and 3 with max 3. A result equal to max therefore doesn't
    // tell whether the text is terminated. On bad input the result is -1, but the characters
    // before it are already in the buffer.
    const struct {
        std::string text;
        unsigned long max;
        int expected;
        std::wstring stored; // what the buffer holds from its start, the rest untouched
    } cases[] = {
        {"ab", 0, 0, L""},
        {"", 4, 1, std::wstring(1, L'\0')},
        {"ab", 2, 2, L"ab"},
        {"ab", 3, 3, L"ab"s + L'\0'},
        {"a\x80", 4, -1, L"a"},
        {"a\xE2\x82", 4, -1, L"a"},
        {"\xC3\xA9\xE2\x82\xAC", 2, 2, L"\xE9\x20AC"},
        {"\xC3\xA9\xE2\x82\xAC", 8, 3, L"\xE9\x20AC"s + L'\0'},
        {"\xC3\xA9\xE2\x82\xAC", 1, 1, L"\xE9"},
        {ascii40, 40, 40, std::wstring(40, L'x')},
        {ascii40, 41, 41, std::wstring(40, L'x') + L'\0'},
        {ascii40, 20, 20, std::wstring(20, L'x')}, // cut inside a run of ASCII
        {ascii40 + "\xFF", 64, -1, std::wstring(40, L'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " max " << c.max);
        std::vector<wchar_t> out(80, untouchedWide);
        EXPECT_EQ(u8stowcs(out.data(), c.text.c_str(), c.max), c.expected);
        EXPECT_EQ(std::wstring(out.data(), c.stored.size()), c.stored);
        EXPECT_EQ(out[c.stored.size()], untouchedWide);
    }
}

TEST(Wcstou8s, StopsBeforeTheFirstCharacterThatDoesNotFit)
{
    const std::wstring ascii40(40, L'x');
    // `max` counts bytes without the NUL, so the buffer can need max + 1: "abc" with max 2 writes
    // three bytes. A character is written whole or not at all: 0x41 and 0x20AC need 1 + 3 = 4, so
    // max 3 stops after the first. The result leaves the NUL out, and in the cases that give 0
    // nothing is written, not even a NUL.
    const struct {
        std::wstring text;
        unsigned long max;
        unsigned int expected;
        std::string written; // what the buffer holds from its start, the rest untouched
    } cases[] = {
        {L"abc", 2, 2, "ab"s + '\0'},
        {L"abc", 3, 3, "abc"s + '\0'},
        {L"", 4, 0, ""},
        {{0x41, 0x200000}, 7, 7, "A&#x00;"}, // no NUL after the replacement text
        {{0x41, 0x200000}, 6, 1, "A"s + '\0'},
        {{0x41, 0x200000, 0x42}, 9, 8, "A&#x00;B"s + '\0'},
        {{0xE9}, 1, 0, ""},
        {{0x41, 0x20AC}, 3, 1, "A"s + '\0'},
        {{0x41, 0x20AC}, 4, 4, "A\xE2\x82\xAC"s + '\0'},
        {ascii40, 20, 20, std::string(20, 'x') + '\0'}, // cut inside a run of ASCII
        {ascii40 + L'\xE9', 64, 42, std::string(40, 'x') + "\xC3\xA9"s + '\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " characters, max " << c.max);
        std::vector<char> out(80, untouched);
        EXPECT_EQ(wcstou8s(out.data(), c.text.c_str(), c.max), c.expected);
        EXPECT_EQ(std::string(out.data(), c.written.size()), c.written);
        EXPECT_EQ(out[c.written.size()], untouched);
    }
}

// ---- Whole texts into strings ------------------------------------------------------------------

TEST(Utf8ToWide, ConvertsAndStopsAtTheFirstInvalidSequence)
{
    const std::string ascii40(40, 'x');
    // No error is reported: a caller gets the text before the bad sequence and can't tell it from
    // a complete one. Comparing whole strings also checks that the result has no spare characters
    // at its end.
    const struct {
        std::string text;
        std::wstring expected;
    } cases[] = {
        {"", L""},
        {"ab", L"ab"},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", L"\xE9t\xE9 \x20AC \x1F600"},
        {"ab\x80"
         "cd",
         L"ab"}, // exactly what came before
        {ascii40 + "\xFF" + ascii40, std::wstring(40, L'x')},
        {"ab\xE2\x82", L"ab"}, // cut by the terminator
        {"\xFF\xFF", L""},
        {"a\xC0\x80"
         "b",
         L"a"}, // an over-long NUL ends the text
        {"\xED\xA0\x80\xF7\xBF\xBF\xBF", {0xD800, 0x1FFFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(utf8_to_wide(c.text.c_str()), c.expected);
    }
}

TEST(WideToUtf8, ReplacesUnencodableValues)
{
    // The conversion goes on after a replaced value, unlike utf8_to_wide, which stops: -5 followed
    // by 'B' gives the six replacement characters and then "B".
    const struct {
        std::wstring text;
        std::string expected;
    } cases[] = {
        {L"", ""},
        {{0x41, 0x200000}, "A&#x00;"},
        {{-5, 0x42}, "&#x00;B"},
        {L"\xE9t\xE9 \x20AC \x1F600", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::wstring(40, L'x') + L'\x7FF', std::string(40, 'x') + "\xDF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(wide_to_utf8(c.text.c_str()), c.expected);
    }
}

TEST(WideToUtf8, TextsOfEveryValueClassRoundTrip)
{
    // The first and last value of each length class, surrogates and values past 0x10FFFF,
    // between runs of ASCII so that both the fast and the careful paths are walked.
    const std::wstring values = {0x1,    0x7F,   0x80,    0x7FF,    0x800,    0xD800,
                                 0xDFFF, 0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0x1FFFFF};
    std::wstring text;
    // No value is 0, since c_str() would end the text there. Twelve values with 17 letters before
    // each make 216 characters, and 204 + 34 = 238 bytes of UTF-8.
    for (wchar_t value : values) {
        text.append(17, L'a');
        text += value;
    }
    const std::string utf8 = wide_to_utf8(text.c_str());
    EXPECT_EQ(static_cast<int>(utf8.size()), wcsu8slen(text.c_str()));
    EXPECT_EQ(utf8_to_wide(utf8.c_str()), text);
    EXPECT_EQ(u8swcslen(utf8.c_str()), static_cast<int>(text.size()));
}

TEST(Utf8ToLocal, CopiesBothWays)
{
    EXPECT_EQ(utf8_to_local("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");
    // The byte 0xFF can't occur in UTF-8, yet it comes back unchanged: local_to_utf8 hands its
    // bytes on without checking or converting them.
    EXPECT_EQ(local_to_utf8("\xFF"
                            "a"),
              "\xFF"
              "a");
    EXPECT_EQ(utf8_to_local(""), "");
}

} // namespace
