/*
 * Turns parsed title options into one heap-held setup and builds screens on it. SetUpTitles reads
 * the template before the titles, so a bad template throws first, then derives frame and rules,
 * and checks faces last, when template and cues are both in place. MakeScreen ties a setup and a
 * painter to a screen through two callbacks, one drawing a cue and one reporting it.
 */
#include "commands/title_setup.h"

#include <cstdio>

#include "base/errors.h"
#include "titles/installed_faces.h"

namespace marquill_host {
namespace {

// The faces the titles name: the template's, then each run's own, each once.
std::vector<std::string> NamedFaces(const TitleSetup& setup)
{
    std::vector<std::string> faces;
    const std::string templateFace = setup.markup.AttributeValue("face");
    if (!templateFace.empty())
        faces.push_back(templateFace);
    for (const std::string& face : setup.cues.faces()) {
        if (face != templateFace)
            faces.push_back(face);
    }
    return faces;
}

} // namespace

void WarnOfFacesNotInstalled(const TitleSetup& setup)
{
    for (const std::string& face : NamedFaces(setup)) {
        if (const std::optional<std::string> drawn = FaceDrawnInstead(face))
            std::fprintf(stderr,
                         "marquill-host: the face \"%s\" is not installed; \"%s\" is drawn "
                         "instead\n",
                         face.c_str(), drawn->c_str());
    }
}

std::unique_ptr<TitleSetup> SetUpTitles(const TitleOptions& options)
{
    std::string why;
    std::optional<MarkupTemplate> markup = MarkupTemplate::Read(options.markupTemplate, why);
    if (!markup)
        throw UsageError("bad --template: " + why);
    auto setup = std::make_unique<TitleSetup>();
    setup->markup = std::move(*markup);
    setup->markup.AddIfMissing("size", std::to_string(DefaultTextSize(options.height)));
    setup->markup.SetFrameHeight(options.height);
    setup->cues = LoadTitles(options);
    setup->frame = FrameLayout{options.width, options.height, DefaultMargin(options.width),
                               options.margin.value_or(DefaultMargin(options.height))};
    // Points into the same heap object, so it stays valid when the unique_ptr is moved.
    setup->rules.markup = &setup->markup;
    setup->rules.look = LookFor(options.height, options.look);
    // Signed 64-bit arithmetic lets the difference go negative: a width of 10 with side margins of
    // 6 gives -2, raised to 1, where unsigned 32-bit arithmetic would wrap to 4294967294.
    setup->rules.wrapWidth = static_cast<uint32_t>(
        std::max<int64_t>(1, int64_t{options.width} - 2 * int64_t{setup->frame.sideMargin}));
    setup->rules.frameWidth = options.width;
    setup->fileName = options.inputFile;
    WarnOfFacesNotInstalled(*setup);
    return setup;
}

std::unique_ptr<TitleScreen> MakeScreen(TitleSetup& setup, MarkupPainter& painter, bool measureOnly)
{
    // A copy, so that `measureOnly` stays with this screen; the callback holds its own copy
    // because this local ends with the call.
    DrawingRules rules = setup.rules;
    rules.measureOnly = measureOnly;
    const auto draw = [rules, &painter](const TitleCue& cue) {
        return DrawCue(cue, painter, rules);
    };
    const auto report = [&setup](size_t cue, const std::string& why) {
        // The set belongs to the setup, so a cue reported through one screen stays quiet in the
        // next.
        if (!setup.reported.insert(cue).second)
            return;
        std::fprintf(stderr, "marquill-host: %s line %zu: %s; cue skipped\n",
                     setup.fileName.c_str(), setup.cues.Line(cue), why.c_str());
    };
    return std::make_unique<TitleScreen>(setup.cues, setup.frame, draw, report);
}

} // namespace marquill_host
