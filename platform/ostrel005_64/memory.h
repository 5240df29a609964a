#pragma once
// The process allocator.  Every heap allocation of the deliverables goes through
// imalloc/ifree: each deliverable forwards its global operator new and delete here
// (see KAVORO_FORWARD_GLOBAL_NEW_DELETE), so memory taken in one library can be
// released in another.
//
// A block of kHugeBlockBytes or more starts on a transparent huge page and is offered to the
// system as huge pages (Linux).  Such blocks are the pools' large blocks and the arrays that a
// step runs over by the million (the spring forces the nodes gather, the incidence list, the
// node array's entries); the gather reads its slots all over them, and on small pages most of
// those reads land on a page whose address translation the processor no longer holds (its
// entries cover a few MiB of small pages), while on huge pages one entry covers 2 MiB.
//
// A process whose loops run on many threads takes its large blocks on small pages instead
// (setLargeBlocksOnHugePages, which the thread pool of the process sets whenever it is sized).
// Huge pages are contiguous in the memory the system sees, and under a hypervisor that memory
// need not be spread over the host's memory controllers the way small pages from all over the
// guest's memory are: on a 15-core virtual machine the mechanical step of a 1.3 10^6-spring
// block gained 1.4x from huge pages on one thread and ran 1.5 to 1.9x slower on them on eight
// (small pages scaled on to eight threads, huge pages stopped at four; at four both ran alike),
// and the 2.15 10^6-spring stage model on eight threads ran as fast or up to 1.7x faster on
// small pages.  Separate processes, one thread each, kept the gain of huge pages on every core.

#include <cstddef>

namespace kavoro::memory {

// The transparent huge page of x86-64 and AArch64: the alignment of a large block.
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;
// Blocks from this size on are large blocks; the part of a huge page that a block ends in stays
// on small pages.
inline constexpr std::size_t kHugeBlockBytes = 4 * kHugePageSize;

// Whether the large blocks allocated from now on are offered as huge pages (true at the start);
// when not, they are kept on small pages even where the system would give every large mapping
// huge pages.  Blocks allocated before a change keep their pages.
void setLargeBlocksOnHugePages(bool on) noexcept;
bool largeBlocksOnHugePages() noexcept;

// Returns a block of at least size bytes aligned for any scalar type.
// Throws std::bad_alloc when the memory cannot be had; a size of 0 gives a unique pointer.
void* imalloc(std::size_t size);
// Returns a block of at least size bytes aligned to alignment (a power of two); a large block
// lies on a huge page whatever the alignment asked, up to kHugePageSize.
void* imallocAligned(std::size_t size, std::size_t alignment);
// Releases a block from imalloc or imallocAligned; null is ignored.
void ifree(void* p) noexcept;

} // namespace kavoro::memory

// Defines the global operator new and delete of one deliverable in terms of the process
// allocator.  Expand it in exactly one source file of a shared library or program.
#define KAVORO_FORWARD_GLOBAL_NEW_DELETE                                                                  \
    void* operator new(std::size_t n) { return ::kavoro::memory::imalloc(n); }                            \
    void* operator new[](std::size_t n) { return ::kavoro::memory::imalloc(n); }                          \
    void* operator new(std::size_t n, const std::nothrow_t&) noexcept {                                   \
        try { return ::kavoro::memory::imalloc(n); } catch (...) { return nullptr; }                      \
    }                                                                                                     \
    void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {                                 \
        try { return ::kavoro::memory::imalloc(n); } catch (...) { return nullptr; }                      \
    }                                                                                                     \
    void* operator new(std::size_t n, std::align_val_t a) {                                               \
        return ::kavoro::memory::imallocAligned(n, static_cast<std::size_t>(a));                          \
    }                                                                                                     \
    void* operator new[](std::size_t n, std::align_val_t a) {                                             \
        return ::kavoro::memory::imallocAligned(n, static_cast<std::size_t>(a));                          \
    }                                                                                                     \
    void operator delete(void* p) noexcept { ::kavoro::memory::ifree(p); }                                \
    void operator delete[](void* p) noexcept { ::kavoro::memory::ifree(p); }                              \
    void operator delete(void* p, std::size_t) noexcept { ::kavoro::memory::ifree(p); }                   \
    void operator delete[](void* p, std::size_t) noexcept { ::kavoro::memory::ifree(p); }                 \
    void operator delete(void* p, std::align_val_t) noexcept { ::kavoro::memory::ifree(p); }              \
    void operator delete[](void* p, std::align_val_t) noexcept { ::kavoro::memory::ifree(p); }            \
    void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ::kavoro::memory::ifree(p); } \
    void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ::kavoro::memory::ifree(p); }
