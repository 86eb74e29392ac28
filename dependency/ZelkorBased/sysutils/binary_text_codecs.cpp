#include "sysutils/binary_text_codecs.h"

#include "error_codes.h"
#include "error_messages.h"
#include "sysutils/string_utils.h"
#include "zelkor_exception.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include <uuid/uuid.h>

namespace ZelkorBased {

namespace {

using Byte = unsigned char;

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char Padding = '=';
constexpr char HexDigits[] = "0123456789ABCDEF";

// `c` with an ASCII capital letter made small, as LowerCase makes it.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr size_t GroupsPerLine = 19; // 19 groups of four characters: 76 per line
constexpr char LineBreak[] = "\r\n";
constexpr size_t LineBreakLength = sizeof LineBreak - 1;

// The value 0 to 63 of each alphabet character by its ASCII code; every other code gives 0.
constexpr std::array<Byte, 128> DecodeTable = [] {
    std::array<Byte, 128> table{};
    for (Byte value = 0; value < 64; ++value)
        table[static_cast<Byte>(Alphabet[value])] = value;
    return table;
}();

// DecodeTable over every byte: 0x80 to 0xFF lie outside the alphabet and give 0, like every
// other character outside it.
constexpr std::array<Byte, 256> ByteValues = [] {
    std::array<Byte, 256> values{};
    for (size_t code = 0; code < DecodeTable.size(); ++code)
        values[code] = DecodeTable[code];
    return values;
}();

Byte ValueOf(char character)
{
    return ByteValues[static_cast<Byte>(character)];
}

// Writes the four characters of the three bytes at `in`.
char* EncodeGroup(char* out, const Byte* in)
{
    out[0] = Alphabet[in[0] >> 2];
    out[1] = Alphabet[((in[0] << 4) | (in[1] >> 4)) & 63];
    out[2] = Alphabet[((in[1] << 2) | (in[2] >> 6)) & 63];
    out[3] = Alphabet[in[2] & 63];
    return out + 4;
}

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

// ---- Base64 ------------------------------------------------------------------------------------

std::string ZBase64::Encode(const unsigned char* data, int length)
{
    if (length <= 0)
        return std::string();
    const size_t size = static_cast<size_t>(length);
    const size_t groups = size / 3;
    const size_t left = size % 3;
    // Four characters a group, a line break after every 19 groups, four for a padded group.
    std::string result(4 * groups + LineBreakLength * (groups / GroupsPerLine) + (left ? 4 : 0),
                       '\0');
    char* out = result.data();
    const Byte* in = data;
    for (size_t done = 0; done < groups;) {
        const size_t line = std::min(GroupsPerLine, groups - done);
        for (size_t g = 0; g < line; ++g, in += 3)
            out = EncodeGroup(out, in);
        done += line;
        if (line == GroupsPerLine) {
            std::memcpy(out, LineBreak, LineBreakLength);
            out += LineBreakLength;
        }
    }
    if (left == 1) {
        *out++ = Alphabet[in[0] >> 2];
        *out++ = Alphabet[(in[0] & 3) << 4];
        *out++ = Padding;
        *out++ = Padding;
    } else if (left == 2) {
        *out++ = Alphabet[in[0] >> 2];
        *out++ = Alphabet[((in[0] << 4) | (in[1] >> 4)) & 63];
        *out++ = Alphabet[(in[1] & 15) << 2];
        *out++ = Padding;
    }
    return result;
}

std::string ZBase64::Decode(const char* text, int length, int& decodedLength)
{
    decodedLength = 0;
    if (length <= 0)
        return std::string();
    const size_t size = static_cast<size_t>(length);
    // Every group adds 4 to the count consumed and yields at most 3 bytes.
    std::string result(3 * ((size + 3) / 4), '\0');
    Byte* out = reinterpret_cast<Byte*>(result.data());
    const Byte* const first = out;

    // `consumed` counts 4 a group whatever its padding, so the read position `at` never runs
    // ahead of it and stays below `size` at the start of every group.
    size_t consumed = 0;
    size_t at = 0;
    while (consumed < size) {
        if (IsLineBreak(text[at])) {
            ++at;
            ++consumed;
            continue;
        }
        // A whole group of four alphabet characters, the common case, in one step.
        if (size - at >= 4 && text[at + 2] != Padding && text[at + 3] != Padding) {
            const uint32_t bits = static_cast<uint32_t>(ValueOf(text[at])) << 18 |
                                  static_cast<uint32_t>(ValueOf(text[at + 1])) << 12 |
                                  static_cast<uint32_t>(ValueOf(text[at + 2])) << 6 |
                                  ValueOf(text[at + 3]);
            out[0] = static_cast<Byte>(bits >> 16);
            out[1] = static_cast<Byte>(bits >> 8);
            out[2] = static_cast<Byte>(bits);
            out += 3;
            at += 4;
            consumed += 4;
            continue;
        }
        char group[4];
        if (size - at >= 4) {
            std::memcpy(group, text + at, 4);
        } else {
            // A group cut short by the length: its missing characters count as padding.
            std::memset(group, Padding, sizeof group);
            std::memcpy(group, text + at, size - at);
        }
        const Byte p = ValueOf(group[0]);
        const Byte q = ValueOf(group[1]);
        *out++ = static_cast<Byte>((p << 2) | (q >> 4));
        if (group[2] == Padding) {
            at += 2; // the next group starts at the first '='
        } else {
            const Byte r = ValueOf(group[2]);
            *out++ = static_cast<Byte>(((q & 15) << 4) | (r >> 2));
            if (group[3] == Padding) {
                at += 3;
            } else {
                *out++ = static_cast<Byte>(((r & 3) << 6) | ValueOf(group[3]));
                at += 4;
            }
        }
        consumed += 4;
    }
    result.resize(static_cast<size_t>(out - first));
    decodedLength = static_cast<int>(result.size());
    return result;
}

// ---- Hexadecimal -------------------------------------------------------------------------------

std::string BinaryToHexString(void* data, unsigned int size, std::string separator)
{
    if (data == nullptr)
        ThrowZelkor(ErrorCode::BadPointer, errmBadPointer);
    const Byte* bytes = static_cast<const Byte*>(data);
    // Each byte's piece is its two digits and the separator read to its first NUL, cut at 255
    // characters as one formatted piece of at most 256 bytes with its NUL always was.
    constexpr size_t PieceLimit = 255;
    std::string_view tail(separator.c_str());
    tail = tail.substr(0, PieceLimit - 2);
    std::string result;
    result.reserve(size_t{size} * (2 + tail.size()));
    for (unsigned int i = 0; i < size; ++i) {
        result += HexDigits[bytes[i] >> 4];
        result += HexDigits[bytes[i] & 0xF];
        result += tail;
    }
    return result;
}

int hex2bin(std::string& hex, std::string& bytes)
{
    hex = LowerCase(hex);
    const size_t digits = std::strlen(hex.c_str());
    if (digits % 2 != 0)
        return 0;
    bytes.resize(digits / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned int high = chr2hex(hex[2 * i]);
        const unsigned int low = chr2hex(hex[2 * i + 1]);
        bytes[i] = static_cast<char>((16 * high + low) & 0xFF);
    }
    return static_cast<int>(bytes.size());
}

int HexToBin(std::string& bytes, const char* text, std::string separators)
{
    // The pieces between separators, each read as hex2bin reads it, in one pass without a copy of
    // each piece: its letters lower-cased before chr2hex reads them, a piece of odd length left
    // out. `text` may lie in `bytes`, so the result is built apart.
    std::array<bool, 256> isSeparator{};
    for (const char c : std::string_view(separators.c_str()))
        isSeparator[static_cast<Byte>(c)] = true;
    const std::string_view body(text);
    std::string result;
    result.reserve(body.size() / 2);
    for (size_t at = 0; at < body.size();) {
        if (isSeparator[static_cast<Byte>(body[at])]) {
            ++at;
            continue;
        }
        const size_t start = at;
        while (at < body.size() && !isSeparator[static_cast<Byte>(body[at])])
            ++at;
        if ((at - start) % 2 != 0)
            continue;
        for (size_t i = start; i < at; i += 2) {
            const unsigned int high = chr2hex(AsciiLower(body[i]));
            const unsigned int low = chr2hex(AsciiLower(body[i + 1]));
            result += static_cast<char>((16 * high + low) & 0xFF);
        }
    }
    bytes = std::move(result);
    return static_cast<int>(bytes.size());
}

// ---- GUIDs -------------------------------------------------------------------------------------

std::string CreateGUIDString(bool braces)
{
    uuid_t id;
    uuid_generate(id);
    char text[37]; // 36 characters and a NUL
    uuid_unparse(id, text);
    return braces ? "{" + std::string(text) + "}" : std::string(text);
}

} // namespace ZelkorBased
