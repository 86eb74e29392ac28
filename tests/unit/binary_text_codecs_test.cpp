// Byte data as text: base64 both ways, hexadecimal both ways and GUID texts.

#include "sysutils/binary_text_codecs.h"
#include "sysutils/string_utils.h"
#include "zelkor_exception.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

using namespace std::string_literals;
using namespace ZelkorBased;

namespace {

// The length comes from the string's size, not from a terminator, so NUL bytes in `bytes` are
// encoded like the others.
std::string Encode(const std::string& bytes)
{
    return ZBase64::Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                           static_cast<int>(bytes.size()));
}

// The decoded bytes, with the decoded length checked against their number.
std::string Decode(const std::string& text, int length)
{
    // Starts at -1, which no string size equals, so a decoder that left the length unset would
    // fail the check below.
    int decodedLength = -1;
    const std::string bytes = ZBase64::Decode(text.c_str(), length, decodedLength);
    EXPECT_EQ(decodedLength, static_cast<int>(bytes.size()));
    return bytes;
}

// `count` bytes that walk through every value.
std::string ByteRun(size_t count)
{
    std::string bytes;
    // 37 is odd, so the values repeat only after 256 bytes and a run of 256 holds each value once.
    // The run starts 11, 48, 85, and a shorter run is the beginning of a longer one; the base64
    // cases build their expected texts on that.
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}

// ---- Base64 ------------------------------------------------------------------------------------

TEST(ZBase64, EncodesGroupsPaddingAndLineBreaks)
{
    // 57 bytes are 19 full groups, so this is 76 characters and the "\r\n" after them. The 56-byte
    // case reuses its first 72 characters, the 18 groups of the first 54 bytes, and adds the last
    // two bytes encoded by themselves as a padded group.
    const std::string line76 = Encode(ByteRun(57));
    const struct {
        std::string bytes, expected;
    } cases[] = {
        {"Man", "TWFu"},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"", ""},
        {"\xFF\xFE\xFD"s, "//79"},
        {"\0\0\0"s, "AAAA"},
        {ByteRun(56), line76.substr(0, 72) + Encode(ByteRun(57).substr(54, 2))},
        {ByteRun(57), line76},
        {ByteRun(58), line76 + Encode(ByteRun(58).substr(57))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(Encode(c.bytes), c.expected);
    }
}

TEST(ZBase64, BreaksTheLineAfterEvery76CharactersOfFullGroups)
{
    const struct {
        size_t bytes;
        size_t lines; // complete lines of 76 characters, each followed by "\r\n"
        size_t tail;  // characters after the last break
    } cases[] = {
        {56, 0, 76}, // 18 groups and a padded one: no break after the padded group
        {57, 1, 0},  // a break also after the last group
        {58, 1, 4},  {114, 2, 0}, {115, 2, 4}, {1000, 17, 1336 - 17 * 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string text = Encode(ByteRun(c.bytes));
        // A complete line takes 78 characters with its break. For 1000 bytes there are 333 full
        // groups and a padded one, 1336 characters without breaks; 17 lines use 1292 of them and
        // leave a tail of 44.
        ASSERT_EQ(text.size(), c.lines * 78 + c.tail);
        for (size_t line = 0; line < c.lines; ++line) {
            const std::string body = text.substr(line * 78, 76);
            // Padding may stand only at the end of the text, so a '=' inside a complete line is as
            // wrong as a stray break.
            EXPECT_EQ(body.find_first_of("\r\n="), std::string::npos);
            EXPECT_EQ(text.substr(line * 78 + 76, 2), "\r\n");
        }
        EXPECT_EQ(text.substr(c.lines * 78).find_first_of("\r\n"), std::string::npos);
    }
}

TEST(ZBase64, NothingComesOfANonPositiveLength)
{
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_EQ(ZBase64::Encode(bytes, 0), "");
    EXPECT_EQ(ZBase64::Encode(bytes, -3), "");
    // A value other than 0 beforehand shows that the decoder writes the length even when it
    // decodes nothing.
    int decodedLength = 99;
    EXPECT_EQ(ZBase64::Decode("TWFu", 0, decodedLength), "");
    EXPECT_EQ(decodedLength, 0);
    decodedLength = 99;
    EXPECT_EQ(ZBase64::Decode("TWFu", -1, decodedLength), "");
    EXPECT_EQ(decodedLength, 0);
}

TEST(ZBase64, EveryLengthFrom0To60RoundTrips)
{
    // The range covers all three remainders of a division by 3, and from 57 bytes on the text
    // holds a line break that the decoder has to skip.
    for (size_t size = 0; size <= 60; ++size) {
        SCOPED_TRACE(size);
        const std::string bytes = ByteRun(size);
        const std::string text = Encode(bytes);
        EXPECT_EQ(Decode(text, static_cast<int>(text.size())), bytes);
    }
}

TEST(ZBase64, DecodesGroupsBreaksPaddingAndForeignCharacters)
{
    // A '=' that opens a group counts as 0. In "TQ==TWFu" the group after the M is "==TW", the
    // values 0, 0, 19, 22, which make the bytes 00 04 D6; the "Fu" left over adds nothing. In
    // "T!Fu" the values 19, 0, 5, 46 make 4C 01 6E. A lone "T" is 19 shifted left by two bits,
    // 0x4C or 'L'.
    const struct {
        std::string text;
        int length;
        std::string expected;
    } cases[] = {
        {"TWFu", 4, "Man"},
        {"TQ==", 4, "M"},
        {"TWE=", 4, "Ma"},
        {"TWFu\r\nTWFu", 10, "ManMan"},
        {"\r\n\nTWFu", 7, "Man"},
        {"TWFuTWFu", 4, "Man"},          // only `length` characters count
        {"TQ==TWFu", 8, "M\0\x04\xD6"s}, // the next group starts at the first '='
        {"TWE=TWFu", 8,
         "Ma\x01"
         "5\x85"},
        {"T!Fu", 4, "\x4C\x01\x6E"}, // '!' is outside the alphabet: 0
        {"T\xC3"
         "Fu",
         4, "\x4C\x01\x6E"}, // so is a byte from 0x80
        {"\xFF\xFF\xFF\xFF", 4, "\0\0\0"s},
        {"TWFu", 2, "M"}, // a cut group ends as if padded
        {"TWFu", 3, "Ma"},
        {"TWF", 3, "Ma"},
        {"T", 1, "L"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " length " << c.length);
        EXPECT_EQ(Decode(c.text, c.length), c.expected);
    }
}

TEST(ZBase64, ReadsNothingPastTheGivenLength)
{
    // The text lies at the very end of its own block, so a read past it is caught by the
    // address sanitizer build.
    for (const char* text : {"TWFu", "TWF", "TW", "T", "TQ=", "\r", "TWFu\r"}) {
        SCOPED_TRACE(text);
        const size_t size = std::strlen(text);
        // Allocated without room for a terminator, so even looking for a closing NUL would be a
        // read past the end.
        std::unique_ptr<char[]> exact(new char[size]);
        std::memcpy(exact.get(), text, size);
        int decodedLength = -1;
        const std::string bytes =
            ZBase64::Decode(exact.get(), static_cast<int>(size), decodedLength);
        EXPECT_EQ(decodedLength, static_cast<int>(bytes.size()));
        // The same characters are decoded from an ordinary terminated string, so the result must
        // not depend on what follows the text.
        EXPECT_EQ(bytes, Decode(text, static_cast<int>(size)));
    }
}

// ---- Hexadecimal -------------------------------------------------------------------------------

TEST(BinaryToHexString, WritesUpperCaseDigitsEachFollowedByTheSeparator)
{
    unsigned char bytes[] = {0x01, 0xAB, 0x00, 0xFF};
    const struct {
        unsigned int size;
        std::string separator, expected;
    } cases[] = {
        {2, " ", "01 AB "}, {2, "", "01AB"},        {4, ", ", "01, AB, 00, FF, "},
        {0, " ", ""},       {2, "-\0x"s, "01-AB-"}, // the separator is read to its first NUL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(BinaryToHexString(bytes, c.size, c.separator), c.expected);
    }
}

TEST(BinaryToHexString, RefusesANullPointerEvenForNoBytes)
{
    // With size 0 no byte would be read, yet the exception is still expected: the pointer is
    // checked whatever the size.
    for (unsigned int size : {0u, 4u}) {
        try {
            BinaryToHexString(nullptr, size, " ");
            ADD_FAILURE() << "no exception for size " << size;
        } catch (CBaseException& e) {
            EXPECT_EQ(e.GetCode(), 10021003);
            EXPECT_STREQ(e.GetMsg(), "Bad pointer");
        }
    }
}

TEST(Hex2bin, ReadsPairsOfDigitsAndLowerCasesTheText)
{
    // A return of 0 has two meanings that only `bytes` tells apart: the odd "abc" is refused and
    // leaves it as it was, while the empty text succeeds and empties it. The length that counts
    // ends at the first NUL, so "0a\0zz" is accepted although the string holds five characters. A
    // character that is no digit counts as 255, so "g1" gives 16 * 255 + 1 = 4081, which is 0xF1
    // in its low byte.
    const struct {
        std::string hex;
        int expected;
        std::string bytes; // "unchanged" stays when the text is refused
        std::string lowered;
    } cases[] = {
        {"0aFF", 2, "\x0A\xFF", "0aff"},
        {"abc", 0, "unchanged", "abc"},
        {"", 0, "", ""},
        {"00", 1, "\0"s, "00"},
        {"DEADBEEF", 4, "\xDE\xAD\xBE\xEF", "deadbeef"},
        {"0a\0zz"s, 1, "\x0A", "0a\0zz"s}, // read to the first NUL
        {"0a\0z"s, 1, "\x0A", "0a\0z"s},
        {"zz", 1, "\xEF"s, "zz"}, // (16 * 255 + 255) mod 256: wrong, not reported
        {"g1", 1, "\xF1"s, "g1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        // hex2bin rewrites its first argument, so it gets a copy of the constant case.
        std::string hex = c.hex;
        std::string bytes = "unchanged";
        EXPECT_EQ(hex2bin(hex, bytes), c.expected);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(hex, c.lowered);
    }
}

TEST(HexToBin, JoinsTheBytesOfEachPiece)
{
    // Each character of `separators` splits by itself, not the string as a whole: "; " cuts "0a;ff
    // 10" into three pieces. With no separators the text is one piece, and the empty piece between
    // two commas adds nothing.
    const struct {
        const char* text;
        std::string separators;
        int expected;
        std::string bytes;
    } cases[] = {
        {"0A 1b ff", " ", 3, "\x0A\x1B\xFF"},  {"0a,,ff", ",", 2, "\x0A\xFF"},
        {"0a,abc,ff", ",", 2, "\x0A\xFF"}, // a piece of odd length adds nothing
        {"0a1b", "", 2, "\x0A\x1B"},           {"", " ", 0, ""},
        {"0a;ff 10", "; ", 3, "\x0A\xFF\x10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Old content has to be replaced, not appended to, and this holds for an empty text as
        // well.
        std::string bytes = "old";
        EXPECT_EQ(HexToBin(bytes, c.text, c.separators), c.expected);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST(HexToBin, ReadsBackWhatBinaryToHexStringWrote)
{
    // The written text ends with a separator, so reading it back also shows that nothing after the
    // last one adds no byte.
    std::string bytes = ByteRun(300);
    const std::string text =
        BinaryToHexString(bytes.data(), static_cast<unsigned int>(bytes.size()), " ");
    std::string decoded;
    EXPECT_EQ(HexToBin(decoded, text.c_str(), " "), 300);
    EXPECT_EQ(decoded, bytes);
}

// The codecs as their plain definitions read: a formatted piece per byte, and the pieces that
// StrSplit gives, each through hex2bin.
std::string SlowHexString(const std::string& bytes, const std::string& separator)
{
    std::string text;
    // The cast through unsigned char keeps a byte from 0x80 at two digits; a negative char widened
    // directly would print as eight.
    for (const char byte : bytes)
        text += Format("%02X%s", static_cast<unsigned int>(static_cast<unsigned char>(byte)),
                       separator.c_str());
    return text;
}

std::string SlowHexToBin(const char* text, const std::string& separators)
{
    std::string bytes;
    // Taken by value because hex2bin lower-cases the piece it is given.
    for (std::string piece : StrSplit(text, separators)) {
        // A new string for each piece: hex2bin leaves its output alone when it refuses a piece, so
        // a shared one would add the previous piece's bytes again.
        std::string pieceBytes;
        hex2bin(piece, pieceBytes);
        bytes += pieceBytes;
    }
    return bytes;
}

TEST(HexCodecs, GiveWhatTheirPlainDefinitionsGive)
{
    const std::string longSeparator(300, '.'); // each piece is cut at 255 characters
    // "Ab" splits at characters that are hexadecimal digits themselves, and "\xFF" is a separator
    // with the high bit set, which also occurs in one of the texts.
    const std::string separators[] = {" ", "", ", ", "-\0x"s, longSeparator, "Ab", "\xFF"};
    const std::string texts[] = {
        "0A 1b ff", "0a,,ff",   "0a,abc,ff", "DEADbeef", "zz gG 0x",  "\xFF\xFE 12",
        "A-B-0c-",  "0a;ff 10", "   ",       "",         ByteRun(64),
    };
    for (const std::string& separator : separators) {
        SCOPED_TRACE(separator.substr(0, 8));
        std::string bytes = ByteRun(256);
        EXPECT_EQ(BinaryToHexString(bytes.data(), 256, separator), SlowHexString(bytes, separator));
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            std::string decoded = "old";
            EXPECT_EQ(HexToBin(decoded, text.c_str(), separator),
                      int(SlowHexToBin(text.c_str(), separator).size()));
            EXPECT_EQ(decoded, SlowHexToBin(text.c_str(), separator));
        }
    }
    // The text may lie in the string that receives the bytes.
    std::string both = "0a 1B ff";
    // The text is read from the string being written, so HexToBin must not empty or overwrite
    // `both` before it has finished reading.
    EXPECT_EQ(HexToBin(both, both.c_str(), " "), 3);
    EXPECT_EQ(both, "\x0A\x1B\xFF");
}

// ---- GUIDs -------------------------------------------------------------------------------------

bool IsGuidText(const std::string& text)
{
    // 32 digits and 4 dashes, in groups of 8, 4, 4, 4 and 12; the dashes therefore stand at 8, 13,
    // 18 and 23. Upper-case digits are refused.
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-'
                 : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

TEST(CreateGUIDString, GivesANewLowerCaseGuidWithOrWithoutBraces)
{
    const std::string plain = CreateGUIDString(false);
    EXPECT_TRUE(IsGuidText(plain)) << plain;

    const std::string braced = CreateGUIDString(true);
    // Stops the test on a wrong size, since front, back and substr below need the characters to be
    // there.
    ASSERT_EQ(braced.size(), 38u);
    EXPECT_EQ(braced.front(), '{');
    EXPECT_EQ(braced.back(), '}');
    EXPECT_TRUE(IsGuidText(braced.substr(1, 36))) << braced;

    EXPECT_NE(CreateGUIDString(true), braced);
    EXPECT_NE(CreateGUIDString(false), plain);
}

} // namespace
