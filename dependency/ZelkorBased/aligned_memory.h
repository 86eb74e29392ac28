// Heap blocks whose first byte lies on a boundary of the caller's choice. A block carries an
// 8-byte header just before the pointer handed out: the pad from the heap block's start to the
// header, then the size asked for. Never mix these blocks with the plain heap's free().
#pragma once

#include <cstdint>

// A block of `size` usable bytes at a multiple of `alignment` (0 counts as 1; any positive
// value, not only powers of two); null when the heap refuses or the request cannot be sized.
void* _aligned_malloc(uint32_t size, uint32_t alignment);

// Releases a block from _aligned_malloc or _aligned_realloc; null is ignored.
void _aligned_free(void* block);

// A new aligned block holding min(size, old size) bytes of `block`, which is released. When the
// heap refuses, `block` is released as well and the result is null. A null `block` behaves as
// _aligned_malloc.
void* _aligned_realloc(void* block, uint32_t size, uint32_t alignment);
