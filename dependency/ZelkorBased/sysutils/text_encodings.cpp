#include "sysutils/text_encodings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace ZelkorBased {

namespace {

using Byte = unsigned char;

// Wide values from 0 to this one are encodable.
constexpr uint32_t maxEncodable = 0x1FFFFF;
// What the whole-text encoders write for an unencodable value, and its length.
constexpr char replacementText[] = "&#x00;";
constexpr size_t replacementLength = sizeof replacementText - 1;
// What the counting mode of the decoder counts for a byte that cannot start a sequence: as many
// as the encoder's replacement text has bytes.
constexpr size_t badByteCount = 6;

// The length of the sequence a byte starts by its high bits, 0 when it starts none:
// 0xxxxxxx 1, 10xxxxxx 0, 110xxxxx 2, 1110xxxx 3, 11110xxx 4, 11111xxx 0.
constexpr std::array<uint8_t, 256> leadLengths = [] {
    std::array<uint8_t, 256> lengths{};
    for (int b = 0; b < 256; ++b)
        lengths[b] = b < 0x80 ? 1 : b < 0xC0 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 0;
    return lengths;
}();

bool IsContinuation(Byte b)
{
    return (b & 0xC0) == 0x80;
}

// Whether the `Block` bytes at `p` are all below 0x80.
constexpr size_t Block = 16;
bool IsAsciiBlock(const Byte* p)
{
    uint64_t a = 0;
    uint64_t b = 0;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + sizeof a, sizeof b);
    return ((a | b) & 0x8080808080808080u) == 0;
}

// Widens the `Block` ASCII bytes at `p` into as many wide characters at `out`, with vector
// instructions where the machine has them.
void WidenBlock(wchar_t* out, const Byte* p)
{
    using Bytes = Byte __attribute__((vector_size(Block)));
    using Words = uint32_t __attribute__((vector_size(Block * sizeof(uint32_t))));
    Bytes narrow;
    std::memcpy(&narrow, p, sizeof narrow);
    const Words wide = __builtin_convertvector(narrow, Words);
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    std::memcpy(out, &wide, sizeof wide);
}

// Decodes the sequence at `p` into `value`: its length 1 to 4, or -1 when the lead byte starts
// none or a following byte is not 10xxxxxx. A NUL is not 10xxxxxx, so the walk never passes the
// terminator. The lead byte gives 7 - n payload bits (5, 4 or 3), each follower 6.
int DecodeSequence(const Byte* p, uint32_t& value)
{
    const int length = leadLengths[p[0]];
    if (length <= 1) {
        value = p[0];
        return length == 1 ? 1 : -1;
    }
    uint32_t v = p[0] & (0x7Fu >> length);
    for (int k = 1; k < length; ++k) {
        if (!IsContinuation(p[k]))
            return -1;
        v = (v << 6) | (p[k] & 0x3Fu);
    }
    value = v;
    return length;
}

// The number of bytes of `value`, or 0 when it is unencodable (negative values are above
// maxEncodable as unsigned numbers).
int EncodedLength(uint32_t value)
{
    return value < 0x80            ? 1
           : value < 0x800         ? 2
           : value < 0x10000       ? 3
           : value <= maxEncodable ? 4
                                   : 0;
}

// Writes the `length` bytes of the encodable `value` at `out`.
void EncodeSequence(char* out, uint32_t value, int length)
{
    static constexpr Byte leadMarks[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (int k = length - 1; k > 0; --k) {
        out[k] = static_cast<char>(0x80 | (value & 0x3F));
        value >>= 6;
    }
    out[0] = static_cast<char>(leadMarks[length] | value);
}

// How far the counting mode of the decoder steps from a byte, and how much it counts for it:
// a sequence counts one and is stepped over by its lead byte's length, unread; a byte that
// starts none counts six and is stepped over alone.
struct CountStep {
    uint8_t advance;
    uint8_t count;
};
constexpr std::array<CountStep, 256> countSteps = [] {
    std::array<CountStep, 256> steps{};
    for (int b = 0; b < 256; ++b)
        steps[b] = leadLengths[b] != 0 ? CountStep{leadLengths[b], 1}
                                       : CountStep{1, static_cast<uint8_t>(badByteCount)};
    return steps;
}();

// The counting mode of the decoder over the bytes [p, end) (a terminator at *end). A step that
// passes the terminator ends the walk, so a sequence cut by it counts one.
size_t CountWideCharacters(const Byte* p, const Byte* end)
{
    size_t count = 0;
    while (p < end) {
        if (static_cast<size_t>(end - p) >= Block && IsAsciiBlock(p)) {
            count += Block;
            p += Block;
            continue;
        }
        const CountStep step = countSteps[*p];
        count += step.count;
        p += std::min(static_cast<size_t>(step.advance), static_cast<size_t>(end - p));
    }
    return count;
}

// The number of bytes in [p, end) that are not 10xxxxxx: the number of characters of a
// well-formed text, and a size to reserve for any other (eight bytes at a time; a byte is
// 10xxxxxx when its bit 7 is set and its bit 6, shifted up onto bit 7, is not).
size_t CountNonContinuationBytes(const Byte* p, const Byte* end)
{
    size_t count = 0;
    for (; end - p >= 8; p += 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        const uint64_t continuations = (word & ~(word << 1) & 0x8080808080808080u) >> 7;
        // One 0 or 1 a byte, summed into the top byte by the multiplication.
        count += 8 - static_cast<size_t>((continuations * 0x0101010101010101u) >> 56);
    }
    for (; p < end; ++p)
        count += !IsContinuation(*p);
    return count;
}

// The counting mode of the encoder over the `size` characters of `text`.
size_t CountUtf8Bytes(const wchar_t* text, size_t size)
{
    size_t count = 0;
    for (size_t i = 0; i < size; ++i) {
        const int length = EncodedLength(static_cast<uint32_t>(text[i]));
        count += length != 0 ? static_cast<size_t>(length) : replacementLength;
    }
    return count;
}

enum class DecodeEnd { Terminated, Cut, Invalid };

struct Decoded {
    size_t stored; // wide characters stored, a terminator not counted
    DecodeEnd end;
};

// Decodes the bytes from `p` to `end` (at least one; a terminator at *end) into at most `max`
// (at least 1) wide characters at `out`, and moves `p` past what was decoded. A terminator is
// stored when the text ends with room left among the `max`.
Decoded DecodeText(wchar_t* out, const Byte*& p, const Byte* end, size_t max)
{
    size_t i = 0;
    for (;;) {
        // Runs of ASCII are widened a block at a time. Inside a block the text neither ends nor
        // reaches `max`, so only the checks after it are needed.
        if (*p < 0x80) {
            if (static_cast<size_t>(end - p) >= Block && max - i >= Block && IsAsciiBlock(p)) {
                WidenBlock(out + i, p);
                i += Block;
                p += Block;
            } else {
                out[i++] = static_cast<wchar_t>(*p++);
            }
        } else {
            uint32_t value = 0;
            const int length = DecodeSequence(p, value);
            if (length < 0)
                return {i, DecodeEnd::Invalid};
            out[i++] = static_cast<wchar_t>(value);
            p += length;
        }
        if (p == end) {
            if (i < max) {
                out[i] = 0;
                return {i, DecodeEnd::Terminated};
            }
            return {i, DecodeEnd::Cut};
        }
        if (i == max)
            return {i, DecodeEnd::Cut};
    }
}

// Encodes the characters from `p` to `end` into at most `max` bytes at `out` (room for max + 1)
// as wcstou8s describes, and moves `p` past what was encoded. Returns the bytes written.
size_t EncodeText(char* out, const wchar_t*& p, const wchar_t* end, size_t max)
{
    // Whether the `Run` characters at `p` are all ASCII: v | (v - 1) stays below 0x80 exactly
    // for the values 1 to 0x7F.
    constexpr size_t Run = 8;
    const auto asciiRun = [](const wchar_t* at) {
        uint32_t outside = 0;
        for (size_t k = 0; k < Run; ++k) {
            const uint32_t v = static_cast<uint32_t>(at[k]);
            outside |= v | (v - 1);
        }
        return outside < 0x80;
    };

    size_t total = 0;
    while (p < end) {
        const uint32_t value = static_cast<uint32_t>(*p);
        const int length = EncodedLength(value);
        // Runs of ASCII are narrowed eight characters at a time.
        const auto runFits = [&] {
            return static_cast<size_t>(end - p) >= Run && max - total >= Run && asciiRun(p);
        };
        if (length == 1 && runFits()) {
            do {
                for (size_t k = 0; k < Run; ++k)
                    out[total + k] = static_cast<char>(p[k]);
                total += Run;
                p += Run;
            } while (runFits());
            out[total] = '\0';
            continue;
        }
        if (length == 0) {
            if (max - total < replacementLength)
                break;
            std::memcpy(out + total, replacementText, replacementLength);
            total += replacementLength;
        } else {
            if (max - total < static_cast<size_t>(length))
                break;
            EncodeSequence(out + total, value, length);
            total += static_cast<size_t>(length);
            out[total] = '\0';
        }
        ++p;
    }
    return total;
}

// The whole-text string conversions work through a buffer of this many characters on the stack,
// appended to the result, so that the result is written once and never zero-filled first.
constexpr size_t ChunkSize = 2048;

const Byte* bytes(const char* text)
{
    return reinterpret_cast<const Byte*>(text);
}

} // namespace

// ---- One character -----------------------------------------------------------------------------

int u8len(const char* text, unsigned long count)
{
    if (count == 0 || text == nullptr || text[0] == '\0')
        return 0;
    const int length = leadLengths[bytes(text)[0]];
    return length != 0 ? length : -1;
}

int u8towc(wchar_t* out, const char* text, unsigned long /*count*/)
{
    if (out == nullptr)
        return -1;
    if (text == nullptr || text[0] == '\0')
        return 0;
    uint32_t value = 0;
    const int length = DecodeSequence(bytes(text), value);
    if (length > 0)
        *out = static_cast<wchar_t>(value);
    return length;
}

int wcu8len(wchar_t value)
{
    const int length = EncodedLength(static_cast<uint32_t>(value));
    return length != 0 ? length : -1;
}

int wctou8(char* out, wchar_t value)
{
    const int length = wcu8len(value);
    if (length < 0)
        return -1;
    EncodeSequence(out, static_cast<uint32_t>(value), length);
    out[length] = '\0';
    return length;
}

// ---- Whole texts into buffers ------------------------------------------------------------------

int u8swcslen(const char* text)
{
    return static_cast<int>(CountWideCharacters(bytes(text), bytes(text) + std::strlen(text)));
}

int wcsu8slen(const wchar_t* text)
{
    return static_cast<int>(CountUtf8Bytes(text, std::wcslen(text)));
}

int u8stowcs(wchar_t* out, const char* text, unsigned long max)
{
    if (out == nullptr)
        return u8swcslen(text);
    if (max == 0)
        return 0;
    const size_t size = std::strlen(text);
    if (size == 0) {
        out[0] = 0;
        return 1;
    }
    const Byte* p = bytes(text);
    const Decoded decoded = DecodeText(out, p, p + size, max);
    switch (decoded.end) {
    case DecodeEnd::Invalid:
        return -1;
    case DecodeEnd::Terminated:
        return static_cast<int>(decoded.stored + 1);
    case DecodeEnd::Cut:
        break;
    }
    return static_cast<int>(decoded.stored);
}

unsigned int wcstou8s(char* out, const wchar_t* text, unsigned long max)
{
    if (out == nullptr)
        return static_cast<unsigned int>(wcsu8slen(text));
    const wchar_t* p = text;
    return static_cast<unsigned int>(EncodeText(out, p, text + std::wcslen(text), max));
}

// ---- Whole texts into strings ------------------------------------------------------------------

std::wstring utf8_to_wide(const char* text)
{
    const Byte* p = bytes(text);
    const Byte* const end = p + std::strlen(text);
    std::wstring result;
    // Exact for well-formed text; the counting mode's own figure (six for a bad byte) would
    // take a slower walk to reach and only ever reserve more.
    result.reserve(CountNonContinuationBytes(p, end));
    wchar_t chunk[ChunkSize + 1];
    while (p < end) {
        const Decoded decoded = DecodeText(chunk, p, end, ChunkSize);
        // The result ends at the first 0 decoded (an over-long NUL), as a C text would.
        const wchar_t* zero = std::wmemchr(chunk, 0, decoded.stored);
        if (zero != nullptr) {
            result.append(chunk, static_cast<size_t>(zero - chunk));
            break;
        }
        result.append(chunk, decoded.stored);
        // An invalid sequence ends the text: what was decoded before it is the result.
        if (decoded.end != DecodeEnd::Cut)
            break;
    }
    return result;
}

std::string wide_to_utf8(const wchar_t* text)
{
    const wchar_t* p = text;
    const wchar_t* const end = text + std::wcslen(text);
    std::string result;
    // Exact for ASCII; other texts grow as they need.
    result.reserve(static_cast<size_t>(end - p));
    char chunk[ChunkSize + 1];
    while (p < end)
        result.append(chunk, EncodeText(chunk, p, end, ChunkSize));
    return result;
}

std::string utf8_to_local(const char* text)
{
    return std::string(text);
}

std::string local_to_utf8(const char* text)
{
    return std::string(text);
}

} // namespace ZelkorBased
