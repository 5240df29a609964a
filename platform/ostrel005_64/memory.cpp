#include "memory.h"

#include <cstdlib>
#include <new>

namespace kavoro::memory {

void* imalloc(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* imallocAligned(std::size_t size, std::size_t alignment) {
    if (alignment < alignof(std::max_align_t)) return imalloc(size);
    // aligned_alloc wants the size to be a multiple of the alignment.
    const std::size_t rounded = ((size == 0 ? 1 : size) + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (!p) throw std::bad_alloc();
    return p;
}

void ifree(void* p) noexcept { std::free(p); }

} // namespace kavoro::memory
