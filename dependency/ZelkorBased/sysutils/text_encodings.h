// UTF-8 and wide text, both ways: one character at a time, whole NUL-terminated texts into the
// caller's buffers (with a counting mode for sizing them), and whole texts into strings.
//
// A wide character is a 32-bit wchar_t holding one value. Values 0 to 0x1FFFFF are encodable, in
// 1 to 4 bytes: 0..0x7F in one, ..0x7FF in two, ..0xFFFF in three, ..0x1FFFFF in four. This is
// the original, lenient form of UTF-8, not a validator: surrogates and values above 0x10FFFF are
// encoded like their neighbours, and the decoders accept over-long forms, taking the length of a
// sequence from its lead byte alone and asking only that each following byte be 10xxxxxx.
// An unencodable wide value (negative, or 0x200000 and above) is written as the six bytes
// "&#x00;" by the whole-text encoders. Nothing here keeps state.
#pragma once

#include <string>

namespace ZelkorBased {

// ---- One character -----------------------------------------------------------------------------

// The length (1 to 4) of the sequence that the first byte of `text` starts; -1 when that byte
// cannot start one (10xxxxxx, or 0xF8 to 0xFF); 0 when `count` is 0, `text` is null or empty.
// The following bytes are not looked at.
int u8len(const char* text, unsigned long count);

// Decodes the sequence at the start of `text` into *out and returns its length 1 to 4. Returns
// -1, storing nothing, when `out` is null, the first byte cannot start a sequence or a following
// byte is not 10xxxxxx (the terminator included); 0 when `text` is null or empty. `count` is not
// used: the text is read up to its terminator at most.
int u8towc(wchar_t* out, const char* text, unsigned long count);

// The number of bytes (1 to 4) that `value` encodes to; -1 when it is unencodable.
int wcu8len(wchar_t value);

// Writes the sequence of `value` followed by a NUL into `out` (room for 5 bytes) and returns its
// length 1 to 4; -1, writing nothing, when `value` is unencodable.
int wctou8(char* out, wchar_t value);

// ---- Whole texts into buffers ------------------------------------------------------------------

// The number of wide characters the UTF-8 `text` converts to, the terminator not counted:
// 1 for each byte below 0x80 and for each sequence (stepped over by its lead byte's length
// without looking inside, and ending at the terminator if that comes first), 6 for each byte
// that cannot start a sequence. "a\xFF" "b" gives 8.
int u8swcslen(const char* text);

// The number of UTF-8 bytes the wide `text` converts to, the terminator not counted: 1 to 4 per
// character, 6 per unencodable value.
int wcsu8slen(const wchar_t* text);

// Converts the UTF-8 `text` into at most `max` wide characters at `out`.
//  - `out` null: returns u8swcslen(text).
//  - `max` 0: returns 0. An empty text: stores a terminator, returns 1.
//  - An invalid sequence: returns -1; the characters decoded before it stay stored.
//  - Otherwise returns the number of characters stored, plus 1 when a terminator was stored:
//    it is stored when the text ended and there was room for it among the `max`. A text cut
//    by `max` is not terminated.
int u8stowcs(wchar_t* out, const char* text, unsigned long max);

// Converts the wide `text` into at most `max` UTF-8 bytes at `out` (which holds max + 1).
//  - `out` null: returns wcsu8slen(text).
//  - Otherwise writes character after character, stopping before the first that does not fit,
//    each encodable one followed by a NUL (which the next one overwrites), each unencodable one
//    as "&#x00;" (no NUL after it). Returns the bytes written, NULs not counted.
unsigned int wcstou8s(char* out, const wchar_t* text, unsigned long max);

// ---- Whole texts into strings ------------------------------------------------------------------

// The wide form of the UTF-8 `text`. A text with an invalid sequence gives exactly the
// characters decoded before it; the result also ends at the first 0 decoded (an over-long NUL).
std::wstring utf8_to_wide(const char* text);

// The UTF-8 form of the wide `text`, each unencodable value as "&#x00;".
std::string wide_to_utf8(const wchar_t* text);

// The local multi-byte encoding is UTF-8: both return a copy of `text`.
std::string utf8_to_local(const char* text);
std::string local_to_utf8(const char* text);

} // namespace ZelkorBased
