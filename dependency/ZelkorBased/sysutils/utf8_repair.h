// Strict UTF-8: what counts as a well-formed sequence, and a repair that keeps every
// well-formed sequence and puts U+FFFD in place of each byte that belongs to none.
// Well-formed means the shortest form of a code point up to U+10FFFF that is not a surrogate;
// NUL and the noncharacters are well-formed. The text-encoding converters read more leniently
// and do not use this.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ZelkorBased {

// The replacement character U+FFFD in UTF-8.
inline constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

// The length (1 to 4) of the well-formed sequence that starts at byte `at` of `text`, or 0
// when the bytes there are not one: a stray continuation byte, a lead byte that no sequence
// has (C0, C1, F5-FF), an overlong form, a surrogate, a code point above U+10FFFF, or a
// sequence cut short by the end of the text or by a byte that does not continue it.
// `at` must be below the length.
size_t Utf8SequenceLength(std::string_view text, size_t at);

// A character read from UTF-8 text: its code point and the length of its sequence. A byte that
// belongs to no well-formed sequence reads as U+FFFD with length 0; a reader goes on from the
// next byte, as RepairUtf8 puts one U+FFFD in place of each such byte.
struct Utf8Character {
    char32_t value = 0;
    size_t length = 0;
};

// The character whose sequence starts at byte `at` of `text` (`at` below the length).
Utf8Character DecodeUtf8(std::string_view text, size_t at);

// Whether all of `text` (embedded NULs included) is well-formed UTF-8.
bool IsWellFormedUtf8(std::string_view text);

// `text` itself when it is well-formed; otherwise `repaired`, cleared and filled with a copy in
// which every byte outside a well-formed sequence is one U+FFFD ("\xE2\x82" gives two). The
// result refers to one of the arguments.
const std::string& RepairUtf8(const std::string& text, std::string& repaired);

} // namespace ZelkorBased
