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
#include "commands/burn_arguments.h"
#include "commands/child_process.h"
#include "commands/commands.h"
#include "commands/interruption.h"
#include "commands/video_probe.h"
#include "output/temporary_folder.h"

namespace marquill_host {
namespace {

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
// video ffprobe cannot read is an error without --size and a warning with it. Gives the video's
// frame rate, which makes the strips frame-exact, when ffprobe reports one.
std::optional<FrameRate> TakeFromVideo(BurnOptions& options)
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
        return std::nullopt;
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
    return facts.rate;
}

} // namespace

int RunBurn(const BurnOptions& asked)
{
    BurnOptions options = asked;
    const bool existed = RefuseToOverwrite(options);
    // Every signal noted, from here to the end: the temporary folder is always removed, and
    // ffmpeg, which the terminal's Ctrl-C reaches too, is waited for.
    const InterruptWatch interrupt(InterruptWatch::Repeat::kNoted);
    const std::optional<FrameRate> rate = TakeFromVideo(options);
    const TemporaryFolder folder("marquill-burn-");
    StripsOptions stripsAsked;
    stripsAsked.titles = options.titles;
    stripsAsked.folder = folder.path();
    stripsAsked.durationMilliseconds = options.durationMilliseconds;
    stripsAsked.rate = rate;
    stripsAsked.quiet = options.quiet;
    stripsAsked.summary = false;
    const StripsMade strips = MakeStrips(stripsAsked);
    if (strips.status != 0 || interrupt.Interrupted())
        return kExitInterrupted;
    std::vector<OverlayBand> bands;
    for (const StripBand& band : strips.bands)
        bands.push_back({band.list, band.left, band.top});
    const ChildEnd ffmpeg = RunChild(BurnArguments(options, bands), interrupt);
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
