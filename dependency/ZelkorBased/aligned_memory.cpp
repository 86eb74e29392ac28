#include "aligned_memory.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uintptr_t kHeaderBytes = 8;

struct BlockHeader {
    uint32_t pad;  // bytes between the heap block's start and this header
    uint32_t size; // bytes usable from the aligned pointer
};
static_assert(sizeof(BlockHeader) == kHeaderBytes);

// The header may sit at any address (the alignment need not be a multiple of 4), so it is
// read and written bytewise.
unsigned char* HeaderAddress(void* block)
{
    return static_cast<unsigned char*>(block) - kHeaderBytes;
}

BlockHeader ReadHeader(void* block)
{
    BlockHeader header;
    std::memcpy(&header, HeaderAddress(block), sizeof header);
    return header;
}

void WriteHeader(void* block, BlockHeader header)
{
    std::memcpy(HeaderAddress(block), &header, sizeof header);
}

void* HeapStartOf(void* block)
{
    return HeaderAddress(block) - ReadHeader(block).pad;
}

// Takes size + alignment + 8 bytes and lays out the header: with q = heap start + 8, the
// pointer is q rounded up to the next multiple of the alignment.
void* AllocateAligned(uint32_t size, uint32_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    const uint64_t total = uint64_t{size} + alignment + kHeaderBytes;
    if (total > UINT32_MAX)
        return nullptr;
    auto* heap = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(total)));
    if (heap == nullptr)
        return nullptr;
    const uintptr_t q = reinterpret_cast<uintptr_t>(heap) + kHeaderBytes;
    const uintptr_t remainder = q % alignment;
    const uint32_t pad = remainder != 0 ? static_cast<uint32_t>(alignment - remainder) : 0;
    unsigned char* block = heap + kHeaderBytes + pad;
    WriteHeader(block, BlockHeader{pad, size});
    return block;
}

} // namespace

void* _aligned_malloc(uint32_t size, uint32_t alignment)
{
    return AllocateAligned(size, alignment);
}

void _aligned_free(void* block)
{
    if (block != nullptr)
        std::free(HeapStartOf(block));
}

void* _aligned_realloc(void* block, uint32_t size, uint32_t alignment)
{
    if (block == nullptr)
        return AllocateAligned(size, alignment);
    void* grown = AllocateAligned(size, alignment);
    if (grown != nullptr) {
        const uint32_t oldSize = ReadHeader(block).size;
        std::memcpy(grown, block, size < oldSize ? size : oldSize);
    }
    _aligned_free(block);
    return grown;
}
