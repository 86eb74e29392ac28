// stream: the cues of a file as raw video on standard output.

#include <unistd.h>

#include <optional>

#include "canvas.h"
#include "commands.h"
#include "cue_file.h"
#include "errors.h"
#include "frame_timing.h"
#include "raw_writer.h"
#include "text_source.h"

namespace marquill_host {

namespace {

uint32_t StreamDuration(const StreamOptions& options, const std::vector<Cue>& cues)
{
    if (options.durationMilliseconds)
        return *options.durationMilliseconds;
    if (cues.empty())
        throw UsageError("stream: " + options.cueFile + " holds no cues; give --duration S");
    return LastCueEnd(cues);
}

// Draws each frame of the stream onto the canvas, setting new markup only when the cue changes.
class CueRenderer {
public:
    CueRenderer(const PluginModule& module, const std::vector<Cue>& cues, Canvas& canvas)
        : source_(module), cues_(cues), canvas_(canvas)
    {
    }

    void DrawFrameAt(uint64_t time)
    {
        const std::optional<size_t> active = FindActiveCue(cues_, time);
        if (!active) {
            canvas_.Clear();
            shown_.reset();
            return;
        }
        const bool changed = active != shown_;
        if (changed) {
            const Cue& cue = cues_[*active];
            source_.SetMarkup(cue.markup, "drawing the cue on line " + std::to_string(cue.line));
            shown_ = active;
        }
        // Every frame is read from the source, as a host does; the canvas is drawn again only
        // when the picture changed. Times stay within 32 bits: no duration or cue end passes
        // UINT32_MAX.
        const FrameView picture = source_.ReadAt(static_cast<uint32_t>(time));
        if (changed)
            canvas_.Place(picture);
    }

private:
    TextSource source_;
    const std::vector<Cue>& cues_;
    Canvas& canvas_;
    std::optional<size_t> shown_;
};

} // namespace

int RunStream(const StreamOptions& options)
{
    if (isatty(STDOUT_FILENO))
        throw UsageError("stream: standard output is a terminal; pipe it into ffmpeg or a file");
    const std::vector<Cue> cues = ReadCueFile(options.cueFile);
    const uint64_t frames =
        StreamFrameCount(StreamDuration(options, cues), options.framesPerSecond);
    const PluginModule module(FindModulePath(options.plugin));
    return CatchModuleExceptions([&] {
        Canvas canvas(options.width, options.height);
        CueRenderer renderer(module, cues, canvas);
        RawWriter output(STDOUT_FILENO);
        for (uint64_t n = 0; n < frames; ++n) {
            renderer.DrawFrameAt(StreamFrameTime(n, options.framesPerSecond));
            output.Write(canvas.bytes());
        }
        output.Flush();
        return 0;
    });
}

} // namespace marquill_host
