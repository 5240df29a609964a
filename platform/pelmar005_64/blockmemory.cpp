#include "blockmemory.h"
#include "cpurelax.h"

#include "ostrel005_64/memory.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

namespace kavoro {

namespace {

constexpr std::size_t kMinBlockSize = 1024;
// Each block starts with a header that links it to the other blocks of its size class; 16
// bytes keep the slots after it on 16-byte boundaries.
constexpr std::size_t kBlockHeader = 16;
constexpr std::size_t kBlockAlignment = 64;
static_assert(kBlockAlignment % BlockMemory::kLineSize == 0, "a line offset counts from a block's start");
static_assert(BlockMemory::kLargeBlockSize >= memory::kHugeBlockBytes, "the process allocator puts large blocks on huge pages");
// A segment of a pool with companions starts with a line that holds its head.
constexpr std::size_t kSegmentHeader = BlockMemory::kCompanionSegmentHeader;
static_assert(sizeof(BlockMemory::CompanionSegment) <= kSegmentHeader);
static_assert(BlockMemory::kLargeBlockSize % BlockMemory::kCompanionSegmentSize == 0);
static_assert(BlockMemory::kLargePageSize % BlockMemory::kCompanionSegmentSize == 0,
              "a large block's segments lie on their own alignment");

// The inverse of an odd number modulo 2^64 (Newton's iteration doubles the good bits).
std::uint64_t inverseOf(std::uint64_t odd) {
    std::uint64_t x = odd; // good to 3 bits: odd * odd = 1 modulo 8
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
}

} // namespace

// The parts of a size class.  The size class is a member of the pool's class, so its parts
// have a namespace of their own rather than the file's anonymous one.
namespace blockmemory {

// A test-and-test-and-set lock: waiters read the flag without writing it, pause between reads
// with a growing back-off, and give up the processor once the back-off is long.
class SpinLock {
public:
    void lock() noexcept {
        unsigned backoff = 1;
        for (;;) {
            if (!flag_.exchange(true, std::memory_order_acquire)) return;
            while (flag_.load(std::memory_order_relaxed)) {
                if (backoff <= 64) {
                    for (unsigned i = 0; i < backoff; ++i) cpuRelax();
                    backoff *= 2;
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }
    void unlock() noexcept { flag_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

struct FreeSlot {
    FreeSlot* next;
};

struct BlockHeader {
    BlockHeader* next;
};

} // namespace blockmemory

namespace {
using blockmemory::BlockHeader;
using blockmemory::FreeSlot;
using blockmemory::SpinLock;
} // namespace

// One rounded size: its free slots, the unused rest of its newest block, and its blocks.
// On its own cache line so that threads working on different sizes do not share one.
struct alignas(64) BlockMemory::SizeClass {
    SpinLock lock;
    std::size_t slotSize = 0;
    std::size_t firstSlot = 0; // offset of a block's (segment's) first slot from its start
    FreeSlot* freeList = nullptr;
    char* carve = nullptr;     // next unused byte of the newest block
    char* carveEnd = nullptr;  // end of the newest block (of its segment's slots)
    // With companions: the head every segment of the size class takes, the end of a segment's
    // slots (from its start), and the next segment of the newest block and that block's end.
    BlockMemory::CompanionSegment segment{};
    std::size_t slotsEnd = 0;
    char* nextSegment = nullptr;
    char* blockEnd = nullptr;
    BlockHeader* blocks = nullptr;
    std::size_t blockCount = 0;
    std::size_t slotsInUse = 0;
};

BlockMemory::BlockMemory(std::size_t blockSize, const char* name, std::size_t granule, bool largePages,
                         std::size_t lineOffset, std::size_t companionBytes)
    : name_(name), blockSize_(std::max(blockSize, kMinBlockSize)), granule_(granule == 8 ? 8 : 16),
      largePages_(largePages), lineOffset_(lineOffset), companionBytes_(companionBytes) {
    if (lineOffset_ != kAnyLineOffset && (lineOffset_ >= kLineSize || lineOffset_ % granule_ != 0))
        throw std::invalid_argument("BlockMemory: a line offset lies within a line and is a multiple of the granule");
    if (companionBytes_ != 0) {
        if (companionBytes_ < 8 || companionBytes_ > kLineSize || (companionBytes_ & (companionBytes_ - 1)) != 0)
            throw std::invalid_argument("BlockMemory: a companion is a power of two from 8 to 64 bytes");
        blockSize_ = kCompanionSegmentSize;
    }
    largestSmall_ = blockSize_ / 4 / granule_ * granule_;
    classCount_ = largestSmall_ / granule_ + 1; // index 0 stands for requests of 0 bytes
    classes_ = static_cast<std::atomic<SizeClass*>*>(memory::imalloc(classCount_ * sizeof(std::atomic<SizeClass*>)));
    for (std::size_t i = 0; i < classCount_; ++i) new (&classes_[i]) std::atomic<SizeClass*>(nullptr);
}

BlockMemory::~BlockMemory() {
    for (std::size_t i = 0; i < classCount_; ++i) {
        SizeClass* c = classes_[i].load(std::memory_order_acquire);
        if (!c) continue;
        for (BlockHeader* b = c->blocks; b;) {
            BlockHeader* next = b->next;
            memory::ifree(b);
            b = next;
        }
        c->~SizeClass();
        memory::ifree(c);
    }
    memory::ifree(classes_);
}

BlockMemory::SizeClass& BlockMemory::sizeClass(std::size_t index) {
    std::atomic<SizeClass*>& entry = classes_[index];
    SizeClass* c = entry.load(std::memory_order_acquire);
    if (c) return *c;
    // Two threads may race to make the first entry of a size: one wins, the other's is dropped.
    auto* made = new (memory::imallocAligned(sizeof(SizeClass), alignof(SizeClass))) SizeClass;
    made->slotSize = std::max<std::size_t>(index, 1) * granule_;
    // Slots of whole lines keep the offset of the first one: it is moved to the pool's offset
    // within a line (blocks start on a line), the bytes before it staying unused.
    const std::size_t header = companionBytes_ != 0 ? kSegmentHeader : kBlockHeader;
    made->firstSlot = header;
    if (lineOffset_ != kAnyLineOffset && made->slotSize % kLineSize == 0)
        made->firstSlot += (lineOffset_ + kLineSize - header % kLineSize) % kLineSize;
    if (companionBytes_ != 0) {
        // As many slots as fit with their companions, which start on their own alignment.
        const std::size_t size = made->slotSize;
        const std::size_t fitting = slotsPerSegment(made->firstSlot, size, companionBytes_);
        made->slotsEnd = made->firstSlot + fitting * size;
        BlockMemory::CompanionSegment& segment = made->segment;
        segment.firstSlot = static_cast<std::uint32_t>(made->firstSlot);
        segment.companionOffset =
            static_cast<std::uint32_t>(companionsOffset(made->firstSlot, size, companionBytes_, fitting));
        segment.shift = static_cast<std::uint32_t>(std::countr_zero(size));
        segment.inverse = inverseOf(size >> segment.shift);
        segment.companionShift = static_cast<std::uint32_t>(std::countr_zero(companionBytes_));
    }
    if (entry.compare_exchange_strong(c, made, std::memory_order_acq_rel, std::memory_order_acquire)) return *made;
    made->~SizeClass();
    memory::ifree(made);
    return *c;
}

void* BlockMemory::alloc(std::size_t size) {
    if (size > largestSmall_) {
        if (companionBytes_ != 0) throw std::bad_alloc();
        void* p = memory::imallocAligned(size, granule_);
        largeBytes_.fetch_add(size, std::memory_order_relaxed);
        return p;
    }
    SizeClass& c = sizeClass((size + granule_ - 1) / granule_);
    std::lock_guard<SpinLock> lock(c.lock);
    if (FreeSlot* s = c.freeList) {
        c.freeList = s->next;
        ++c.slotsInUse;
        return s;
    }
    if (static_cast<std::size_t>(c.carveEnd - c.carve) < c.slotSize) {
        // The allocator call under the lock is rare (once per block) and keeps the carve simple.
        if (companionBytes_ != 0) {
            carveSegment(c);
        } else {
            std::size_t bytes = 0;
            char* block = takeBlock(c, blockSize_, kBlockAlignment, bytes);
            c.carve = block + c.firstSlot;
            c.carveEnd = block + bytes;
        }
    }
    void* p = c.carve;
    c.carve += c.slotSize;
    ++c.slotsInUse;
    return p;
}

char* BlockMemory::takeBlock(SizeClass& c, std::size_t smallBytes, std::size_t smallAlignment, std::size_t& bytes) {
    const bool large = largePages_ && c.blockCount >= kNormalBlocks;
    bytes = large ? kLargeBlockSize : smallBytes;
    // A large block is one the process allocator places on huge pages and offers to the system
    // as such.
    void* memory = memory::imallocAligned(bytes, large ? kLargePageSize : smallAlignment);
    auto* block = static_cast<BlockHeader*>(memory);
    block->next = c.blocks;
    c.blocks = block;
    ++c.blockCount;
    return static_cast<char*>(memory);
}

void BlockMemory::carveSegment(SizeClass& c) {
    if (c.nextSegment == c.blockEnd) {
        std::size_t bytes = 0;
        c.nextSegment = takeBlock(c, kCompanionSegmentSize, kCompanionSegmentSize, bytes);
        c.blockEnd = c.nextSegment + bytes;
    }
    char* segment = c.nextSegment;
    c.nextSegment += kCompanionSegmentSize;
    // The block's link, in the first segment's first bytes, stays.
    auto* head = reinterpret_cast<CompanionSegment*>(segment);
    void* const link = head->blockLink;
    *head = c.segment;
    head->blockLink = link;
    c.carve = segment + c.firstSlot;
    c.carveEnd = segment + c.slotsEnd;
}

void BlockMemory::free(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size > largestSmall_) {
        largeBytes_.fetch_sub(size, std::memory_order_relaxed);
        memory::ifree(p);
        return;
    }
    // The size class exists: p came from it.
    SizeClass& c = *classes_[(size + granule_ - 1) / granule_].load(std::memory_order_acquire);
    std::lock_guard<SpinLock> lock(c.lock);
    auto* s = static_cast<FreeSlot*>(p);
    s->next = c.freeList;
    c.freeList = s;
    --c.slotsInUse;
}

std::size_t BlockMemory::bytesInUse() const {
    std::size_t total = largeBytes_.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < classCount_; ++i)
        if (SizeClass* c = classes_[i].load(std::memory_order_acquire)) {
            std::lock_guard<SpinLock> lock(c->lock);
            total += c->slotsInUse * (c->slotSize + companionBytes_);
        }
    return total;
}

std::size_t BlockMemory::blockCount() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < classCount_; ++i)
        if (SizeClass* c = classes_[i].load(std::memory_order_acquire)) {
            std::lock_guard<SpinLock> lock(c->lock);
            total += c->blockCount;
        }
    return total;
}

} // namespace kavoro
