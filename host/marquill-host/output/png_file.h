// Writing the host's premultiplied pictures as PNG files with straight alpha through libpng, at
// a low compression level: strips are written once and read once, so writing them fast counts
// more than a few bytes.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/image.h"

namespace marquill_host {

// Writes `picture` (premultiplied) to the PNG file at `path` as 8-bit RGBA with straight alpha,
// zlib level 1. Throws HostError naming the file when it cannot be written.
void WriteStripPng(const Image& picture, const std::string& path);

// Writes strips on threads of their own while the titles are drawn: compressing a strip costs
// more than drawing it, and the module draws on one thread. At most a few pictures wait.
class StripPngWriters {
public:
    // `threads` writers (at least 1).
    explicit StripPngWriters(unsigned threads);
    // Finishes what is queued; a failure then is not reported (call Finish for that).
    ~StripPngWriters();
    StripPngWriters(const StripPngWriters&) = delete;
    StripPngWriters& operator=(const StripPngWriters&) = delete;

    // Queues `picture` for `path`, waiting while the queue is full. Throws the HostError of a
    // write that has failed.
    void Write(Image picture, std::string path);

    // Waits for every write. Throws the HostError of the first write that failed.
    void Finish();

private:
    void Work();
    void ThrowFailure();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<Image, std::string>> queue_;
    size_t busy_ = 0;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

} // namespace marquill_host
