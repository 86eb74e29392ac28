// stream: the titles of a subtitle or cue file as raw video on standard output.

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "titles/canvas.h"
#include "commands/commands.h"
#include "commands/errors.h"
#include "output/frame_timing.h"
#include "titles/placement.h"
#include "commands/progress.h"
#include "output/raw_writer.h"
#include "text_source.h"
#include "titles/title_cues.h"

namespace marquill_host {
namespace {

uint32_t StreamDuration(const StreamOptions& options, const std::vector<TitleCue>& cues)
{
    if (options.durationMilliseconds)
        return *options.durationMilliseconds;
    if (cues.empty())
        throw UsageError("stream: " + options.inputFile + " holds no cues; give --duration S");
    return LastEnd(cues);
}

// A copy of one line's picture: the source's frame shows only the markup set last.
struct LinePicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;  // premultiplied B, G, R, A, rows of width * 4 bytes

    explicit LinePicture(const FrameView& view) : width(view.width), height(view.height)
    {
        const size_t rowBytes = size_t{width} * 4;
        pixels.resize(rowBytes * height);
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(pixels.data() + rowBytes * y, view.pixels + size_t{view.pitch} * y,
                        rowBytes);
    }

    FrameView View() const { return FrameView{pixels.data(), width, height, width * 4}; }
};

// Draws the titles of each frame onto the canvas. The pictures of a cue are drawn once, when the
// cue comes on, and kept while it is shown.
class TitleRenderer {
public:
    TitleRenderer(const marquill_host_side::PluginModule& module, const std::vector<TitleCue>& cues,
                  const StreamOptions& options)
        : source_(module),
          cues_(cues),
          canvas_(options.width, options.height),
          position_(options.position),
          margin_(options.margin.value_or(DefaultMargin(options.height)))
    {
    }

    const Canvas& canvas() const { return canvas_; }

    void DrawFrameAt(uint64_t time)
    {
        const std::vector<size_t> active = ActiveCues(cues_, time);
        if (active == shown_)
            return;
        std::erase_if(pictures_, [&](const auto& entry) {
            return std::find(active.begin(), active.end(), entry.first) == active.end();
        });
        // A cue that comes on while others are shown goes above them.
        std::vector<const LinePicture*> topToBottom;
        for (auto cue = active.rbegin(); cue != active.rend(); ++cue) {
            for (const LinePicture& picture : PicturesOf(*cue))
                topToBottom.push_back(&picture);
        }
        std::vector<PictureSize> sizes;
        for (const LinePicture* picture : topToBottom)
            sizes.push_back({picture->width, picture->height});
        const std::vector<Origin> origins =
            PlaceLines(canvas_.width(), canvas_.height(), sizes, position_, margin_);
        canvas_.Clear();
        for (size_t i = 0; i < topToBottom.size(); ++i)
            canvas_.Draw(topToBottom[i]->View(), origins[i]);
        shown_ = active;
    }

private:
    const std::vector<LinePicture>& PicturesOf(size_t index)
    {
        const auto found = pictures_.find(index);
        if (found != pictures_.end())
            return found->second;
        const TitleCue& cue = cues_[index];
        std::vector<LinePicture> pictures;
        for (const std::string& markup : cue.markups) {
            source_.SetMarkup(markup, "drawing the cue on line " + std::to_string(cue.line));
            pictures.emplace_back(source_.ReadAt(cue.start));
        }
        return pictures_.emplace(index, std::move(pictures)).first->second;
    }

    marquill_host_side::TextSource source_;
    const std::vector<TitleCue>& cues_;
    Canvas canvas_;
    Position position_;
    uint32_t margin_;
    std::map<size_t, std::vector<LinePicture>> pictures_;  // of the cues shown now
    std::vector<size_t> shown_;
};

} // namespace

int RunStream(const StreamOptions& options)
{
    if (isatty(STDOUT_FILENO))
        throw UsageError("stream: standard output is a terminal; pipe it into ffmpeg or a file");
    const std::vector<TitleCue> cues = LoadTitles(options);
    const uint64_t frames =
        StreamFrameCount(StreamDuration(options, cues), options.framesPerSecond);
    const marquill_host_side::PluginModule module(FindModulePath(options.plugin));
    return CatchModuleExceptions([&] {
        TitleRenderer renderer(module, cues, options);
        RawWriter output(STDOUT_FILENO);
        ProgressLine progress(frames, ProgressLine::WantedFor(options.quiet));
        // A reader that closes the pipe has all the frames it wanted: the stream ends there.
        for (uint64_t n = 0; n < frames; ++n) {
            renderer.DrawFrameAt(StreamFrameTime(n, options.framesPerSecond));
            if (!output.Write(renderer.canvas().bytes()))
                return 0;
            progress.Update(n + 1);
        }
        (void)output.Flush();
        return 0;
    });
}

} // namespace marquill_host
