// Feeds arbitrary bytes to the UTF-8 converters. As UTF-8 text (read to its first NUL) the fast
// whole-text paths must agree with a character-by-character walk built on u8len and u8towc,
// also when cut by a maximum into a buffer of exactly that size; as wide values, the encoders
// must agree with wctou8, and encodable values must round-trip.

#include "sysutils/text_encodings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace ZelkorBased;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// What decoding `text` one sequence at a time gives: the characters before the end or the
// first invalid sequence, and whether it stopped at one.
struct Walked {
    std::wstring characters;
    bool invalid = false;
    size_t count = 0; // the counting mode, walked by lead bytes
};

Walked Walk(const char* text)
{
    Walked result;
    for (const char* p = text; *p != '\0';) {
        wchar_t value = 0;
        const int length = u8towc(&value, p, 4);
        if (length < 0) {
            result.invalid = true;
            break;
        }
        result.characters += value;
        p += length;
    }
    for (const char* p = text; *p != '\0';) {
        const int length = u8len(p, 4);
        if (length < 0) {
            result.count += 6;
            ++p;
            continue;
        }
        ++result.count;
        for (int k = 0; k < length && *p != '\0'; ++k)
            ++p;
    }
    return result;
}

void CheckDecoding(const std::string& text, size_t max)
{
    const Walked walked = Walk(text.c_str());
    Check(u8swcslen(text.c_str()) == static_cast<int>(walked.count));

    // The whole text: what came before an invalid sequence or an over-long NUL.
    const std::wstring wide = utf8_to_wide(text.c_str());
    Check(wide == std::wstring(walked.characters.c_str()));

    // Into a buffer of exactly `max` characters.
    if (max == 0 || text.empty())
        return;
    std::unique_ptr<wchar_t[]> out(new wchar_t[max]);
    const int result = u8stowcs(out.get(), text.c_str(), max);
    const size_t decoded = walked.characters.size();
    int expected = 0;
    if (decoded >= max)
        expected = static_cast<int>(max); // cut by max before anything else
    else if (walked.invalid)
        expected = -1;
    else
        expected = static_cast<int>(decoded + 1);
    Check(result == expected);
    const size_t stored = std::min(decoded, max);
    Check(std::wmemcmp(out.get(), walked.characters.data(), stored) == 0);
    if (result == static_cast<int>(decoded + 1))
        Check(out[decoded] == 0);
}

void CheckEncoding(const std::vector<wchar_t>& values, size_t max)
{
    const std::wstring text(values.begin(), values.end());
    std::string expected;
    for (wchar_t value : text) {
        char bytes[5];
        const int length = wctou8(bytes, value);
        expected += length < 0 ? std::string("&#x00;") : std::string(bytes, length);
    }
    Check(wcsu8slen(text.c_str()) == static_cast<int>(expected.size()));
    const std::string utf8 = wide_to_utf8(text.c_str());
    Check(utf8 == expected);

    // Into a buffer of exactly max + 1 bytes: a prefix of whole characters.
    std::unique_ptr<char[]> out(new char[max + 1]);
    const unsigned int written = wcstou8s(out.get(), text.c_str(), max);
    Check(written <= max && std::memcmp(out.get(), expected.data(), written) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    // The first byte chooses the maximum of the buffer conversions.
    const size_t max = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckDecoding(std::string(text.c_str()), max);

    std::vector<wchar_t> raw;
    std::vector<wchar_t> encodable;
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        int32_t value = 0;
        std::memcpy(&value, text.data() + i, 4);
        if (value != 0)
            raw.push_back(static_cast<wchar_t>(value));
        const int32_t masked = value & 0x1FFFFF;
        encodable.push_back(static_cast<wchar_t>(masked != 0 ? masked : 1));
    }
    CheckEncoding(raw, max);
    CheckEncoding(encodable, max);
    const std::wstring encodableText(encodable.begin(), encodable.end());
    Check(utf8_to_wide(wide_to_utf8(encodableText.c_str()).c_str()) == encodableText);
    return 0;
}
