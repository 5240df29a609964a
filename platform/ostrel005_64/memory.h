#pragma once
// The process allocator.  Every heap allocation of the deliverables goes through
// imalloc/ifree: each deliverable forwards its global operator new and delete here
// (see KAVORO_FORWARD_GLOBAL_NEW_DELETE), so memory taken in one library can be
// released in another.

#include <cstddef>

namespace kavoro::memory {

// Returns a block of at least size bytes aligned for any scalar type.
// Throws std::bad_alloc when the memory cannot be had; a size of 0 gives a unique pointer.
void* imalloc(std::size_t size);
// Returns a block of at least size bytes aligned to alignment (a power of two).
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
