/*
 * Hands out zeroed, page-aligned blocks in whole pages and takes them back with free().
 */
#include "systemmemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

namespace kavoro::system {

std::size_t getSystemMemoryPageSize() {
    static const std::size_t page = [] {
        const long size = sysconf(_SC_PAGESIZE);
        return size > 0 ? std::size_t(size) : std::size_t(4096);
    }();
    return page;
}

void* allocateSystemMemory(std::size_t size) {
    const std::size_t page = getSystemMemoryPageSize();
    // With pages of 4096 bytes, 5000 becomes 8192 and 0 becomes one page. A size near the top of
    // the range wraps to a smaller number, which the next line refuses.
    const std::size_t rounded = size == 0 ? page : (size + page - 1) / page * page;
    if (rounded < size) throw std::bad_alloc();
    void* block = nullptr;
    if (posix_memalign(&block, page, rounded) != 0 || !block) throw std::bad_alloc();
    std::memset(block, 0, rounded);
    return block;
}

void freeSystemMemory(void* block) noexcept { std::free(block); }

} // namespace kavoro::system
