// What stream and strips share: the titles of the input file, the frame they are laid on, the
// module's text source as the painter of their markup, and the screen that shows them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "module_loader.h"
#include "text_source.h"
#include "titles/cue_drawing.h"
#include "titles/title_cues.h"
#include "titles/title_look.h"
#include "titles/title_screen.h"

namespace marquill_host {

// Draws markup through one text source of the module.
class ModulePainter : public MarkupPainter {
public:
    explicit ModulePainter(const marquill_host_side::PluginModule& module) : source_(module) {}
    Image Paint(const std::string& markup) override;

private:
    marquill_host_side::TextSource source_;
};

// The titles of one run and how they are laid out.
struct TitleSetup {
    std::vector<TitleCue> cues;
    FrameLayout frame;
    TitleLook look;
    std::string fileName;  // for reports
};

// Reads the input of `options` (see LoadTitles) and works out the frame and the look.
TitleSetup SetUpTitles(const TitleOptions& options);

// A screen of `setup`'s cues drawn by `painter`; a cue the module refuses is reported on
// standard error with its line and left out. `setup` and `painter` must outlive it.
std::unique_ptr<TitleScreen> MakeScreen(const TitleSetup& setup, MarkupPainter& painter);

} // namespace marquill_host
