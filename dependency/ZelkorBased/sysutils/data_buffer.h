// A first-in, first-out queue of bytes between producers and consumers. Each pushed block is
// kept as one chunk holding a private copy; pops take any number of bytes from the front,
// draining whole chunks and stopping inside one where the count ends. A queue made locked may be
// used by any number of threads at once.
#pragma once

#include <deque>

namespace ZelkorBased {

class CDataBuffer2 {
public:
    // `locked` true: every operation takes the queue's own recursive lock. Throws as
    // init_critical (locks.h).
    explicit CDataBuffer2(bool locked);
    ~CDataBuffer2();
    CDataBuffer2(const CDataBuffer2&) = delete;
    CDataBuffer2& operator=(const CDataBuffer2&) = delete;

    // Copies `size` bytes at `data` into a new chunk at the back. A null pointer or a size of 0
    // does nothing. Throws 10021007 "No enough memory" when the copy cannot be held; the queue
    // is unchanged then.
    void Push(const void* data, unsigned long size);
    // As Push, but the chunk goes to the front: its bytes are the next popped, ahead of a
    // partly read chunk.
    void PushFront(const void* data, unsigned long size);
    // Removes up to `size` bytes from the front, copying them to `destination` unless it is
    // null, and returns how many: the smaller of `size` and GetDataSize().
    unsigned long Pop(void* destination, unsigned long size);
    // The number of unread bytes.
    unsigned long GetDataSize();
    // Drops every unread byte.
    void Clear();

private:
    // One pushed block: its copy (from malloc, owned by the queue), how much of it has been
    // popped, and its length. In the queue the read position is always below the size.
    struct DataNode {
        void* data;
        unsigned long position;
        unsigned long size;
    };

    void insert(const void* data, unsigned long size, bool atFront);

    std::deque<DataNode> chunks_;
    unsigned long total_ = 0; // sum of size - position over the chunks
    void* lock_ = nullptr;    // critical-section handle, null for a queue made without locking
};

} // namespace ZelkorBased
