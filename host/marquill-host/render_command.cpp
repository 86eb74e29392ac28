// render: one markup to one PNG file.

#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "png_writer.h"
#include "text_source.h"

namespace marquill_host {

int RunRender(const RenderOptions& options)
{
    // Loaded outside the lambda so that the module outlives `source` on a normal return and on a
    // throw; an object the module made must not be freed after the module is unloaded.
    const PluginModule module(FindModulePath(options.plugin));
    return CatchModuleExceptions([&] {
        TextSource source(module);
        source.SetMarkup(options.markup, "drawing the markup");
        const FrameView picture = source.ReadAt(options.seekMilliseconds);
        WritePng(picture, options.output);
        std::printf("%ux%u\n", picture.width, picture.height);
        return 0;
    });
}

} // namespace marquill_host
