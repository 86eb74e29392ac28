// The plain records that cross the plug-in boundary: the importer information, the movie and
// stream descriptions, and the frame information a source fills on every read. Fields stand in
// the host's order; on a 32-bit build each takes 4 bytes (8 for the double) with no gaps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace TavrinBased {

class IRawVideoFrame;

// Opaque host types that plug-ins only pass along.
class IZelkorStream;
struct StreamItem;
enum DesireType : int32_t {};

struct ImporterInfo {
    uint32_t size; // sizeof the record
    const char* name;
    uint32_t version;
    uint32_t flags;
    uint32_t reserved;
};

// A stream description. Its destructor frees the blocks it owns with free() and zeroes it.
struct StreamInfo {
    void* extraData; // owned
    uint32_t kind;
    uint32_t reserved1;
    void* codecData; // owned
    uint32_t reserved2;
    void* privateData; // owned
    uint32_t width;
    uint32_t height;
    uint32_t frameRateBase;
    uint32_t pixelFormat;
    uint32_t reserved3[6];
    double pixelAspect;
    uint32_t reserved4;

    // It frees what it owns, so a copy would free it twice: it is never copied.
    StreamInfo() = default;
    StreamInfo(const StreamInfo&) = delete;
    StreamInfo& operator=(const StreamInfo&) = delete;
    ~StreamInfo() { Clear(); }

    // Frees the owned blocks and zeroes every field.
    void Clear()
    {
        release(extraData);
        release(codecData);
        release(privateData);
        kind = reserved1 = reserved2 = width = height = frameRateBase = pixelFormat = 0;
        for (uint32_t& value : reserved3)
            value = 0;
        pixelAspect = 0.0;
        reserved4 = 0;
    }

private:
    static void release(void*& block)
    {
        if (block != nullptr) {
            std::free(block);
            block = nullptr;
        }
    }
};

// A pair of owned texts, such as a tag name and its value.
struct MovieTag {
    char* name;  // owned
    char* value; // owned

    // It frees what it owns, so a copy would free it twice: it is never copied.
    MovieTag() = default;
    MovieTag(const MovieTag&) = delete;
    MovieTag& operator=(const MovieTag&) = delete;
    ~MovieTag()
    {
        std::free(name);
        std::free(value);
        name = value = nullptr;
    }
};

// A chapter: two values and three owned texts.
struct MovieChapter {
    uint32_t start;
    uint32_t end;
    char* title;    // owned
    char* language; // owned
    char* extra;    // owned

    // It frees what it owns, so a copy would free it twice: it is never copied.
    MovieChapter() = default;
    MovieChapter(const MovieChapter&) = delete;
    MovieChapter& operator=(const MovieChapter&) = delete;
    ~MovieChapter()
    {
        start = end = 0;
        std::free(title);
        std::free(language);
        std::free(extra);
        title = language = extra = nullptr;
    }
};

// The movie description. When it owns its contents, the blocks are free()d and the arrays were
// made with new[]; its destructor releases them, the arrays from the last element to the first,
// and leaves every field zero. A holder that fills it with borrowed pointers zeroes it first.
struct MovieInfo {
    void* extraData; // owned
    uint32_t reserved1;
    uint32_t streamCount;
    StreamInfo* streams; // new[]
    uint32_t tagCount;
    MovieTag* tags; // new[]
    uint32_t chapterCount;
    MovieChapter* chapters; // new[]
    const char* formatName; // owned (free) when the record owns its contents
    uint32_t reserved2;
    uint32_t reserved3;

    // It frees what it owns, so a copy would free it twice: it is never copied.
    MovieInfo() = default;
    MovieInfo(const MovieInfo&) = delete;
    MovieInfo& operator=(const MovieInfo&) = delete;
    ~MovieInfo()
    {
        if (extraData != nullptr)
            std::free(extraData);
        if (formatName != nullptr)
            std::free(const_cast<char*>(formatName));
        delete[] streams; // elements are destroyed from the last to the first
        delete[] tags;
        delete[] chapters;
        Zero();
    }

    // Zeroes every field without releasing anything.
    void Zero()
    {
        extraData = nullptr;
        streams = nullptr;
        tags = nullptr;
        chapters = nullptr;
        formatName = nullptr;
        reserved1 = streamCount = tagCount = chapterCount = reserved2 = reserved3 = 0;
    }
};

// The host's frame information; a successful read writes `frame`, `flags` and `filled`.
struct FrameInfo {
    IRawVideoFrame* frame;
    uint32_t host1;
    uint32_t host2;
    uint32_t host3;
    uint32_t flags;  // the source's frame flags as they stood before the read
    uint32_t filled; // 1 after a read
    uint32_t hostOwn[8];
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ImporterInfo) == 20);
static_assert(sizeof(StreamInfo) == 76);
static_assert(sizeof(MovieInfo) == 44);
static_assert(offsetof(MovieInfo, formatName) == 32);
static_assert(offsetof(StreamInfo, width) == 24);
static_assert(offsetof(StreamInfo, pixelAspect) == 64);
static_assert(offsetof(FrameInfo, flags) == 16);
static_assert(offsetof(FrameInfo, filled) == 20);
#endif

} // namespace TavrinBased
