#include "sysutils/string_utils.h"

#include "error_codes.h"
#include "res_keeper.h"
#include "zelkor_exception.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string_view>
#include <strings.h>

namespace ZelkorBased {

namespace {

// The part of `text` before its first NUL.
template <typename Char>
std::basic_string_view<Char> UntilNul(const std::basic_string<Char>& text)
{
    return std::basic_string_view<Char>(text.c_str());
}

// The whole of `text`, embedded NULs included.
std::string_view Whole(const std::string& text)
{
    return std::string_view(text.data(), text.size());
}

int PositionOrMinusOne(size_t position)
{
    return position == std::string::npos ? -1 : static_cast<int>(position);
}

// Whether a character is one of a set: a table for bytes, the set itself for wide characters.
template <typename Char>
class CharacterSet {
public:
    explicit CharacterSet(std::basic_string_view<Char> set) : set_(set) {}
    bool holds(Char c) const { return set_.find(c) != set_.npos; }

private:
    std::basic_string_view<Char> set_;
};

template <>
class CharacterSet<char> {
public:
    explicit CharacterSet(std::string_view set)
    {
        for (char c : set)
            members_[static_cast<unsigned char>(c)] = true;
    }
    bool holds(char c) const { return members_[static_cast<unsigned char>(c)]; }

private:
    bool members_[256] = {};
};

template <typename Char>
std::vector<std::basic_string<Char>> SplitAtAny(const std::basic_string<Char>& text,
                                                const std::basic_string<Char>& delimiters)
{
    const CharacterSet<Char> set(UntilNul(delimiters));
    const auto body = UntilNul(text);
    std::vector<std::basic_string<Char>> pieces;
    const Char* const end = body.data() + body.size();
    for (const Char* at = body.data(); at != end;) {
        if (set.holds(*at)) {
            ++at;
            continue;
        }
        const Char* const start = at;
        while (at != end && !set.holds(*at))
            ++at;
        pieces.emplace_back(start, at);
    }
    return pieces;
}

// The first `count` bytes at `bytes`, copied into a heap buffer of count + 1 bytes that is
// NUL-terminated and read back to its first NUL: a NUL among the bytes ends the result. The
// keeper throws 10021007 when the buffer cannot be had, as it does for a count + 1 beyond its
// 32-bit size.
std::string CopyUntilNul(const char* bytes, size_t count)
{
    if (count >= UINT32_MAX)
        ThrowZelkor(ErrorCode::NoMemory, errmNoMemory);
    malloc_res_keeper buffer(static_cast<uint32_t>(count + 1));
    std::memcpy(buffer.get(), bytes, count);
    buffer.get()[count] = '\0';
    return std::string(buffer.get());
}

// Applies `convert` to each byte before the first NUL; the rest is copied unchanged.
template <typename Convert>
std::string ConvertUntilNul(const std::string& text, Convert convert)
{
    std::string result = text;
    for (char& c : result) {
        if (c == '\0')
            break;
        c = convert(c);
    }
    return result;
}

} // namespace

// ---- Splitting and trimming ------------------------------------------------------------------

std::vector<std::string> StrSplit(const std::string& text, const std::string& delimiters)
{
    return SplitAtAny(text, delimiters);
}

std::vector<std::wstring> WStrSplit(const std::wstring& text, const std::wstring& delimiters)
{
    return SplitAtAny(text, delimiters);
}

std::string TrimLeft(const std::string& text, const std::string& set)
{
    const std::string_view body = UntilNul(text);
    const size_t first = body.find_first_not_of(UntilNul(set));
    return first == body.npos ? std::string() : std::string(body.substr(first));
}

std::string TrimRight(const std::string& text, const std::string& set)
{
    // The set never holds a NUL (it is read to its first one), so a NUL byte in the text is
    // never trimmed.
    const size_t last = Whole(text).find_last_not_of(UntilNul(set));
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

std::string Trim(const std::string& text, const std::string& set)
{
    return TrimRight(TrimLeft(text, set), set);
}

// ---- Searching -------------------------------------------------------------------------------

int StrPos(const std::string& text, unsigned int start, const std::string& pattern)
{
    if (start >= text.size() || pattern.empty())
        return -1;
    return PositionOrMinusOne(text.find(pattern, start));
}

int StrRPos(const std::string& text, unsigned int start, const std::string& pattern)
{
    if (text.empty() || pattern.empty())
        return -1;
    // rfind never reports a match that would run past the end of the text.
    const size_t from = std::min<size_t>(start, text.size() - 1);
    return PositionOrMinusOne(text.rfind(pattern, from));
}

// ---- Cutting and replacing -------------------------------------------------------------------

std::string LeftStr(const std::string& text, unsigned int count)
{
    if (count >= text.size())
        return text;
    return CopyUntilNul(text.data(), count);
}

std::string RightStr(const std::string& text, unsigned int count)
{
    if (count >= text.size())
        return text;
    return CopyUntilNul(text.data() + text.size() - count, count);
}

std::string SubStr(const std::string& text, unsigned int start, unsigned int count)
{
    if (start >= text.size())
        return std::string();
    // LeftStr(count) of the text from start read to its first NUL is the first
    // min(count, bytes left) bytes from start, cut at a NUL. Copying just those keeps
    // StrReplace linear instead of copying the rest of the source for every piece.
    return CopyUntilNul(text.data() + start, std::min<size_t>(count, text.size() - start));
}

std::string StrReplace(const std::string& source, const std::string& search,
                       const std::string& replacement)
{
    if (search.empty())
        return source;
    std::string result;
    unsigned int resume = 0;
    while (resume < source.size()) {
        const int found = StrPos(source, resume, search);
        if (found < 0)
            break;
        const auto occurrence = static_cast<unsigned int>(found);
        result += SubStr(source, resume, occurrence - resume);
        result += replacement;
        resume = occurrence + static_cast<unsigned int>(search.size());
    }
    result += SubStr(source, resume, UINT32_MAX);
    return result;
}

std::string StrReplaceAll(const std::string& source, const std::string& search,
                          const std::string& replacement)
{
    // An empty search would match at every position and never reach the end.
    if (search.empty())
        return source;
    // Replacing in place and resuming the search just past each inserted replacement never
    // looks into a replacement, so it finds exactly the occurrences of a left-to-right scan of
    // the source. Building the result from that scan gives the same text without shifting the
    // tail once per occurrence.
    std::string result;
    size_t from = 0;
    for (size_t at = source.find(search); at != std::string::npos; at = source.find(search, from)) {
        result.append(source, from, at - from).append(replacement);
        from = at + search.size();
    }
    return result.append(source, from);
}

// ---- Case --------------------------------------------------------------------------------------

std::string LowerCase(const std::string& text)
{
    return ConvertUntilNul(
        text, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
}

std::string UpperCase(const std::string& text)
{
    return ConvertUntilNul(
        text, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
}

int strCaseInsensitiveCompare(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

int strNCaseInsensitiveCompare(const char* a, const char* b, unsigned int count)
{
    return strncasecmp(a, b, count);
}

// ---- Numbers and text --------------------------------------------------------------------------

std::string IntToStr(int value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string IntToFixStr(int value, int width, char fill, bool hexadecimal)
{
    // The stream's default right adjustment puts the fill before a sign, and in hexadecimal it
    // writes an int as its unsigned 32-bit pattern.
    std::ostringstream out;
    out << std::setw(width) << std::setfill(fill);
    if (hexadecimal)
        out << std::hex;
    out << value;
    return out.str();
}

int StrToInt(const std::string& text)
{
    int value = 0;
    std::sscanf(text.c_str(), "%d", &value);
    return value;
}

int ascii_to_integer(const char* text)
{
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<uint32_t>(*text - '0');
    return *text == '\0' ? static_cast<int>(value) : 0;
}

unsigned char chr2hex(char character)
{
    if (character >= '0' && character <= '9')
        return static_cast<unsigned char>(character - '0');
    if (character >= 'a' && character <= 'f')
        return static_cast<unsigned char>(character - 'a' + 10);
    return 255;
}

// ---- Formatting --------------------------------------------------------------------------------

std::string Format(std::string format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = vformat(std::move(format), args);
    va_end(args);
    return result;
}

std::string vformat(std::string format, va_list args)
{
    char buffer[256];
    // vsnprintf never writes past the buffer; longer output is cut at 255 bytes.
    if (std::vsnprintf(buffer, sizeof buffer, format.c_str(), args) < 0)
        buffer[0] = '\0';
    return std::string(buffer);
}

// ---- Name/value pairs and wildcards ------------------------------------------------------------

bool GetNameValue(std::string text, std::string separator, std::string& name, std::string& value)
{
    const size_t at = text.find(separator);
    if (at == std::string::npos || at == 0)
        return false;
    name = text.substr(0, at);
    value = text.substr(at + separator.size());
    return true;
}

bool StrMatch(const char* text, const char* pattern)
{
    const auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    };
    // Characters are matched one by one; at a mismatch the last star seen takes one more text
    // character and matching starts again after it. An earlier star never needs to take more,
    // so the time stays within text length x pattern length, whatever the pattern holds.
    const char* afterStar = nullptr; // the pattern just after the last star
    const char* starText = nullptr;  // where the text stood when the star took its last one
    while (*text != '\0') {
        if (*pattern == '*') {
            afterStar = ++pattern;
            starText = text;
        } else if (*pattern != '\0' && (*pattern == '?' || same(*pattern, *text))) {
            ++pattern;
            ++text;
        } else if (afterStar != nullptr) {
            pattern = afterStar;
            text = ++starText;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

} // namespace ZelkorBased
