#include "sysutils/data_buffer.h"

#include "error_codes.h"
#include "error_messages.h"
#include "sysutils/locks.h"
#include "zelkor_exception.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ZelkorBased {

namespace {

// Holds the queue's critical section, when it has one, until the end of the scope, also when
// the scope is left by an exception.
class QueueLock {
public:
    explicit QueueLock(void* handle) : handle_(handle)
    {
        if (handle_ != nullptr)
            enter_critical(handle_);
    }
    ~QueueLock()
    {
        if (handle_ != nullptr)
            leave_critical(handle_);
    }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;

private:
    void* handle_;
};

// A chunk's block until the queue holds it.
struct FreeBlock {
    void operator()(void* block) const noexcept { std::free(block); }
};

} // namespace

CDataBuffer2::CDataBuffer2(bool locked)
{
    if (locked)
        lock_ = init_critical();
}

CDataBuffer2::~CDataBuffer2()
{
    Clear();
    if (lock_ != nullptr)
        delete_critical(lock_);
}

void CDataBuffer2::Push(const void* data, unsigned long size)
{
    insert(data, size, false);
}

void CDataBuffer2::PushFront(const void* data, unsigned long size)
{
    insert(data, size, true);
}

void CDataBuffer2::insert(const void* data, unsigned long size, bool atFront)
{
    if (data == nullptr || size == 0)
        return;
    // The copy is made before the lock is taken; the block is owned here until the queue holds
    // it, so a failure to grow the queue loses nothing.
    std::unique_ptr<void, FreeBlock> block(std::malloc(size));
    if (!block)
        ThrowZelkor(ErrorCode::NoMemory, errmNoMemory);
    std::memcpy(block.get(), data, size);

    QueueLock lock(lock_);
    const DataNode chunk{block.get(), 0, size};
    if (atFront)
        chunks_.push_front(chunk);
    else
        chunks_.push_back(chunk);
    block.release();
    total_ += size;
}

unsigned long CDataBuffer2::Pop(void* destination, unsigned long size)
{
    QueueLock lock(lock_);
    unsigned long taken = 0;
    auto* out = static_cast<unsigned char*>(destination);
    while (taken < size && !chunks_.empty()) {
        DataNode& front = chunks_.front();
        const unsigned long unread = front.size - front.position;
        const unsigned long wanted = size - taken;
        const auto* from = static_cast<const unsigned char*>(front.data) + front.position;
        if (wanted < unread) {
            // The request ends inside this chunk: it stays, read further.
            if (out != nullptr)
                std::memcpy(out + taken, from, wanted);
            front.position += wanted;
            taken = size;
        } else {
            // The chunk is drained, also when the request ends exactly at its end.
            if (out != nullptr)
                std::memcpy(out + taken, from, unread);
            taken += unread;
            std::free(front.data);
            chunks_.pop_front();
        }
    }
    total_ -= taken;
    return taken;
}

unsigned long CDataBuffer2::GetDataSize()
{
    QueueLock lock(lock_);
    return total_;
}

void CDataBuffer2::Clear()
{
    QueueLock lock(lock_);
    for (DataNode& chunk : chunks_)
        std::free(chunk.data);
    chunks_.clear();
    total_ = 0;
}

} // namespace ZelkorBased
