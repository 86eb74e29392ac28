// Subtitle files' bytes as UTF-8: a named character set converted, UTF-16 known by its mark,
// NUL made U+FFFD, and a file that is not UTF-8 still drawn with a warning naming its line.

#include "base/errors.h"
#include "subtitles/text_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace marquill_host;

// With no character set named, bytes that are not UTF-8 are handled in two ways. "na\xEFve
// caf\xE9" is read as CP1252 throughout; the last row also holds proper two-byte characters, so it
// stays UTF-8 and loses only the stray byte.
TEST(DecodeSubtitleText, GivesUtf8AndSaysWhatItDidToOtherBytes)
{
    const struct {
        const char* name;
        // Some literals are split because a hex escape takes in every hex digit after it: "\x9Fe"
        // would be one escape. Those with a NUL need their length given, or they would end there.
        std::string bytes;
        std::string charset;
        std::string text;
        std::string warning; // part of it; empty for none
    } cases[] = {
        {"UTF-8 as it is",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n",
         "",
         "Gr\xC3\xBC\xC3\x9F"
         "e\n",
         ""},
        {"its byte order mark dropped", "\xEF\xBB\xBFWEBVTT\n", "", "WEBVTT\n", ""},
        {"NUL made U+FFFD, the line kept whole", std::string("a\0b\nc", 5), "",
         "a\xEF\xBF\xBD"
         "b\nc",
         ""},
        {"a named character set", "caf\xE9 \xA4\n", "ISO-8859-15", "caf\xC3\xA9 \xE2\x82\xAC\n",
         ""},
        {"Windows' own", "\x93quoted\x94 \x80", "CP1252",
         "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC", ""},
        {"a byte the character set lacks", "1\n2\n\x81", "CP1252", "1\n2\n\xEF\xBF\xBD",
         "line 3 holds bytes that CP1252 has no character for"},
        {"UTF-16 by its mark", std::string("\xFF\xFEH\0i\0", 6), "", "Hi", ""},
        {"bytes of another character set are read as CP1252", "ok\r\nna\xEFve caf\xE9\r\n", "",
         "ok\r\nna\xC3\xAFve caf\xC3\xA9\r\n", "not valid UTF-8 (first on line 2); read as CP1252"},
        {"a stray byte in UTF-8 is drawn as U+FFFD", "\xC3\xA9t\xC3\xA9\n\xFF\n\xC3\xA9", "",
         "\xC3\xA9t\xC3\xA9\n\xEF\xBF\xBD\n\xC3\xA9",
         "not valid UTF-8 (first on line 2); its bad bytes are drawn as U+FFFD"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const DecodedText decoded = DecodeSubtitleText(test.bytes, test.charset);
        EXPECT_EQ(decoded.text, test.text);
        // An empty string is found in any text, so "no warning" has to be tested by equality.
        if (test.warning.empty())
            EXPECT_EQ(decoded.warning, "");
        else
            EXPECT_NE(decoded.warning.find(test.warning), std::string::npos) << decoded.warning;
    }
    // An unknown character set is an error, not a warning with a guess.
    EXPECT_THROW(DecodeSubtitleText("x", "NO-SUCH-SET"), HostError);
}

TEST(FirstInvalidUtf8, FindsTheFirstByteOfNoValidSequence)
{
    const struct {
        std::string text;
        std::optional<size_t> at;
    } cases[] = {
        {"plain", std::nullopt},
        {"\xF0\x9F\x8E\xAC ok", std::nullopt},
        {"a\xC0\x80", 1},        // an overlong NUL
        {"ab\xED\xA0\x80", 2},   // a surrogate
        {"\xF4\x90\x80\x80", 0}, // past U+10FFFF
        {"ok\xE2\x82", 2},       // cut short
        {"\x80", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(FirstInvalidUtf8(test.text), test.at);
    }
    EXPECT_EQ(LineOfOffset("a\r\nb\rc\nd", 7), 4u);
}

} // namespace
