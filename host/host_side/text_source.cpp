/*
 * Drives one importer, source and markup renderer through the plug-in's interfaces and hands out
 * the frames read. The paths that throw the last error clear it before they call the plug-in, so
 * that the reason reported belongs to this operation and not to an earlier one. ReadAt checks the
 * frame's format and plane before anyone touches its pixels, while TryRead passes the frame on
 * unchecked.
 */
#include "text_source.h"

#include "image_parameters.h"
#include "interface_names.h"
#include "operation_error.h"

namespace marquill_host_side {
namespace {

// The frame's plane 0 as a view; throws OperationError when it is not a packed 32-bit picture.
FrameView ViewOf(TavrinBased::IRawVideoFrame& frame)
{
    const unsigned format = frame.GetPixelFormat();
    if (format != TavrinPixelFormatARGB32)
        throw OperationError("reading the frame", "pixel format " + std::to_string(format) +
                                                      ", expected " +
                                                      std::to_string(TavrinPixelFormatARGB32));
    const PlaneView plane = ReadPlane(frame);
    // Four bytes per pixel holds only because the format was checked first; a 640 pixel row needs
    // at least 2560 bytes.
    if (!HoldsPackedPicture(plane, 4))
        throw OperationError("reading the frame", "the frame has no usable plane 0 (" +
                                                      std::to_string(plane.width) + "x" +
                                                      std::to_string(plane.height) + ")");
    return FrameView{plane.pixels, plane.width, plane.height, plane.pitch};
}

} // namespace

// importer_ is declared before source_, so the source is freed first. If a later step throws, the
// members already made are still freed.
TextSource::TextSource(const PluginModule& module) : importer_(module.CreateImporter())
{
    ClearLastError();
    if (!importer_->Open(""))
        ThrowLastError("opening the clip");
    ClearLastError();
    source_.reset(importer_->CreateRawSource(0, 0, 0));
    if (!source_)
        ThrowLastError("creating the raw source");
    ClearLastError();
    // The cast is not checked at run time, so the name asked for and the type must stay a pair.
    renderer_ = static_cast<TavrinBased::ISimpleHTMLRender*>(
        source_->GetInterface(kInterfaceSimpleHTMLRender));
    if (renderer_ == nullptr)
        ThrowLastError(std::string("asking the source for ") + kInterfaceSimpleHTMLRender);
}

bool TextSource::TrySetMarkup(const char* markup)
{
    // Without this, an error left by an earlier call would count as a failure of this markup.
    ClearLastError();
    renderer_->SetHTML(markup);
    return !LastErrorIsSet();
}

void TextSource::SetMarkup(const std::string& markup, const std::string& operation)
{
    if (!TrySetMarkup(markup.c_str()))
        ThrowLastError(operation);
}

TavrinBased::IRawVideoFrame* TextSource::TryRead(uint32_t milliseconds)
{
    // The last error is not cleared here; a caller who wants the reason for a null must clear it
    // beforehand.
    if (!source_->Seek(milliseconds))
        return nullptr;
    TavrinBased::FrameInfo info{};
    if (!source_->ReadFrame(&info, TavrinBased::DesireType{}, 0))
        return nullptr;
    return info.frame;
}

FrameView TextSource::ReadAt(uint32_t milliseconds)
{
    ClearLastError();
    // Repeats the steps of TryRead so that a failed seek and a failed read are reported
    // separately.
    if (!source_->Seek(milliseconds))
        ThrowLastError("seeking to " + std::to_string(milliseconds) + " ms");
    TavrinBased::FrameInfo info{};
    if (!source_->ReadFrame(&info, TavrinBased::DesireType{}, 0))
        ThrowLastError("reading the frame at " + std::to_string(milliseconds) + " ms");
    if (info.frame == nullptr)
        throw OperationError("reading the frame", "the source handed out no frame");
    return ViewOf(*info.frame);
}

} // namespace marquill_host_side
