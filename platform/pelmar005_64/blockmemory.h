#pragma once
// A named pool for the small objects of the model that exist in great numbers (nodes, springs,
// fluid joints, pipes, groups).  A class routes its operator new and sized operator delete
// here; objects of several sizes may share one pool (a derived class uses its base's pool).
//
// Requests are rounded up to the pool's granule, 16 bytes unless the pool was made with 8 for
// objects that need no more than 8-byte alignment; each rounded size has its own free list and
// its own lock, and its slots are carved from blocks of blockSize bytes taken from the process
// allocator.  A request larger than a quarter of a block goes to the process allocator directly.
// Blocks go back to the process allocator only when the pool is destroyed.
//
// A pool made with large pages takes, for a size class that already holds kNormalBlocks
// blocks, its further blocks as large blocks of kLargeBlockSize bytes aligned to
// kLargePageSize, and offers them to the system as transparent huge pages (Linux).  Slots are
// carved in address order, so only the huge page being filled is resident and not yet full.  The bulk of millions of
// nodes or springs then needs one address-translation entry per 2 MiB instead of one per
// 4 KiB, which matters most where a process steps a part of a model scattered over the memory
// of the whole (a decomposed model); a size of few objects stays in small blocks.
//
// A pool may place the slots of every size that is a whole number of cache lines (64 bytes)
// at a fixed offset within a line, so that the members a loop reads of each object, at a
// known offset in it, lie in one line of every object.  Sizes of other lengths are carved as
// they come.

#include "ostrel005_64/memory.h"

#include <atomic>
#include <cstddef>

namespace kavoro {

class BlockMemory {
public:
    // A pool carving blocks of blockSize bytes (at least 1024) into slots of multiples of
    // granule bytes (8 or 16; other values count as 16); name is kept, not copied, and must
    // outlive the pool (a string literal).
    // With largePages, the blocks of a size class beyond its first kNormalBlocks are large
    // blocks (see above).  With a lineOffset (below kLineSize and a multiple of the granule;
    // others throw std::invalid_argument), a slot whose size is a multiple of kLineSize starts
    // lineOffset bytes past a line boundary; kAnyLineOffset leaves every slot where it falls.
    BlockMemory(std::size_t blockSize, const char* name, std::size_t granule = 16, bool largePages = false,
                std::size_t lineOffset = kAnyLineOffset);

    // The cache line of the processors the pool serves, and the offset that asks for no place
    // within it.
    static constexpr std::size_t kLineSize = 64;
    static constexpr std::size_t kAnyLineOffset = static_cast<std::size_t>(-1);

    // The process allocator's huge page: the alignment of a large block.
    static constexpr std::size_t kLargePageSize = memory::kHugePageSize;
    // Bytes of a large block: eight huge pages, so that a model of 10^8 springs takes a few
    // thousand such blocks (each a mapping of its own) rather than tens of thousands.
    static constexpr std::size_t kLargeBlockSize = 8 * kLargePageSize;
    // Blocks a size class takes at blockSize before it takes large blocks.
    static constexpr std::size_t kNormalBlocks = 8;
    // Returns every block, and with them every object still in the pool.
    ~BlockMemory();
    BlockMemory(const BlockMemory&) = delete;
    BlockMemory& operator=(const BlockMemory&) = delete;

    // At least size bytes aligned to the granule.  Safe from any thread.  Throws std::bad_alloc.
    void* alloc(std::size_t size);
    // Releases p, which alloc gave for the same size; null is ignored.  Safe from any thread.
    void free(void* p, std::size_t size) noexcept;

    const char* name() const { return name_; }
    std::size_t granule() const { return granule_; }
    std::size_t blockSize() const { return blockSize_; }
    // The bytes of the objects handed out and not yet released (small requests counted at their
    // rounded size).
    std::size_t bytesInUse() const;
    // The number of blocks taken from the process allocator.
    std::size_t blockCount() const;
    bool largePages() const { return largePages_; }
    std::size_t lineOffset() const { return lineOffset_; }

private:
    struct SizeClass;

    SizeClass& sizeClass(std::size_t index);

    const char* name_;
    std::size_t blockSize_;
    std::size_t granule_;
    bool largePages_;
    std::size_t lineOffset_;
    std::size_t largestSmall_;                     // requests above this go to the process allocator
    std::size_t classCount_;
    std::atomic<SizeClass*>* classes_ = nullptr;   // owned; entries made on first use, owned
    std::atomic<std::size_t> largeBytes_{0};
};

} // namespace kavoro
