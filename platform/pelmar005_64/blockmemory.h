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
//
// A pool may give every slot a companion: a record of companionBytes kept apart from the
// slots, found from the slot's address alone (companionOf), without a load from the object.
// A loop that reads and writes a few members of millions of objects keeps them there, so that
// the companions of objects carved one after the other lie one after the other, and a pass
// over them reads and dirties only their bytes rather than a line of each object.  Such a pool
// carves its slots in segments of kCompanionSegmentSize bytes aligned to their size: a
// segment starts with the line of its header (where its companions lie and how a slot's offset
// gives its number), then its slots, then their companions.  Its blocks are one segment, and
// its large blocks many.  The companion of a slot is its own while the slot is handed out; its
// bytes are left as they are by alloc and free.

#include "ostrel005_64/memory.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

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
    // With companionBytes (a power of two from 8 to 64; others throw std::invalid_argument),
    // every slot has a companion of that many bytes, aligned to its size, and blocks are
    // segments of kCompanionSegmentSize whatever blockSize asks; such a pool serves no request
    // larger than a quarter of a segment (alloc throws std::bad_alloc).
    BlockMemory(std::size_t blockSize, const char* name, std::size_t granule = 16, bool largePages = false,
                std::size_t lineOffset = kAnyLineOffset, std::size_t companionBytes = 0);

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
    // The bytes of a segment of a pool with companions, and its alignment.
    static constexpr std::size_t kCompanionSegmentSize = std::size_t(256) << 10;
    // The head of a segment of a pool with companions.
    struct CompanionSegment {
        void* blockLink;                // the pool's list of blocks (first segment of a block)
        std::uint32_t firstSlot;        // offset of the first slot from the segment's start
        std::uint32_t companionOffset;  // offset of the first slot's companion
        std::uint64_t inverse;          // of the slot size's odd factor, modulo 2^64
        std::uint32_t shift;            // the slot size's power of two
        std::uint32_t companionShift;   // log2 of companionBytes
    };
    // The companion of a slot that alloc gave (of a pool with companions): a slot's offset in
    // its segment is a whole number of slot sizes, which a shift and a product by the inverse
    // of the size's odd factor turn into the slot's number.
    [[gnu::always_inline]] static void* companionOf(const void* slot) {
        const auto address = reinterpret_cast<std::uintptr_t>(slot);
        const std::uintptr_t base = address & ~static_cast<std::uintptr_t>(kCompanionSegmentSize - 1);
        const auto* segment = reinterpret_cast<const CompanionSegment*>(base);
        const std::uint64_t number = ((address - base - segment->firstSlot) >> segment->shift) * segment->inverse;
        return reinterpret_cast<void*>(base + segment->companionOffset + (number << segment->companionShift));
    }

    // The head of a segment takes its first line.
    static constexpr std::size_t kCompanionSegmentHeader = kLineSize;
    // How many slots of slotSize bytes a segment holds, its first slot firstSlot bytes from
    // its start, with their companions of companionBytes after them, on their own alignment.
    static constexpr std::size_t slotsPerSegment(std::size_t firstSlot, std::size_t slotSize,
                                                 std::size_t companionBytes) {
        std::size_t fitting = (kCompanionSegmentSize - firstSlot) / (slotSize + companionBytes);
        while (companionsOffset(firstSlot, slotSize, companionBytes, fitting) + fitting * companionBytes >
               kCompanionSegmentSize)
            --fitting;
        return fitting;
    }
    // Where in a segment the companions of its count slots start.
    static constexpr std::size_t companionsOffset(std::size_t firstSlot, std::size_t slotSize,
                                                  std::size_t companionBytes, std::size_t count) {
        return (firstSlot + count * slotSize + companionBytes - 1) / companionBytes * companionBytes;
    }
    // companionOf for a slot known to be of kSlotSize bytes in a pool of kCompanionBytes
    // companions whose slots of that size start at the head's end (no line offset asked, or
    // one that the head's end meets): the same address from constants alone, without the
    // load of the segment's head.
    template <std::size_t kSlotSize, std::size_t kCompanionBytes>
    [[gnu::always_inline]] static void* companionOfSize(const void* slot) {
        constexpr std::size_t kFirst = kCompanionSegmentHeader;
        constexpr std::size_t kOffset =
            companionsOffset(kFirst, kSlotSize, kCompanionBytes, slotsPerSegment(kFirst, kSlotSize, kCompanionBytes));
        const auto address = reinterpret_cast<std::uintptr_t>(slot);
        const std::uintptr_t base = address & ~static_cast<std::uintptr_t>(kCompanionSegmentSize - 1);
        const std::uintptr_t number = (address - base - kFirst) / kSlotSize;
        return reinterpret_cast<void*>(base + kOffset + number * kCompanionBytes);
    }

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
    // rounded size, with their companions).
    std::size_t bytesInUse() const;
    // The number of blocks taken from the process allocator.
    std::size_t blockCount() const;
    bool largePages() const { return largePages_; }
    std::size_t lineOffset() const { return lineOffset_; }
    std::size_t companionBytes() const { return companionBytes_; }

private:
    struct SizeClass;

    SizeClass& sizeClass(std::size_t index);
    // Takes a block for a size class from the process allocator and links it into the class's
    // blocks: a large block once the class holds kNormalBlocks (with large pages), else one of
    // smallBytes aligned to smallAlignment; its bytes in bytes.  Under the size class's lock.
    char* takeBlock(SizeClass& c, std::size_t smallBytes, std::size_t smallAlignment, std::size_t& bytes);
    // Starts the carve of the next segment of a size class with companions, taking a block
    // when the newest has none left.  Under the size class's lock.
    void carveSegment(SizeClass& c);

    const char* name_;
    std::size_t blockSize_;
    std::size_t granule_;
    bool largePages_;
    std::size_t lineOffset_;
    std::size_t companionBytes_;
    std::size_t largestSmall_;                     // requests above this go to the process allocator
    std::size_t classCount_;
    std::atomic<SizeClass*>* classes_ = nullptr;   // owned; entries made on first use, owned
    std::atomic<std::size_t> largeBytes_{0};
};

} // namespace kavoro
