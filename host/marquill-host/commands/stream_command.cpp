// stream: the titles of a subtitle or cue file as raw video on standard output.

#include <unistd.h>

#include <cstdio>

#include "base/errors.h"
#include "commands/commands.h"
#include "commands/interruption.h"
#include "commands/progress.h"
#include "commands/title_setup.h"
#include "commands/video_probe.h"
#include "output/frame_timing.h"
#include "output/raw_writer.h"
#include "titles/canvas.h"
#include "titles/cue_sweep.h"
#include "titles/module_painter.h"

namespace marquill_host {
namespace {

uint32_t StreamDuration(const StreamOptions& options, const CueStore& cues)
{
    if (options.durationMilliseconds)
        return *options.durationMilliseconds;
    if (cues.empty())
        std::fprintf(stderr,
                     "marquill-host: %s holds no cue to show; give --duration S for a "
                     "stream of that length\n",
                     options.titles.inputFile.c_str());
    return LastEnd(cues);
}

// Each cue's frames: from the first frame at or after its start to the first at or after its
// end, worked out whenever the sweep asks rather than kept.
std::function<Span(size_t)> FrameSpans(const CueStore& cues, FrameRate rate)
{
    return [&cues, rate](size_t cue) {
        return Span{FirstFrameAtOrAfter(cues.start(cue), rate),
                    FirstFrameAtOrAfter(cues.end(cue), rate)};
    };
}

} // namespace

int RunStream(const StreamOptions& asked)
{
    StreamOptions options = asked;
    FillFromVideo(options.titles, options.rate, options.durationMilliseconds);
    if (!options.rate)
        throw UsageError("stream: " + options.titles.like +
                         " gives no frame rate; give --fps RATE");
    if (isatty(STDOUT_FILENO))
        throw UsageError("stream: standard output is a terminal; pipe it into ffmpeg or a file");
    const std::unique_ptr<TitleSetup> setup = SetUpTitles(options.titles);
    const FrameRate rate = *options.rate;
    const uint64_t frames = StreamFrameCount(StreamDuration(options, setup->cues), rate);
    const marquill_host_side::PluginModule module(FindModulePath(options.titles.plugin));
    return CatchModuleExceptions([&] {
        ModulePainter painter(module);
        const std::unique_ptr<TitleScreen> screen = MakeScreen(*setup, painter);
        CueSweep sweep(setup->cues.size(), FrameSpans(setup->cues, rate));
        Canvas canvas(options.titles.width, options.titles.height);
        RawWriter output(STDOUT_FILENO);
        ProgressLine progress(frames, ProgressLine::WantedFor(options.quiet));
        const InterruptWatch interrupt;
        std::vector<size_t> added, removed;
        // A reader that closes the pipe has all the frames it wanted: the stream ends there.
        // Ctrl-C ends it after the frame being written, all of whose bytes go out.
        for (uint64_t n = 0; n < frames; ++n) {
            if (interrupt.Interrupted())
                return output.Flush() ? kExitInterrupted : 0;
            if (sweep.MoveTo(n, added, removed)) {
                screen->Update(added, removed);
                canvas.Clear();
                const ScreenArea& area = screen->area();
                if (!area.empty())
                    canvas.Draw(screen->Compose().View(), {area.left, area.top});
            }
            if (!output.Write(canvas.bytes()))
                return 0;
            progress.Update(n + 1);
        }
        (void)output.Flush();
        return interrupt.Interrupted() ? kExitInterrupted : 0;
    });
}

} // namespace marquill_host
