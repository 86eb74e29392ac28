// The road of one picture through the plug-in: importer, opened clip, raw source and its markup
// renderer. Set the markup, then read the picture at a time.
#pragma once

#include <cstdint>
#include <string>

#include "frame_view.h"
#include "plugin_loader.h"

namespace marquill_host {

class TextSource {
public:
    // Creates the importer, opens the clip, makes source 0 and reaches its "ISimpleHTMLRender".
    // Throws HostError with the last error at the first step that fails. `module` must outlive
    // the source.
    explicit TextSource(const PluginModule& module);

    // Draws `markup` through SetHTML. Throws HostError for `operation` with the last error when
    // the renderer recorded one; the picture then stays as it was.
    void SetMarkup(const std::string& markup, const std::string& operation);

    // Seeks to `milliseconds` and reads the frame there. The view stays valid until the next
    // SetMarkup or the source's end. Throws HostError when the read fails or the frame is not
    // in pixel format 30.
    FrameView ReadAt(uint32_t milliseconds);

private:
    ImporterPtr importer_;
    SourcePtr source_;
    TavrinBased::ISimpleHTMLRender* renderer_ = nullptr;  // owned by the source
};

} // namespace marquill_host
