#include "commands/title_setup.h"

#include <cstdio>

namespace marquill_host {

Image ModulePainter::Paint(const std::string& markup)
{
    source_.SetMarkup(markup, "drawing the cue");
    return Image::CopyOf(source_.ReadAt(0));
}

TitleSetup SetUpTitles(const TitleOptions& options)
{
    TitleSetup setup;
    setup.cues = LoadTitles(options);
    setup.frame = FrameLayout{options.width, options.height, DefaultMargin(options.width),
                              options.margin.value_or(DefaultMargin(options.height))};
    setup.look = LookFor(options.height, options.look);
    setup.fileName = options.inputFile;
    return setup;
}

std::unique_ptr<TitleScreen> MakeScreen(const TitleSetup& setup, MarkupPainter& painter)
{
    const auto draw = [&setup, &painter](const TitleCue& cue) {
        return DrawCueBlock(cue.markups, cue.placement.horizontal, painter, setup.look);
    };
    const auto report = [&setup](size_t cue, const std::string& why) {
        std::fprintf(stderr, "marquill-host: %s line %zu: %s; cue skipped\n",
                     setup.fileName.c_str(), setup.cues[cue].line, why.c_str());
    };
    return std::make_unique<TitleScreen>(setup.cues, setup.frame, draw, report);
}

} // namespace marquill_host
