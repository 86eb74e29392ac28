#include "subtitles/subtitle_format.h"

#include <algorithm>
#include <cctype>

namespace marquill_host {
namespace {

// A container or compressed format by the bytes at `offset`.
struct Magic {
    size_t offset;
    std::string_view bytes;
    const char* what;
};

using namespace std::string_view_literals;

constexpr Magic kMagics[] = {
    {4, "ftypqt"sv, "a video file (QuickTime MOV)"},
    {4, "ftyp"sv, "a video file (MP4)"},
    {4, "moov"sv, "a video file (QuickTime MOV)"},
    {4, "mdat"sv, "a video file (QuickTime MOV)"},
    {0, "\x1A\x45\xDF\xA3"sv, "a video file (Matroska/WebM)"},
    {0, "\x89PNG\r\n\x1A\n"sv, "a PNG image"},
    {0, "\xFF\xD8\xFF"sv, "a JPEG image"},
    {0, "GIF87a"sv, "a GIF image"},
    {0, "GIF89a"sv, "a GIF image"},
    {0, "OggS"sv, "an Ogg file (audio or video)"},
    {0, "PK\x03\x04"sv, "a zip archive"},
    {0, "PK\x05\x06"sv, "a zip archive"},
    {0, "\x1F\x8B"sv, "a gzip file"},
    {0, "BZh"sv, "a bzip2 file"},
    {0,
     "\xFD"
     "7zXZ\x00"sv,
     "an xz file"},
    {0, "7z\xBC\xAF\x27\x1C"sv, "a 7z archive"},
    {0, "Rar!\x1A\x07"sv, "a RAR archive"},
    {0, "%PDF-"sv, "a PDF document"},
    {0, "\x00\x00\x01\xBA"sv, "a video file (MPEG program stream)"},
    {0, "\x00\x00\x01\xB3"sv, "a video file (MPEG video)"},
    {0, "ID3"sv, "an audio file (MP3)"},
    {0, "fLaC"sv, "an audio file (FLAC)"},
    {0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, "a video file (ASF/WMV)"},
    {0, "FLV\x01"sv, "a video file (FLV)"},
    {0,
     "\x7F"
     "ELF"sv,
     "a program (ELF)"},
};

// RIFF files say what they hold at offset 8.
const char* RiffKind(std::string_view head)
{
    if (head.substr(0, 4) != "RIFF" || head.size() < 12)
        return nullptr;
    const std::string_view kind = head.substr(8, 4);
    if (kind == "AVI ")
        return "a video file (AVI)";
    if (kind == "WAVE")
        return "an audio file (WAV)";
    if (kind == "WEBP")
        return "a WebP image";
    return "a RIFF file";
}

// MPEG-TS: the sync byte 0x47 at the start of each 188-byte packet (192 for M2TS, whose
// packets carry a 4-byte time code first), in as many of the first 4 packets as the head
// holds, 3 at least: a text file may start with a 'G'.
bool IsTransportStream(std::string_view head)
{
    for (const size_t packet : {size_t{188}, size_t{192}}) {
        const size_t first = packet == 188 ? 0 : 4;
        const size_t packets =
            std::min<size_t>(4, (head.size() - std::min(head.size(), first) + packet - 1) / packet);
        if (packets < 3)
            continue;
        bool all = true;
        for (size_t i = 0; i < packets && all; ++i)
            all = head[first + i * packet] == '\x47';
        if (all)
            return true;
    }
    return false;
}

// The head as single bytes of text: UTF-16's code units below 0x100 as their low byte (others
// as 0xFF, which starts no format's line), the byte order mark dropped.
std::string TextOf(std::string_view head)
{
    const bool little = head.substr(0, 2) == "\xFF\xFE";
    const bool big = head.substr(0, 2) == "\xFE\xFF";
    if (!little && !big) {
        if (head.substr(0, 3) == "\xEF\xBB\xBF")
            head.remove_prefix(3);
        return std::string(head);
    }
    std::string text;
    for (size_t at = 2; at + 1 < head.size(); at += 2) {
        const auto low = static_cast<unsigned char>(head[at + (little ? 0 : 1)]);
        const auto high = static_cast<unsigned char>(head[at + (little ? 1 : 0)]);
        text += high == 0 ? static_cast<char>(low) : '\xFF';
    }
    return text;
}

// The first line that is not blank, without its line end.
std::string_view FirstLine(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    text.remove_prefix(start);
    return text.substr(0, text.find_first_of("\r\n"));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

SniffedFormat SniffSubtitleFormat(std::string_view head)
{
    head = head.substr(0, kSniffBytes);
    for (const Magic& magic : kMagics) {
        if (head.size() >= magic.offset + magic.bytes.size() &&
            head.substr(magic.offset, magic.bytes.size()) == magic.bytes)
            return {SubtitleFormat::kNotText, magic.what};
    }
    if (const char* riff = RiffKind(head))
        return {SubtitleFormat::kNotText, riff};
    if (IsTransportStream(head))
        return {SubtitleFormat::kNotText, "a video file (MPEG-TS)"};
    const std::string text = TextOf(head);
    const std::string_view first = FirstLine(text);
    if (StartsWithNoCase(first, "[Script Info]"))
        return {SubtitleFormat::kAss, {}};
    // WebVTT's own rule: "WEBVTT" alone or followed by a blank; the reader checks the rest.
    if (first.substr(0, 6) == "WEBVTT")
        return {SubtitleFormat::kWebVtt, {}};
    return {};
}

} // namespace marquill_host
