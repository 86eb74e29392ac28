// The module as the painter of the titles' markup: one text source of its own, each markup set
// and its picture read and copied.
#pragma once

#include <string>

#include "module_loader.h"
#include "text_source.h"
#include "titles/markup_painter.h"

namespace marquill_host {

class ModulePainter : public MarkupPainter {
public:
    // A text source of `module`, which must outlive the painter. Throws OperationError when the
    // source cannot be made.
    explicit ModulePainter(const marquill_host_side::PluginModule& module) : source_(module) {}

    // The picture of `markup`; throws OperationError ("drawing the cue") when it is refused.
    Image Paint(const std::string& markup) override;

private:
    marquill_host_side::TextSource source_;
};

} // namespace marquill_host
