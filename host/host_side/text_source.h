// The road of one picture through the plug-in, as a host drives it: an importer, its opened clip,
// raw source 0 and the source's markup renderer. Set the markup, then read the picture at a time.
#pragma once

#include <cstdint>
#include <string>

#include "frame_view.h"
#include "module_loader.h"

namespace marquill_host_side {

class TextSource {
public:
    // Creates the importer, opens the clip, makes source 0 and reaches its "ISimpleHTMLRender".
    // Throws OperationError with the last error at the first step that fails. `module` must
    // outlive the source.
    explicit TextSource(const PluginModule& module);

    // Draws `markup` through SetHTML; true when the last error stayed clear (SetHTML has no
    // result of its own). On false the picture stays as it was.
    bool TrySetMarkup(const char* markup);

    // TrySetMarkup, throwing OperationError for `operation` with the last error on failure.
    void SetMarkup(const std::string& markup, const std::string& operation);

    // Seeks to `milliseconds` and reads the frame there; null when either fails. The frame
    // belongs to the source.
    TavrinBased::IRawVideoFrame* TryRead(uint32_t milliseconds);

    // TryRead as a view of the frame's picture, valid until the next markup or the source's
    // end. Throws OperationError when the read fails or the frame is not a packed picture in
    // pixel format 30.
    FrameView ReadAt(uint32_t milliseconds);

    TavrinBased::IAVSource* source() const { return source_.get(); }

private:
    ImporterPtr importer_;
    SourcePtr source_;
    TavrinBased::ISimpleHTMLRender* renderer_ = nullptr; // owned by the source
};

} // namespace marquill_host_side
