// strips: the titles of a subtitle or cue file as PNG strips of the frame's bottom and ffmpeg's
// concat list of them, so that only the titles' pixels, once for each change, reach ffmpeg.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "base/errors.h"
#include "commands/commands.h"
#include "commands/interruption.h"
#include "commands/title_setup.h"
#include "commands/video_probe.h"
#include "output/png_file.h"
#include "output/strip_list.h"
#include "titles/cue_sweep.h"
#include "titles/module_painter.h"

namespace marquill_host {
namespace {

// Every moment at which what is shown may change: 0, each cue's start and end, and the end of
// the list; sorted, each once.
std::vector<uint64_t> ChangeMoments(const CueStore& cues, uint64_t end)
{
    std::vector<uint64_t> moments = {0, end};
    for (size_t i = 0; i < cues.size(); ++i) {
        if (cues.start(i) < end)
            moments.push_back(cues.start(i));
        if (cues.end(i) < end)
            moments.push_back(cues.end(i));
    }
    std::sort(moments.begin(), moments.end());
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());
    return moments;
}

// Each cue's span in milliseconds, worked out whenever the sweep asks.
std::function<Span(size_t)> TimeSpans(const CueStore& cues)
{
    return [&cues](size_t cue) { return Span{cues.start(cue), cues.end(cue)}; };
}

// The strip every picture has: the frame's full height from the highest title down to the bottom
// edge, and columns centred on the frame, so that ffmpeg places it with overlay=(W-w)/2:H-h.
// Its left edge and top are even, as 4:2:0 video places an overlay only on even positions.
ScreenArea StripOf(const ScreenArea& titles, const FrameLayout& frame)
{
    if (titles.empty())
        return {0, frame.height - std::min<int64_t>(frame.height, 2), frame.width, frame.height};
    int64_t left = std::min(titles.left, int64_t{frame.width} - titles.right);
    left = std::max<int64_t>(0, left) & ~int64_t{1};
    const int64_t top = std::max<int64_t>(0, titles.top) & ~int64_t{1};
    return {left, top, int64_t{frame.width} - left, frame.height};
}

// The part of the frame that any moment's titles cover.
ScreenArea TitledArea(TitleSetup& setup, MarkupPainter& painter,
                      const std::vector<uint64_t>& moments)
{
    const std::unique_ptr<TitleScreen> screen = MakeScreen(setup, painter, true);
    CueSweep sweep(setup.cues.size(), TimeSpans(setup.cues));
    std::vector<size_t> added, removed;
    ScreenArea area;
    for (const uint64_t moment : moments) {
        if (sweep.MoveTo(moment, added, removed)) {
            screen->Update(added, removed);
            area = area.United(screen->area());
        }
    }
    return area;
}

void MakeFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        ThrowSystemError("making the folder " + folder);
}

} // namespace

StripsMade MakeStrips(const StripsOptions& asked)
{
    StripsOptions options = asked;
    FillFromVideo(options.titles, nullptr, &options.durationMilliseconds);
    const std::unique_ptr<TitleSetup> setup = SetUpTitles(options.titles);
    const uint64_t end = options.durationMilliseconds.value_or(LastEnd(setup->cues));
    const std::vector<uint64_t> moments = ChangeMoments(setup->cues, end);
    const marquill_host_side::PluginModule module(FindModulePath(options.titles.plugin));
    MakeFolder(options.folder);
    StripsMade made;
    made.status = CatchModuleExceptions([&] {
        ModulePainter painter(module);
        // Two walks over the moments: the first lays the titles out, without drawing their look,
        // to find the strip that holds every one; the second draws each moment into it.
        const ScreenArea strip = StripOf(TitledArea(*setup, painter, moments), setup->frame);
        const uint32_t width = static_cast<uint32_t>(strip.right - strip.left);
        const uint32_t height = static_cast<uint32_t>(strip.bottom - strip.top);
        StripList list(options.folder);
        list.RemoveOld();
        StripPngWriters writers(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        writers.Write(Image(width, height), options.folder + "/" + StripList::BlankName());
        const std::unique_ptr<TitleScreen> screen = MakeScreen(*setup, painter);
        CueSweep sweep(setup->cues.size(), TimeSpans(setup->cues));
        std::vector<size_t> added, removed;
        uint64_t pictures = 0;
        // One strip picture for every moment, cleared where the moment before drew.
        Image picture(width, height);
        ScreenArea drawn;
        // Ctrl-C stops drawing at the moment it comes to; the list is still written, for what
        // was drawn until then, so that the folder holds a valid list of every finished picture,
        // shorter than asked, and the run ends with 130.
        const InterruptWatch interrupt;
        uint64_t stopped = end;
        for (size_t i = 0; i + 1 < moments.size(); ++i) {
            if (interrupt.Interrupted()) {
                stopped = moments[i];
                break;
            }
            sweep.MoveTo(moments[i], added, removed);
            screen->Update(added, removed);
            const uint64_t shown = moments[i + 1] - moments[i];
            const ScreenArea& area = screen->area();
            if (area.empty()) {
                list.Add("", shown);
                continue;
            }
            if (!drawn.empty())
                picture.Fill(drawn.left - strip.left, drawn.top - strip.top,
                             drawn.right - strip.left, drawn.bottom - strip.top,
                             Colour{0, 0, 0, 0});
            screen->ComposeInto(picture, strip.left, strip.top);
            drawn = area;
            const std::string name = StripList::PictureName(++pictures);
            writers.Write(picture, options.folder + "/" + name);
            list.Add(name, shown);
        }
        // The list ends on the blank strip, so that the last title ends where its cue does.
        list.Add("", 40);
        writers.Finish();
        list.Write();
        made.bands.push_back(
            {options.folder + "/" + kStripListName, strip.left, strip.top, width, height});
        std::printf("%s/%s: %llu pictures of %ux%u, at the bottom centre\n", options.folder.c_str(),
                    kStripListName, static_cast<unsigned long long>(pictures), width, height);
        if (stopped == end)
            return 0;
        std::fprintf(stderr,
                     "marquill-host: interrupted: the list ends at %llu.%03llu s of %llu.%03llu\n",
                     static_cast<unsigned long long>(stopped / 1000),
                     static_cast<unsigned long long>(stopped % 1000),
                     static_cast<unsigned long long>(end / 1000),
                     static_cast<unsigned long long>(end % 1000));
        return kExitInterrupted;
    });
    return made;
}

int RunStrips(const StripsOptions& options)
{
    return MakeStrips(options).status;
}

} // namespace marquill_host
