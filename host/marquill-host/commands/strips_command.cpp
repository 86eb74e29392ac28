// strips: the titles of a subtitle or cue file as PNG strips of the bands of the frame they cover
// and ffmpeg's concat lists of them, so that only the titles' pixels, once for each change,
// reach ffmpeg.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>
#include <tuple>

#include "base/errors.h"
#include "commands/commands.h"
#include "commands/interruption.h"
#include "commands/title_setup.h"
#include "commands/video_probe.h"
#include "output/png_file.h"
#include "output/replaced_file.h"
#include "output/strip_bands.h"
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

// Every part of the frame that some moment's titles cover.
std::vector<ScreenArea> TitledAreas(TitleSetup& setup, MarkupPainter& painter,
                                    const std::vector<uint64_t>& moments)
{
    const std::unique_ptr<TitleScreen> screen = MakeScreen(setup, painter, true);
    CueSweep sweep(setup.cues.size(), TimeSpans(setup.cues));
    std::vector<size_t> added, removed;
    std::vector<ScreenArea> areas;
    for (const uint64_t moment : moments) {
        if (sweep.MoveTo(moment, added, removed)) {
            screen->Update(added, removed);
            for (const TitleScreen::ShownBlock& block : screen->ShownBlocks())
                areas.push_back(block.area);
        }
    }
    // Many moments show the same blocks at the same places: each place once is enough.
    std::sort(areas.begin(), areas.end(), [](const ScreenArea& a, const ScreenArea& b) {
        return std::tie(a.top, a.left, a.bottom, a.right) <
               std::tie(b.top, b.left, b.bottom, b.right);
    });
    areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
    return areas;
}

// One band while its strips are drawn: its list, its picture, and what the picture shows.
struct BandStrips {
    ScreenArea band;
    StripList list;
    Image picture;
    ScreenArea drawn;                           // the part of the band the picture has ink in
    std::vector<TitleScreen::ShownBlock> shows; // the blocks drawn into it
    std::string name;                           // its file; empty for the blank strip

    BandStrips(const ScreenArea& area, const std::string& folder, size_t index,
               const FrameLayout& frame)
        : band(area), list(folder, index, PlaceOf(area, frame)),
          picture(static_cast<uint32_t>(area.right - area.left),
                  static_cast<uint32_t>(area.bottom - area.top))
    {
    }

    static StripPlace PlaceOf(const ScreenArea& area, const FrameLayout& frame)
    {
        return {frame.width,
                frame.height,
                area.left,
                area.top,
                static_cast<uint32_t>(area.right - area.left),
                static_cast<uint32_t>(area.bottom - area.top)};
    }

    // The blocks of `shown` that lie in this band.
    std::vector<TitleScreen::ShownBlock>
    Inside(const std::vector<TitleScreen::ShownBlock>& shown) const
    {
        std::vector<TitleScreen::ShownBlock> inside;
        for (const TitleScreen::ShownBlock& block : shown) {
            if (block.area.Overlaps(band))
                inside.push_back(block);
        }
        return inside;
    }
};

// The ffmpeg filter graph that lays the bands' lists, inputs 1, 2, ... over input 0's video,
// each at its place.
std::string OverlayGraph(const std::vector<StripBand>& bands)
{
    std::string graph;
    for (size_t i = 0; i < bands.size(); ++i) {
        const std::string in = i == 0 ? "[0:v]" : "[t" + std::to_string(i) + "]";
        graph += in + "[" + std::to_string(i + 1) + ":v]overlay=" + std::to_string(bands[i].left) +
                 ":" + std::to_string(bands[i].top) + ":eof_action=pass";
        if (i + 1 < bands.size())
            graph += "[t" + std::to_string(i + 1) + "];";
    }
    return graph + "\n";
}

// Writes the filter graph of `bands` into the folder, for ffmpeg's -filter_complex_script.
void WriteOverlayGraph(const std::string& folder, const std::vector<StripBand>& bands)
{
    const std::string graph = OverlayGraph(bands);
    ReplacedFile file(folder + "/" + kStripFilterName);
    file.Write(graph.data(), graph.size());
    file.Commit();
}

// Says on standard output what each list holds and, where the bands are not the one strip at
// the bottom centre that the plain recipe lays, the ffmpeg command that lays them all.
void PrintBands(const std::string& folder, const std::vector<StripBand>& bands,
                const std::vector<uint64_t>& pictures, const FrameLayout& frame)
{
    bool plain = bands.size() == 1;
    for (size_t i = 0; i < bands.size(); ++i) {
        const StripBand& band = bands[i];
        const ScreenArea area{band.left, band.top, band.left + band.width, band.top + band.height};
        const bool centred = AtBottomCentre(area, frame.width, frame.height);
        plain = plain && centred;
        std::printf("%s: %llu pictures of %ux%u, at ", band.list.c_str(),
                    static_cast<unsigned long long>(pictures[i]), band.width, band.height);
        if (centred && bands.size() == 1)
            std::printf("the bottom centre\n");
        else
            std::printf("%lld,%lld\n", static_cast<long long>(band.left),
                        static_cast<long long>(band.top));
    }
    if (plain)
        return;
    std::printf("lay them with:\n  ffmpeg -thread_queue_size 1024 -i INPUT");
    for (const StripBand& band : bands)
        std::printf(" -thread_queue_size 1024 -safe 0 -f concat -i %s", band.list.c_str());
    std::printf(" -filter_complex_threads 1 -filter_complex_script %s/%s -c:a copy OUTPUT\n",
                folder.c_str(), kStripFilterName);
}

void MakeFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        ThrowSystemError("making the folder " + folder);
}

// The lists of every band, written as the moments' titles come and go; `moments` are the
// times at which what is shown may change.
class StripsWriter {
public:
    StripsWriter(const TitleSetup& setup, const std::vector<ScreenArea>& bands,
                 const StripsOptions& options)
        : options_(options), writers_(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)),
          pictures_(bands.size())
    {
        for (size_t i = 0; i < bands.size(); ++i) {
            bands_.emplace_back(bands[i], options.folder, i, setup.frame);
            writers_.Write(bands_.back().picture, bands_.back().list.BlankPath());
        }
    }

    // Shows what `screen` shows from list time `from` to `to` (milliseconds).
    void Show(const TitleScreen& screen, uint64_t from, uint64_t to)
    {
        if (to <= from)
            return; // a change that no frame shows
        const std::vector<TitleScreen::ShownBlock> shown = screen.ShownBlocks();
        for (BandStrips& band : bands_) {
            std::vector<TitleScreen::ShownBlock> inside = band.Inside(shown);
            if (inside != band.shows)
                Draw(band, screen, std::move(inside));
            band.list.Add(band.name, to - from);
        }
    }

    // Ends every list on its blank strip, so that the last title ends where its cue does, and
    // writes the lists once the pictures are.
    std::vector<StripBand> Finish()
    {
        std::vector<StripBand> made;
        for (BandStrips& band : bands_) {
            band.list.Add("", 40);
            made.push_back({band.list.Path(), band.band.left, band.band.top, band.picture.width(),
                            band.picture.height()});
        }
        writers_.Finish();
        for (const BandStrips& band : bands_)
            band.list.Write();
        return made;
    }

    // The number of pictures drawn for each band.
    const std::vector<uint64_t>& pictures() const { return pictures_; }

private:
    // Draws the band's picture anew for the blocks `inside` it, cleared where it was drawn.
    void Draw(BandStrips& band, const TitleScreen& screen,
              std::vector<TitleScreen::ShownBlock> inside)
    {
        band.shows = std::move(inside);
        if (band.shows.empty()) {
            band.name.clear();
            return;
        }
        if (!band.drawn.empty())
            band.picture.Fill(band.drawn.left - band.band.left, band.drawn.top - band.band.top,
                              band.drawn.right - band.band.left, band.drawn.bottom - band.band.top,
                              Colour{0, 0, 0, 0});
        screen.ComposeInto(band.picture, band.band.left, band.band.top);
        band.drawn = ScreenArea{};
        for (const TitleScreen::ShownBlock& block : band.shows)
            band.drawn = band.drawn.United(block.area);
        band.name = StripList::PictureName(++count_);
        ++pictures_[static_cast<size_t>(&band - bands_.data())];
        writers_.Write(band.picture, options_.folder + "/" + band.name);
    }

    const StripsOptions& options_;
    std::vector<BandStrips> bands_;
    StripPngWriters writers_;
    uint64_t count_ = 0;
    std::vector<uint64_t> pictures_;
};

// Says on standard error, unless quiet, how the list keeps its times when no rate is known.
void NoteTimes(const StripsOptions& options)
{
    if (options.rate || options.quiet)
        return;
    std::fprintf(stderr,
                 "marquill-host: strips: no frame rate given, so the lists keep the cue times to "
                 "the millisecond and the video's own rounding of frame times decides the frame "
                 "on which a change falls; --fps RATE or --like VIDEO places each change on the "
                 "frame the stream command puts it on\n");
}

} // namespace

StripsMade MakeStrips(const StripsOptions& asked)
{
    StripsOptions options = asked;
    FillFromVideo(options.titles, options.rate, options.durationMilliseconds);
    const std::unique_ptr<TitleSetup> setup = SetUpTitles(options.titles);
    NoteTimes(options);
    const uint64_t end = options.durationMilliseconds.value_or(LastEnd(setup->cues));
    const std::vector<uint64_t> moments = ChangeMoments(setup->cues, end);
    const marquill_host_side::PluginModule module(FindModulePath(options.titles.plugin));
    MakeFolder(options.folder);
    StripsMade made;
    made.status = CatchModuleExceptions([&] {
        ModulePainter painter(module);
        // Two walks over the moments: the first lays the titles out, without drawing their look,
        // to find the bands that hold every one; the second draws each moment into them.
        const std::vector<ScreenArea> bands = PlanStripBands(
            TitledAreas(*setup, painter, moments), setup->frame.width, setup->frame.height);
        RemoveOldStrips(options.folder);
        StripsWriter strips(*setup, bands, options);
        const std::unique_ptr<TitleScreen> screen = MakeScreen(*setup, painter);
        CueSweep sweep(setup->cues.size(), TimeSpans(setup->cues));
        std::vector<size_t> added, removed;
        // Ctrl-C stops drawing at the moment it comes to; the lists are still written, for what
        // was drawn until then, so that the folder holds valid lists of every finished picture,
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
            strips.Show(*screen, StripListTime(moments[i], options.rate),
                        StripListTime(moments[i + 1], options.rate));
        }
        made.bands = strips.Finish();
        WriteOverlayGraph(options.folder, made.bands);
        if (options.summary)
            PrintBands(options.folder, made.bands, strips.pictures(), setup->frame);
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
