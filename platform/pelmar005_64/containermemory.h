#pragma once
// The pool from which the id indexes of every identified container take their nodes.

#include "blockmemory.h"

#include <cstddef>
#include <new>

namespace kavoro {

// One pool shared by the id indexes of all containers; made on first use, never destroyed,
// so that a container destroyed late in the process's exit still finds it.
BlockMemory& containerHashBlockMemory();

// An allocator for the nodes of an id index: single nodes from the shared pool, anything
// larger from the process allocator.
template <typename U>
class ContainerHashAllocator {
public:
    using value_type = U;

    ContainerHashAllocator() = default;
    template <typename V>
    ContainerHashAllocator(const ContainerHashAllocator<V>&) {}

    U* allocate(std::size_t n) {
        if (n == 1) return static_cast<U*>(containerHashBlockMemory().alloc(sizeof(U)));
        return static_cast<U*>(memory::imalloc(n * sizeof(U)));
    }
    void deallocate(U* p, std::size_t n) noexcept {
        if (n == 1) containerHashBlockMemory().free(p, sizeof(U));
        else memory::ifree(p);
    }
    template <typename V>
    bool operator==(const ContainerHashAllocator<V>&) const { return true; }
};

} // namespace kavoro
