// The interfaces a host drives a plug-in through: importer, source and text renderer, in the
// order of the host's virtual tables. The host ends every object it receives with Free.
#pragma once

#include "av_records.h"
#include "raw_video_frame.h"

namespace TavrinBased {

// The root of the host interfaces.
class IAVInterface {
public:
    // The named interface of the object, or null (the reason in the last-error object).
    virtual void* GetInterface(const char* name) = 0;
    // Destroys the object.
    virtual void Free() = 0;
};

class IAVSource;

// An opened clip: its movies and the sources that read them. No virtual destructor.
class IAVImporter : public IAVInterface {
public:
    // The importer's constant information; the same address on every call.
    virtual const ImporterInfo* GetImporterInfo() = 0;
    // Opens the clip at `path`; false on failure.
    virtual bool Open(const char* path) = 0;
    // Opens the clip from `stream`, which may be null; false on failure.
    virtual bool OpenFromStream(IZelkorStream* stream) = 0;
    virtual unsigned int GetMovieCount() = 0;
    // The description of movie `index`, owned by the importer. Throws the module's exception,
    // caught as IZelkorException&, for an index at or above the movie count.
    virtual MovieInfo* GetMovieInfo(unsigned int index) = 0;
    virtual bool SupportMultipleSource() = 0;
    // A new raw source that the caller ends with Free; null on failure.
    virtual IAVSource* CreateRawSource(unsigned int index, int, int) = 0;
    // A compressed source; null when not supported.
    virtual void* CreateCompressedSource(unsigned int, unsigned int, unsigned int*) = 0;
    // Closes the clip; the importer makes no sources until it is opened again.
    virtual void Close() = 0;
    // A raw source made from stream items; null when not supported.
    virtual IAVSource* CreateRawSource2(unsigned int, StreamItem* items, unsigned int) = 0;
};

// A source of frames. No virtual destructor.
// Threads: a source, its renderer and the frames it hands out belong to one thread at a time.
// They take no locks; a host that moves a source to another thread must first finish every call
// on it and every use of its frame (the frame's pixels go when the next markup is shown). Each
// thread may drive sources of its own at the same time, and keeps its own last error.
class IAVSource : public IAVInterface {
public:
    // Moves to `time`; the next read delivers the frame there.
    virtual bool Seek(unsigned int time) = 0;
    virtual bool NextFrame() = 0;
    virtual bool PreFrame() = 0;
    virtual unsigned int GetDuration() = 0;
    virtual unsigned int GetCurTime() = 0;
    // Hands out the frame at the current position in `info`; false at the end of data.
    // The frame stays owned by the source.
    virtual bool ReadFrame(FrameInfo* info, DesireType desire, int) = 0;
    // True once the frame for the current position has been read.
    virtual bool Eof() = 0;
    // Whether the source has video and audio: 1 or 0 through each pointer.
    virtual void HasAV(int* video, int* audio) = 0;
};

// The markup renderer of a text source, reached by the name "ISimpleHTMLRender". It belongs to
// the thread that owns its source (see IAVSource).
class ISimpleHTMLRender {
public:
    // Draws the markup into the source's frame; failures go to the last-error object and leave
    // the frame as it was.
    virtual void SetHTML(const char* html) = 0;
};

} // namespace TavrinBased

// The plug-in's one export: a new importer that the host ends with Free; null on failure.
extern "C" TavrinBased::IAVImporter* CreateImporter(int hostArgument);
