/*
 * Sets markup on the one source, then copies out its picture.
 */
#include "titles/module_painter.h"

namespace marquill_host {

Image ModulePainter::Paint(const std::string& markup)
{
    source_.SetMarkup(markup, "drawing the cue");
    return Image::CopyOf(source_.ReadAt(0));
}

} // namespace marquill_host
