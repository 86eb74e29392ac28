// render: one markup to one PNG file.

#include <cstdio>

#include "base/errors.h"
#include "commands/commands.h"
#include "output/png_writer.h"
#include "text_source.h"

namespace marquill_host {

int RunRender(const RenderOptions& options)
{
    // Loaded before the wrapped call and released after it, so the text source is destroyed while
    // the module is still there.
    const marquill_host_side::PluginModule module(FindModulePath(options.plugin));
    return CatchModuleExceptions([&] {
        marquill_host_side::TextSource source(module);
        source.SetMarkup(options.markup, "drawing the markup");
        const FrameView picture = source.ReadAt(options.seekMilliseconds);
        WritePng(picture, options.output);
        // Printed last, so a drawing or write that throws leaves no size on standard output.
        std::printf("%ux%u\n", picture.width, picture.height);
        return 0;
    });
}

} // namespace marquill_host
