#include "memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kavoro::memory {

namespace {

std::atomic<bool> hugePages{true};

// A block that large is taken on transparent huge pages (see memory.h).
void* largeBlock(std::size_t size) {
    if (size > static_cast<std::size_t>(-1) - kHugePageSize) throw std::bad_alloc();
    // aligned_alloc wants the size to be a multiple of the alignment.
    const std::size_t rounded = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    void* p = std::aligned_alloc(kHugePageSize, rounded);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
    // The whole huge pages of the block, before the first write, so that the first touch
    // already takes a huge page (or, kept small, never does); the part of one at its end stays
    // on small pages, so that no more of the rounding than the block uses becomes resident.
    // Where the system refuses, the block simply stays on the pages the system gives.
    (void)madvise(p, size / kHugePageSize * kHugePageSize,
                  hugePages.load(std::memory_order_relaxed) ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
    return p;
}

} // namespace

void setLargeBlocksOnHugePages(bool on) noexcept { hugePages.store(on, std::memory_order_relaxed); }

bool largeBlocksOnHugePages() noexcept { return hugePages.load(std::memory_order_relaxed); }

void* imalloc(std::size_t size) {
    if (size >= kHugeBlockBytes) return largeBlock(size);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* imallocAligned(std::size_t size, std::size_t alignment) {
    if (size >= kHugeBlockBytes && alignment <= kHugePageSize) return largeBlock(size);
    if (alignment < alignof(std::max_align_t)) return imalloc(size);
    // aligned_alloc wants the size to be a multiple of the alignment.
    const std::size_t rounded = ((size == 0 ? 1 : size) + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (!p) throw std::bad_alloc();
    return p;
}

void ifree(void* p) noexcept { std::free(p); }

} // namespace kavoro::memory
