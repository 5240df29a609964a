#pragma once
// Blocks of whole memory pages taken from the system directly, for stores that keep large
// blocks at fixed addresses.

#include <cstddef>

namespace kavoro::system {

// The size of a memory page in bytes.
std::size_t getSystemMemoryPageSize();
// A block of at least size bytes starting on a page boundary, filled with zeros.  Throws
// std::bad_alloc when the system has none to give.
void* allocateSystemMemory(std::size_t size);
// Gives back a block of allocateSystemMemory; null is ignored.
void freeSystemMemory(void* block) noexcept;

} // namespace kavoro::system
