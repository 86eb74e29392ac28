// Owners of one heap block each. They turn a refused allocation into CBaseException 10021007
// "No enough memory", so code that allocates through a keeper never sees a null pointer.
#pragma once

#include "aligned_memory.h"
#include "error_messages.h"
#include "zelkor_exception.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

// One block from _aligned_malloc at the keeper's alignment. Whenever the pointer is null the
// size is 0.
class aligned_res_keeper {
public:
    explicit aligned_res_keeper(uint32_t alignment = 0) : alignment_(alignment) {}
    // Holds `size` bytes at once; throws 10021007 when the heap refuses.
    aligned_res_keeper(uint32_t size, uint32_t alignment) : alignment_(alignment)
    {
        allocate(size);
    }
    aligned_res_keeper(const aligned_res_keeper&) = delete;
    aligned_res_keeper& operator=(const aligned_res_keeper&) = delete;
    ~aligned_res_keeper() { release(); }

    // Releases what is held, then takes `size` new bytes (contents undefined). Throws 10021007
    // and holds nothing when the heap refuses.
    void allocate(uint32_t size)
    {
        release();
        pointer_ = static_cast<unsigned char*>(_aligned_malloc(size, alignment_));
        if (pointer_ == nullptr) {
            size_ = 0;
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMemory, ZelkorBased::errmNoMemory);
        }
        size_ = size;
    }

    void release()
    {
        if (pointer_ != nullptr)
            _aligned_free(pointer_);
        pointer_ = nullptr;
        size_ = 0;
    }

    // Releases what is held, then owns `block` of `size` bytes, which must come from
    // _aligned_malloc or _aligned_realloc (a null block holds nothing, size 0). The keeper's
    // alignment stays as it is.
    void Adopt(unsigned char* block, uint32_t size) noexcept
    {
        release();
        pointer_ = block;
        size_ = block != nullptr ? size : 0;
    }

    // Exchanges blocks (not alignments) with `other`.
    void swap(aligned_res_keeper& other) noexcept
    {
        std::swap(size_, other.size_);
        std::swap(pointer_, other.pointer_);
    }

    unsigned char* get() const { return pointer_; }
    uint32_t size() const { return size_; }
    uint32_t alignment() const { return alignment_; }
    void set_alignment(uint32_t alignment) { alignment_ = alignment; }

private:
    uint32_t size_ = 0;
    unsigned char* pointer_ = nullptr;
    uint32_t alignment_;
};

// One block from the plain heap, held for the keeper's life.
class malloc_res_keeper {
public:
    // Takes `count` bytes; throws 10021007 when the heap refuses.
    explicit malloc_res_keeper(uint32_t count)
    {
        pointer_ = static_cast<char*>(std::malloc(count));
        if (pointer_ == nullptr) {
            count_ = 0;
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMemory, ZelkorBased::errmNoMemory);
        }
        count_ = count;
    }
    malloc_res_keeper(const malloc_res_keeper&) = delete;
    malloc_res_keeper& operator=(const malloc_res_keeper&) = delete;
    ~malloc_res_keeper()
    {
        if (pointer_ != nullptr)
            std::free(pointer_);
        pointer_ = nullptr;
    }

    char* get() const { return pointer_; }
    uint32_t count() const { return count_; }

private:
    char* pointer_ = nullptr;
    uint32_t count_ = 0;
};
