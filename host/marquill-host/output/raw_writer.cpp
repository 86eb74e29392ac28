/*
 * Gathers small pieces into one queue and hands them to the descriptor in larger blocks, in the
 * order given. The destructor flushes nothing, so the caller must end with Flush.
 */
#include "output/raw_writer.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "base/errors.h"

namespace marquill_host {

RawWriter::RawWriter(int fd, size_t capacity) : fd_(fd), capacity_(capacity)
{
    // This setting holds for the whole process, not just this descriptor.
    std::signal(SIGPIPE, SIG_IGN);
    queue_.reserve(capacity_);
}

bool RawWriter::Write(std::span<const uint8_t> bytes)
{
    if (queue_.size() + bytes.size() > capacity_ && !Flush())
        return false;
    // The queue is empty here: with capacity 100, a 100-byte piece flushes even one queued byte
    // first, so writing directly keeps the order.
    if (bytes.size() >= capacity_)
        return WriteOut(bytes);
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    return true;
}

bool RawWriter::Flush()
{
    const bool open = WriteOut(queue_);
    queue_.clear();
    return open;
}

// Loops over short writes; an interrupted write is retried.
bool RawWriter::WriteOut(std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EPIPE)
            return false;
        if (written < 0)
            ThrowSystemError("writing the video stream");
        if (written == 0)
            throw HostError("writing the video stream", "nothing was written");
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

} // namespace marquill_host
