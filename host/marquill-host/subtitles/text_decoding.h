// The bytes of a subtitle or cue file turned into the UTF-8 the readers take: a named character
// set converted through iconv, UTF-16 known by its byte order mark, a UTF-8 byte order mark
// dropped, NUL made U+FFFD (as WebVTT's parser does, and so that no line or message is cut
// short). A file that is not valid UTF-8 and names no character set is still drawn, never with
// silent boxes: when most of its non-ASCII bytes form no UTF-8 it is read as CP1252 (the
// Windows character set that such SubRip files mostly are in), otherwise its few bad bytes are
// drawn as U+FFFD; either way a warning names the first bad line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace marquill_host {

struct DecodedText {
    std::string text;    // UTF-8
    std::string warning; // empty, or what was done and on which line, for the user
};

// Decodes `bytes`. `charset` is an iconv name ("CP1252", "ISO-8859-15", "UTF-16LE", ...), or
// empty for UTF-8. Throws HostError when iconv does not know `charset`; a byte the character
// set has no character for becomes U+FFFD, with a warning.
DecodedText DecodeSubtitleText(std::string_view bytes, const std::string& charset);

// The number of the line (from 1) that byte `offset` of `text` is on, counting LF, CR LF and
// lone CR as line ends.
size_t LineOfOffset(std::string_view text, size_t offset);

// The offset of the first byte of `text` that is not part of valid UTF-8 (overlong forms,
// surrogates and values above U+10FFFF are not), or none.
std::optional<size_t> FirstInvalidUtf8(std::string_view text);

// True when DecodeSubtitleText, given no character set, would give `bytes` back as they are (but
// for a UTF-8 byte order mark): valid UTF-8 without NUL. `release` is told, every few megabytes,
// the offset before which the bytes are no longer looked at.
bool IsPlainUtf8(std::string_view bytes, const std::function<void(size_t)>& release);

} // namespace marquill_host
