// String helpers of the utility library: splitting, trimming, searching, cutting, replacing,
// case conversion, number <-> text, printf-style formatting and wildcard matching.
//
// Strings are byte strings; no encoding is assumed. Two reading rules recur below:
//   "to the first NUL" - the argument is read only up to its first NUL byte;
//   "whole string"     - the stored length counts, embedded NULs are ordinary bytes.
// Positions are zero-based; a failed search is -1. Nothing here keeps state between calls.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace ZelkorBased {

// ---- Splitting and trimming ------------------------------------------------------------------

// Splits `text` at every character of `delimiters` (a set of single characters, not one
// separator). Empty pieces are dropped, so runs of delimiters count as one and delimiters at
// either end add nothing; an empty set gives the whole text as one piece. Both arguments are
// read to the first NUL. StrSplit("a  b,c", " ,") == {"a", "b", "c"}.
std::vector<std::string> StrSplit(const std::string& text, const std::string& delimiters);
// StrSplit over wide characters; reading stops at the first wide NUL.
std::vector<std::wstring> WStrSplit(const std::wstring& text, const std::wstring& delimiters);

// The text without its leading characters that occur in `set`. Both read to the first NUL.
std::string TrimLeft(const std::string& text, const std::string& set);
// The text without its trailing characters that occur in `set`. The text is taken whole, the
// set to its first NUL; an empty set returns the text unchanged.
std::string TrimRight(const std::string& text, const std::string& set);
// TrimLeft, then TrimRight of that with the same set.
std::string Trim(const std::string& text, const std::string& set);

// ---- Searching -------------------------------------------------------------------------------

// The first position at or after `start` where `pattern` lies wholly inside `text`; -1 when
// there is none, when `start` is not below the length or when the pattern is empty.
int StrPos(const std::string& text, unsigned int start, const std::string& pattern);
// The last position at or before `start` (a start past the end means the last byte) where
// `pattern` lies wholly inside `text`; -1 when there is none or either argument is empty.
int StrRPos(const std::string& text, unsigned int start, const std::string& pattern);

// ---- Cutting and replacing -------------------------------------------------------------------

// The first `count` bytes of `text`, ended early by a NUL among them; the whole text when
// `count` is not below its length. Throws CBaseException 10021007 when the temporary copy
// cannot be allocated.
std::string LeftStr(const std::string& text, unsigned int count);
// The last `count` bytes of `text`, ended early by a NUL among them; the whole text when
// `count` is not below its length. Throws as LeftStr.
std::string RightStr(const std::string& text, unsigned int count);
// LeftStr(count) of the text from `start`, read to its first NUL; empty when `start` is not
// below the length. A count of 0xFFFFFFFF takes everything from `start`. Throws as LeftStr.
std::string SubStr(const std::string& text, unsigned int start, unsigned int count);

// `source` with each occurrence of `search` (found left to right without overlap, in the
// source alone) replaced by `replacement`. The pieces between occurrences are taken with
// SubStr, so a NUL inside a piece ends that piece. An empty search returns the source.
// Throws as LeftStr.
std::string StrReplace(const std::string& source, const std::string& search,
                       const std::string& replacement);
// As StrReplace, over whole strings (NULs are ordinary bytes); the search resumes after each
// inserted replacement, which is never searched. An empty search returns the source unchanged.
std::string StrReplaceAll(const std::string& source, const std::string& search,
                          const std::string& replacement);

// ---- Case --------------------------------------------------------------------------------------

// A copy with 'A'..'Z' turned into 'a'..'z' up to the first NUL; every other byte, including
// 0x80..0xFF and everything after a NUL, is copied unchanged.
std::string LowerCase(const std::string& text);
// A copy with 'a'..'z' turned into 'A'..'Z'; otherwise as LowerCase.
std::string UpperCase(const std::string& text);

// strcasecmp of the two texts.
int strCaseInsensitiveCompare(const char* a, const char* b);
// strncasecmp of the two texts over at most `count` characters.
int strNCaseInsensitiveCompare(const char* a, const char* b, unsigned int count);

// ---- Numbers and text --------------------------------------------------------------------------

// The decimal text of `value`: '-' for negatives, no '+', no fill.
std::string IntToStr(int value);
// `value` written at a minimum field `width` (0 or less adds nothing; longer numbers are not
// cut) with `fill` on the left of everything, also before a minus sign: (-42, 5, '0') gives
// "00-42". In hexadecimal the digits are lower case, without "0x", and a negative value is its
// 32-bit two's complement: -1 gives "ffffffff".
std::string IntToFixStr(int value, int width, char fill, bool hexadecimal);

// The number sscanf's "%d" reads at the start of `text` (white space skipped, optional sign);
// 0 when there is none. Reads to the first NUL.
int StrToInt(const std::string& text);
// Decimal digits accumulated in wrapping 32-bit arithmetic. Any byte other than '0'..'9'
// before the terminating NUL makes the result 0, so "12a", "-5", " 1" and "" all give 0.
int ascii_to_integer(const char* text);

// The value of a lower-case hexadecimal digit: '0'..'9' -> 0..9, 'a'..'f' -> 10..15; any
// other character, 'A'..'F' included, gives 255.
unsigned char chr2hex(char character);

// ---- Formatting --------------------------------------------------------------------------------

// printf-style formatting into a 256-byte buffer: output longer than 255 bytes is cut there,
// and the result ends at the first NUL the formatting produced. (The format is a std::string,
// so the compiler cannot check the arguments against it.)
std::string Format(std::string format, ...);
// Format with the arguments already gathered in `args`, which this call consumes (va_copy it
// first to use it again).
std::string vformat(std::string format, va_list args);

// ---- Name/value pairs and wildcards ------------------------------------------------------------

// Splits `text` at the first occurrence of `separator`: the part before goes to `name`, the
// part after (possibly empty) to `value`. False, with both left untouched, when the separator
// is absent or stands at position 0 (an empty separator always does). Nothing is trimmed.
bool GetNameValue(std::string text, std::string separator, std::string& name, std::string& value);

// Whether the whole of `text` matches the whole of `pattern`: '*' stands for any run of
// characters (also none), '?' for exactly one, and other characters match without regard to
// ASCII case. StrMatch("File.TXT", "*.txt") is true.
bool StrMatch(const char* text, const char* pattern);

} // namespace ZelkorBased
