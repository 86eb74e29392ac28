/*
 * Turns raw subtitle bytes into UTF-8 text with no NUL, plus a warning when something had to be
 * replaced or guessed. DecodeSubtitleText picks one of four paths: a named or marked character set
 * goes through iconv, valid UTF-8 is copied, and invalid UTF-8 is either read as CP1252 or
 * repaired byte by byte. The paths meet again to drop a leading byte order mark and then replace
 * NULs. SequenceAt is the one judge of valid UTF-8, shared by the checks, the counting and the
 * repair, so they agree on which byte is bad.
 */
#include "subtitles/text_decoding.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include "base/errors.h"

namespace marquill_host {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The length of the valid UTF-8 sequence at `text[at]`, or 0 when there is none.
size_t SequenceAt(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    // The second byte's range narrows for four leads: E0 needs A0 or more and F0 needs 90 or more
    // (less would be overlong), ED stops at 9F (A0 starts the surrogates), F4 at 8F (90 would pass
    // U+10FFFF).
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test must come first, as it keeps byte(at + 1) inside the text. A sequence cut
    // short by the end counts as invalid: E2 82 at the end gives 0 for both bytes.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

// Closes the iconv handle and frees the heap cell holding it, so the handle is released even if
// appending to the output throws.
struct CloseConverter {
    void operator()(iconv_t* converter) const
    {
        iconv_close(*converter);
        delete converter;
    }
};

// `bytes` in `charset` as UTF-8; a byte sequence with no character becomes U+FFFD, and
// `firstBad` the offset of the first.
std::string Convert(std::string_view bytes, const std::string& charset,
                    std::optional<size_t>& firstBad)
{
    iconv_t opened = iconv_open("UTF-8", charset.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        // Saved at once, since building the message string may change errno.
        const int code = errno;
        ThrowSystemError("reading the subtitle file as " + charset, code, "no such character set");
    }
    const std::unique_ptr<iconv_t, CloseConverter> converter(new iconv_t(opened));
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    size_t left = bytes.size();
    while (left > 0) {
        // Each pass starts with an empty buffer, while `in` and `left` keep iconv's progress; a
        // full buffer (E2BIG) therefore just means another pass.
        char* target = buffer;
        size_t room = sizeof buffer;
        const size_t done = iconv(*converter, &in, &left, &target, &room);
        out.append(buffer, static_cast<size_t>(target - buffer));
        if (done != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // A byte with no character, or a sequence cut short at the end: U+FFFD, and on.
        if (!firstBad)
            firstBad = static_cast<size_t>(in - bytes.data());
        out += kReplacement;
        // iconv leaves `in` at the start of the sequence it refused, so one byte is skipped by
        // hand; without this the loop would meet the same byte forever.
        ++in;
        --left;
    }
    return out;
}

// `text` with each byte that starts no valid UTF-8 sequence replaced by U+FFFD.
std::string Repaired(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceAt(text, at);
        if (length == 0) {
            out += kReplacement;
            ++at;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

// NUL made U+FFFD.
std::string WithoutNul(std::string text)
{
    if (text.find('\0') == std::string::npos)
        return text;
    std::string out;
    // A NUL grows from one byte to three, so 16 spare bytes hold eight of them before the string
    // must grow.
    out.reserve(text.size() + 16);
    for (const char c : text) {
        if (c == '\0')
            out += kReplacement;
        else
            out += c;
    }
    return out;
}

} // namespace

std::optional<size_t> FirstInvalidUtf8(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceAt(text, at);
        if (length == 0)
            return at;
        at += length;
    }
    return std::nullopt;
}

bool IsPlainUtf8(std::string_view bytes, const std::function<void(size_t)>& release)
{
    constexpr size_t kStep = size_t{4} << 20;
    size_t released = 0;
    for (size_t at = 0; at < bytes.size();) {
        const char c = bytes[at];
        if (c == '\0')
            return false;
        const size_t length = static_cast<unsigned char>(c) < 0x80 ? 1 : SequenceAt(bytes, at);
        if (length == 0)
            return false;
        at += length;
        // Called only after a step of at least 4 MiB, and at a sequence boundary, so no byte
        // before `at` is read again here.
        if (at >= released + kStep && release) {
            release(at);
            released = at;
        }
    }
    return true;
}

size_t LineOfOffset(std::string_view text, size_t offset)
{
    size_t line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}

DecodedText DecodeSubtitleText(std::string_view bytes, const std::string& charset)
{
    DecodedText decoded;
    std::string chosen = charset;
    // The mark is consulted only when no character set was named; a named one gets the bytes
    // whole.
    if (chosen.empty() && (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))) {
        chosen = bytes.starts_with("\xFF\xFE") ? "UTF-16LE" : "UTF-16BE";
        bytes.remove_prefix(2);
    }
    if (!chosen.empty()) {
        std::optional<size_t> firstBad;
        decoded.text = Convert(bytes, chosen, firstBad);
        if (firstBad)
            decoded.warning = "line " + std::to_string(LineOfOffset(bytes, *firstBad)) +
                              " holds bytes that " + chosen +
                              " has no character for; they are drawn as U+FFFD";
    } else if (const std::optional<size_t> bad = FirstInvalidUtf8(bytes)) {
        // Count what the non-ASCII bytes make: sequences of UTF-8, or bytes that start none.
        size_t sequences = 0, strays = 0;
        for (size_t at = 0; at < bytes.size();) {
            const size_t length = SequenceAt(bytes, at);
            sequences += length > 1;
            strays += length == 0;
            at += std::max<size_t>(length, 1);
        }
        const std::string where =
            "not valid UTF-8 (first on line " + std::to_string(LineOfOffset(bytes, *bad)) + ")";
        // A lone E9 before a space is one stray and no sequence, so CP1252 is chosen. With one
        // valid C3 A9 besides, it is a tie, and the text stays UTF-8.
        if (strays > sequences) {
            std::optional<size_t> unused;
            decoded.text = Convert(bytes, "CP1252", unused);
            decoded.warning = where + "; read as CP1252, give --charset NAME for another";
        } else {
            decoded.text = Repaired(bytes);
            decoded.warning = where + "; its bad bytes are drawn as U+FFFD, give --charset NAME "
                                      "if it is in another character set";
        }
    } else {
        decoded.text = std::string(bytes);
    }
    // Done after conversion, so that a mark iconv passed through as U+FEFF is dropped too.
    if (std::string_view(decoded.text).starts_with(kUtf8Mark))
        decoded.text.erase(0, kUtf8Mark.size());
    // NULs can be replaced only now: in UTF-16 input, zero bytes are halves of ordinary
    // characters.
    decoded.text = WithoutNul(std::move(decoded.text));
    return decoded;
}

} // namespace marquill_host
