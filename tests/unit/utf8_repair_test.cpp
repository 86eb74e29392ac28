// The strict UTF-8 check and repair of the utility library: a table of the sequences that
// matter, and every sequence of up to three bytes (and the four-byte leads) against a decoder
// written the obvious way.

#include "sysutils/utf8_repair.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace ZelkorBased;

namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

// Decodes the sequence at the start of `bytes` by the lead byte's length alone, then judges
// the code point: well-formed when every continuation byte is 10xxxxxx, the code point needs
// that many bytes, is at most U+10FFFF and is not a surrogate. Returns the length or 0.
size_t OracleLength(const std::string& bytes)
{
    const auto lead = static_cast<uint8_t>(bytes[0]);
    const size_t length = lead < 0x80       ? 1
                          : lead >> 5 == 6  ? 2
                          : lead >> 4 == 14 ? 3
                          : lead >> 3 == 30 ? 4
                                            : 0;
    if (length == 0 || length > bytes.size())
        return 0;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(bytes[i]);
        if (byte >> 6 != 2)
            return 0;
        code = code << 6 | (byte & 0x3F);
    }
    const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

TEST(RepairUtf8, KeepsWellFormedSequencesAndReplacesEveryOtherByte)
{
    const struct {
        const char* name;
        std::string input;
        std::string expected;
    } kCases[] = {
        {"empty", "", ""},
        {"ASCII and NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"two, three, four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xAC",
         "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xAC"},
        {"highest code point and a noncharacter", "\xF4\x8F\xBF\xBF\xEF\xBF\xBE",
         "\xF4\x8F\xBF\xBF\xEF\xBF\xBE"},
        {"stray continuation", "a\x80z", "a" + kFFFD + "z"},
        {"lead bytes no sequence has", "\xC0\xC1\xF5\xFF", kFFFD + kFFFD + kFFFD + kFFFD},
        {"overlong two-byte NUL", "\xC0\x80", kFFFD + kFFFD},
        {"overlong three bytes", "\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", kFFFD + kFFFD + kFFFD + kFFFD},
        {"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
        {"cut short at the end", "ok\xE2\x82", "ok" + kFFFD + kFFFD},
        {"cut short by ASCII", "\xF0\x9F\x8Ex", kFFFD + kFFFD + kFFFD + "x"},
        {"cut short by a new lead", "\xE2\xC3\xA9", kFFFD + "\xC3\xA9"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string scratch = "left over";
        const std::string& repaired = RepairUtf8(c.input, scratch);
        EXPECT_EQ(repaired, c.expected);
        EXPECT_EQ(IsWellFormedUtf8(c.input), c.input == c.expected);
        EXPECT_EQ(&repaired == &c.input, c.input == c.expected) << "a copy only when repaired";
        EXPECT_TRUE(IsWellFormedUtf8(repaired));
    }
}

TEST(Utf8SequenceLength, AgreesWithADecoderOnEverySequenceUpToThreeBytes)
{
    size_t disagreements = 0;
    for (unsigned lead = 0; lead < 256; ++lead) {
        // Leads of four-byte forms: every second byte, with a third and fourth that continue.
        const unsigned thirdBytes = lead >= 0xE0 ? 256 : 1;
        for (unsigned second = 0; second < 256; ++second) {
            for (unsigned third = 0; third < thirdBytes; ++third) {
                std::string bytes{static_cast<char>(lead), static_cast<char>(second)};
                if (lead >= 0xE0)
                    bytes.push_back(static_cast<char>(third));
                if (lead >= 0xF0)
                    bytes.push_back('\x80');
                if (Utf8SequenceLength(bytes, 0) != OracleLength(bytes))
                    ++disagreements;
            }
        }
    }
    EXPECT_EQ(disagreements, 0u);
}
