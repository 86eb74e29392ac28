// Files told by their first bytes: ASS and WebVTT by their first line, every container and
// compressed format a user may give by mistake by its mark, and the bound on what is read.

#include "subtitles/subtitle_format.h"
#include "subtitles/text_lines.h"

#include "scratch_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace marquill_host;
using namespace std::string_literals;

// A transport stream's head: a sync byte every `packet` bytes, `packets` of them.
std::string TransportStream(size_t packet, size_t packets, size_t first = 0)
{
    // The filler byte differs from the sync byte 0x47, so sync bytes stand just where the loop
    // below puts them and a case with too few of them cannot match by chance.
    std::string head(packet * packets + first, '\xAA');
    // `first` shifts the whole pattern, for streams that put bytes ahead of each packet's sync
    // byte. With packet 192, 4 packets and first 4, the sync bytes lie at 4, 196, 388 and 580 of
    // 772 bytes.
    for (size_t i = 0; i < packets; ++i)
        head[first + i * packet] = '\x47';
    return head;
}

TEST(SniffSubtitleFormat, NamesEveryFileThatIsNoText)
{
    // Some marks are split into two literals because a hex escape takes in every hex digit after
    // it: "\x20" followed directly by the f of "ftyp" would be read as one longer escape.
    const struct {
        const char* name;
        // Heads with zero bytes in them carry the `s` suffix. Without it the string would be built
        // from a C string and end at its first zero, which for the MP4 head is before its first
        // byte.
        std::string head;
        const char* what;
    } cases[] = {
        {"MP4",
         "\0\0\0\x20"
         "ftypisom\0\0\x02\0"s,
         "a video file (MP4)"},
        {"MOV",
         "\0\0\0\x14"
         "ftypqt  "s,
         "a video file (QuickTime MOV)"},
        {"old MOV", "\0\0\x01\0moov"s, "a video file (QuickTime MOV)"},
        {"Matroska", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81"s, "a video file (Matroska/WebM)"},
        {"PNG", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s, "a PNG image"},
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, "a JPEG image"},
        {"GIF", "GIF89a\x01\0"s, "a GIF image"},
        {"AVI", "RIFF\x10\0\0\0AVI LIST"s, "a video file (AVI)"},
        {"WAV", "RIFF\x10\0\0\0WAVEfmt "s, "an audio file (WAV)"},
        {"Ogg", "OggS\0\x02"s, "an Ogg file (audio or video)"},
        {"zip", "PK\x03\x04\x14\0"s, "a zip archive"},
        {"gzip", "\x1F\x8B\x08\0"s, "a gzip file"},
        {"MPEG-PS", "\0\0\x01\xBA\x44"s, "a video file (MPEG program stream)"},
        {"MPEG-TS", TransportStream(188, 4), "a video file (MPEG-TS)"},
        {"M2TS", TransportStream(192, 4, 4), "a video file (MPEG-TS)"},
        {"TS of 3 packets", TransportStream(188, 3), "a video file (MPEG-TS)"},
        {"PDF", "%PDF-1.7\n"s, "a PDF document"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const SniffedFormat format = SniffSubtitleFormat(test.head);
        EXPECT_EQ(format.format, SubtitleFormat::kNotText);
        // The description is compared whole, so a change to its wording has to be made here too.
        EXPECT_EQ(format.what, test.what);
    }
}

TEST(SniffSubtitleFormat, TellsTextFormatsByTheirFirstLine)
{
    // The later cases are near misses. G is 0x47, the sync byte, so "Good morning" begins like a
    // transport stream, and its 300 x's put a byte that is no sync byte at offset 188. Two packets
    // are one short of the three that the test above accepts. The cut RIFF head stops at 6 bytes,
    // before the type at offset 8 that tells AVI from WAV.
    const struct {
        const char* name;
        std::string head;
        SubtitleFormat format;
    } cases[] = {
        {"ASS", "[Script Info]\nScriptType: v4.00+\n", SubtitleFormat::kAss},
        {"ASS in other case", "[script info]\r\n", SubtitleFormat::kAss},
        {"ASS after a mark and blank lines", "\xEF\xBB\xBF\r\n\n  \n[Script Info]",
         SubtitleFormat::kAss},
        {"ASS in UTF-16LE", "\xFF\xFE[\0S\0c\0r\0i\0p\0t\0 \0I\0n\0f\0o\0]\0"s,
         SubtitleFormat::kAss},
        {"ASS in UTF-16BE", "\xFE\xFF\0[\0S\0c\0r\0i\0p\0t\0 \0I\0n\0f\0o\0]"s,
         SubtitleFormat::kAss},
        {"WebVTT", "WEBVTT\n\n00:00.000 --> 00:01.000\nx\n", SubtitleFormat::kWebVtt},
        {"WebVTT with a header", "\xEF\xBB\xBFWEBVTT - a title\n", SubtitleFormat::kWebVtt},
        {"SubRip", "1\n00:00:00,000 --> 00:00:01,000\nx\n", SubtitleFormat::kUnknownText},
        {"a section that is not Script Info", "[Events]\n", SubtitleFormat::kUnknownText},
        {"Script Info later on", "1\n[Script Info]\n", SubtitleFormat::kUnknownText},
        {"other text", "hello world\n", SubtitleFormat::kUnknownText},
        {"empty", "", SubtitleFormat::kUnknownText},
        {"blank", "\n\n", SubtitleFormat::kUnknownText},
        {"shorter than any mark", "P", SubtitleFormat::kUnknownText},
        {"a G first, as text may have", "Good morning\n" + std::string(300, 'x'),
         SubtitleFormat::kUnknownText},
        {"sync bytes in 2 packets only", TransportStream(188, 2), SubtitleFormat::kUnknownText},
        {"a RIFF too short to say", "RIFF\x10\0"s, SubtitleFormat::kUnknownText},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(SniffSubtitleFormat(test.head).format, test.format);
    }
}

TEST(SniffSubtitleFormat, LooksAtTheFirstKilobytesAlone)
{
    // What lies past the bound is not looked at, whatever it holds.
    const std::string blanks(kSniffBytes - 5, '\n');
    // Five bytes are left inside the bound, so the sniffer sees "[Scri" and cannot take it for the
    // section's name.
    EXPECT_EQ(SniffSubtitleFormat(blanks + "[Script Info]\n").format, SubtitleFormat::kUnknownText);
    // Here the 14 bytes of the line end 6 bytes before the bound, which shows that the blank lines
    // ahead of it are not what made the case above fail.
    EXPECT_EQ(SniffSubtitleFormat(std::string(kSniffBytes - 20, '\n') + "[Script Info]\n").format,
              SubtitleFormat::kAss);

    // The file is read no further than asked for: a file of many blocks gives its head alone.
    const marquill_test::ScratchFolder folder;
    // More than three blocks and no whole number of them, so that a head put together from blocks
    // has to be cut to the length asked for.
    const std::string big(3 * kLineBlockBytes + 17, 'x');
    marquill_test::WriteFile(folder / "big.srt", big);
    InputFile input(folder / "big.srt", "the subtitle file");
    EXPECT_EQ(input.Head(kSniffBytes), big.substr(0, kSniffBytes));
    // A second, shorter head after a longer one gives the length asked for now, not what was read
    // before.
    EXPECT_EQ(input.Head(1), "x");
    marquill_test::WriteFile(folder / "small.srt", "1\n");
    InputFile shortFile(folder / "small.srt", "the subtitle file");
    // A file shorter than the head asked for gives what it has, without an error.
    EXPECT_EQ(shortFile.Head(kSniffBytes), "1\n");
    // After a head, the lines are read from the start.
    LineCursor lines = shortFile.Lines();
    ASSERT_TRUE(lines.Has(0));
    EXPECT_EQ(lines[0], "1");
}

} // namespace
