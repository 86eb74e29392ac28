// Buffered writing of raw video to a file descriptor, such as standard output into a pipe.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace marquill_host {

class RawWriter {
public:
    // Writes to `fd` (not owned) in blocks of up to `capacity` bytes. Makes a closed pipe a write
    // error (EPIPE) instead of a signal that ends the program.
    explicit RawWriter(int fd, size_t capacity = size_t{1} << 20);

    // Queues `bytes`; writes the queue when it is full. False when the reader has closed the
    // pipe (EPIPE): it wants no more, which is no failure, and nothing more can be written.
    // Throws HostError on any other failed write.
    [[nodiscard]] bool Write(std::span<const uint8_t> bytes);

    // Writes everything queued. False and HostError as for Write.
    [[nodiscard]] bool Flush();

private:
    bool WriteOut(std::span<const uint8_t> bytes);

    int fd_;
    size_t capacity_;
    std::vector<uint8_t> queue_;
};

} // namespace marquill_host
