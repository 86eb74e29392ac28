// burn: the titles of a subtitle file laid over a video by ffmpeg in one command. The video's
// size and length come from ffprobe, the titles become strips in a temporary folder (as strips
// makes them), and ffmpeg overlays each band of strips on the video's frames and copies its
// other streams.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.h"
#include "commands/child_process.h"
#include "commands/commands.h"
#include "commands/interruption.h"
#include "commands/video_probe.h"
#include "output/temporary_folder.h"

namespace marquill_host {
namespace {

// The encoding when nothing follows OUTPUT: H.264 at a quality few can tell from the source,
// or VP9 for WebM, which takes no H.264.
const std::vector<std::string> kDefaultEncoding = {"-c:v", "libx264", "-crf", "18"};
const std::vector<std::string> kDefaultWebmEncoding = {"-c:v", "libvpx-vp9", "-crf",
                                                       "30",   "-b:v",       "0"};

bool EndsWith(const std::string& name, std::initializer_list<const char*> extensions)
{
    for (const char* extension : extensions) {
        const std::string_view tail(extension);
        if (name.size() >= tail.size() &&
            std::equal(
                tail.begin(), tail.end(), name.end() - static_cast<long>(tail.size()),
                [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            return true;
    }
    return false;
}

// Refuses to replace OUTPUT, or to write over INPUT, before any work is done. Returns whether
// OUTPUT exists.
bool RefuseToOverwrite(const BurnOptions& options)
{
    struct stat input = {};
    struct stat output = {};
    const bool exists = ::stat(options.output.c_str(), &output) == 0;
    if (exists && ::stat(options.video.c_str(), &input) == 0 && input.st_dev == output.st_dev &&
        input.st_ino == output.st_ino)
        throw HostError("writing " + options.output, "it is the input video");
    if (exists && !options.overwrite)
        throw HostError("writing " + options.output,
                        "the file exists; give --overwrite (-y) to replace it");
    return exists;
}

// What a failed ffmpeg wrote of OUTPUT (a header without its video, say), removed when burn may
// replace it: it did not exist before, or --overwrite was given.
void RemoveCutOutput(const BurnOptions& options, bool existed)
{
    struct stat output = {};
    if ((!existed || options.overwrite) && ::stat(options.output.c_str(), &output) == 0 &&
        S_ISREG(output.st_mode))
        ::unlink(options.output.c_str());
}

// Lays the titles out for the video's size unless --size says otherwise, which is warned of when
// the two differ, and shows them for the video's duration unless --duration says otherwise. A
// video ffprobe cannot read is an error without --size and a warning with it.
void TakeFromVideo(BurnOptions& options)
{
    TitleOptions& titles = options.titles;
    VideoFacts facts;
    try {
        facts = ProbeVideo(options.video);
    } catch (const HostError& error) {
        if (titles.width == 0)
            throw;
        std::fprintf(stderr,
                     "marquill-host: %s: %s; the titles are laid out for %ux%u (--size), which "
                     "may not be the video's size\n",
                     error.what(), error.detail().c_str(), titles.width, titles.height);
        return;
    }
    if (titles.width == 0) {
        titles.width = *facts.width;
        titles.height = *facts.height;
    } else if (titles.width != *facts.width || titles.height != *facts.height) {
        std::fprintf(stderr,
                     "marquill-host: the titles are laid out for %ux%u (--size), but %s is "
                     "%ux%u; they are laid over it at that size\n",
                     titles.width, titles.height, options.video.c_str(), *facts.width,
                     *facts.height);
    }
    if (!options.durationMilliseconds)
        options.durationMilliseconds = facts.durationMilliseconds;
}

// The filter graph that lays band after band over the video: [0:v] and the first band's
// pictures (input 1) make [b1], [b1] and the second band's make [b2], ..., the last [titled].
// Each band is placed where strips put it; a band's list ends on a blank picture, and the video
// goes on after it (eof_action=pass).
std::string FilterGraph(const std::vector<StripBand>& bands)
{
    if (bands.empty())
        return "[0:v]null[titled]";
    std::string graph;
    std::string under = "0:v";
    for (size_t i = 0; i < bands.size(); ++i) {
        const std::string made = i + 1 == bands.size() ? "titled" : "b" + std::to_string(i + 1);
        if (i > 0)
            graph += ";";
        graph += "[" + under + "][" + std::to_string(i + 1) +
                 ":v]overlay=" + std::to_string(bands[i].left) + ":" +
                 std::to_string(bands[i].top) + ":eof_action=pass[" + made + "]";
        under = made;
    }
    return graph;
}

// The streams of the video besides its picture, copied: the sound, the subtitles (turned into
// the one text format MP4 and WebM take) and, in Matroska, the attachments (fonts).
std::vector<std::string> OtherStreams(const std::string& output)
{
    std::vector<std::string> streams = {"-map", "0:a?", "-map", "0:s?", "-c:a", "copy"};
    if (EndsWith(output, {".mp4", ".m4v", ".mov"})) {
        streams.insert(streams.end(), {"-c:s", "mov_text"});
    } else if (EndsWith(output, {".webm"})) {
        streams.insert(streams.end(), {"-c:s", "webvtt"});
    } else {
        streams.insert(streams.end(), {"-c:s", "copy"});
        if (EndsWith(output, {".mkv", ".mka"}))
            streams.insert(streams.end(), {"-map", "0:t?", "-c:t", "copy"});
    }
    return streams;
}

} // namespace

std::vector<std::string> BurnArguments(const BurnOptions& options,
                                       const std::vector<StripBand>& bands)
{
    std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-hide_banner"};
    if (options.quiet)
        arguments.insert(arguments.end(), {"-loglevel", "error", "-nostats"});
    arguments.push_back(options.overwrite ? "-y" : "-n");
    arguments.insert(arguments.end(), {"-i", MediaUrlOf(options.video)});
    for (const StripBand& band : bands)
        arguments.insert(arguments.end(), {"-safe", "0", "-f", "concat", "-i", band.list});
    // One filter thread: the concat reader's pictures and the video meet frame by frame in order.
    arguments.insert(arguments.end(), {"-filter_complex_threads", "1", "-filter_complex",
                                       FilterGraph(bands), "-map", "[titled]"});
    for (std::string& option : OtherStreams(options.output))
        arguments.push_back(std::move(option));
    const std::vector<std::string>& encoding = !options.encoder.empty() ? options.encoder
                                               : EndsWith(options.output, {".webm"})
                                                   ? kDefaultWebmEncoding
                                                   : kDefaultEncoding;
    arguments.insert(arguments.end(), encoding.begin(), encoding.end());
    arguments.push_back(MediaUrlOf(options.output));
    return arguments;
}

int RunBurn(const BurnOptions& asked)
{
    BurnOptions options = asked;
    const bool existed = RefuseToOverwrite(options);
    // Every signal noted, from here to the end: the temporary folder is always removed, and
    // ffmpeg, which the terminal's Ctrl-C reaches too, is waited for.
    const InterruptWatch interrupt(InterruptWatch::Repeat::kNoted);
    TakeFromVideo(options);
    const TemporaryFolder folder("marquill-burn-");
    const StripsMade strips =
        MakeStrips(StripsOptions{options.titles, folder.path(), options.durationMilliseconds});
    if (strips.status != 0 || interrupt.Interrupted())
        return kExitInterrupted;
    const ChildEnd ffmpeg = RunChild(BurnArguments(options, strips.bands), interrupt);
    const std::string operation = "burning the titles into " + options.output;
    if (ffmpeg.startError == ENOENT)
        throw HostError(operation, "ffmpeg is not installed (apt-get install ffmpeg)");
    if (ffmpeg.startError != 0)
        ThrowSystemError(operation, ffmpeg.startError, "ffmpeg did not start");
    if (interrupt.Interrupted()) {
        std::fprintf(stderr, "marquill-host: interrupted: %s holds what ffmpeg wrote until then\n",
                     options.output.c_str());
        return kExitInterrupted;
    }
    if (ffmpeg.status != 0) {
        RemoveCutOutput(options, existed);
        throw HostError(operation, "ffmpeg failed (exit " + std::to_string(ffmpeg.status) + ")");
    }
    return 0;
}

} // namespace marquill_host
