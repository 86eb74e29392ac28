// The names a host passes to GetInterface: the renderer of a text source and the views of a raw
// video frame. Comparisons are exact and case-sensitive.
#pragma once

// A text source's markup renderer (ISimpleHTMLRender).
inline constexpr const char* kInterfaceSimpleHTMLRender = "ISimpleHTMLRender";
// A raw video frame as IRawVideoFrame.
inline constexpr const char* kInterfaceRawVideo = "RawVideoInterfaceRawVideo";
// A raw video frame as IMVCRawVideoFrame (view id).
inline constexpr const char* kInterfaceMVC = "RawVideoInterfaceMVC";
// The subset frame attached to a raw video frame (an IRawVideoFrame).
inline constexpr const char* kInterfaceSubsetFrame = "ISubSetRawFrame";
