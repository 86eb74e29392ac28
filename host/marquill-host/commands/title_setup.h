// What stream and strips share: the titles of the input file, the frame they are laid on, the
// module's text source as the painter of their markup, and the screen that shows them.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commands/command_line.h"
#include "titles/cue_drawing.h"
#include "titles/markup_template.h"
#include "titles/title_cues.h"
#include "titles/title_look.h"
#include "titles/title_screen.h"

namespace marquill_host {

// The titles of one run and how they are laid out.
struct TitleSetup {
    CueStore cues;
    FrameLayout frame;
    MarkupTemplate markup;     // with the frame's text size when it names none
    DrawingRules rules;        // its markup is `markup`: a TitleSetup is not copied
    std::string fileName;      // for reports
    std::set<size_t> reported; // the cues reported as not drawn, each reported once
};

// Reads the input of `options` (see LoadTitles) and works out the frame, the template, the look
// and the width lines wrap at (the frame's less its side margins); warns of the faces named that
// are not installed (WarnOfFacesNotInstalled). Throws UsageError for a bad template.
std::unique_ptr<TitleSetup> SetUpTitles(const TitleOptions& options);

// Warns on standard error, once for each, of the faces that `setup`'s template and its cues' runs
// name and that no installed face answers to, naming the family drawn instead:
//   marquill-host: the face "Comic Sans MS" is not installed; "DejaVu Sans" is drawn instead
void WarnOfFacesNotInstalled(const TitleSetup& setup);

// A screen of `setup`'s cues drawn by `painter`; a cue the module refuses is reported on
// standard error with its line (once, whatever the screen) and left out. With `measureOnly` the
// screen lays its cues out without drawing their pictures (their areas are right, Compose is
// not). `setup` and `painter` must outlive it.
std::unique_ptr<TitleScreen> MakeScreen(TitleSetup& setup, MarkupPainter& painter,
                                        bool measureOnly = false);

} // namespace marquill_host
