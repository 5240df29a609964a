#include "pelmar005_64/blockmemory.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace blockmemory_test {

using kavoro::BlockMemory;


// A model object with its own pool, as the element classes route theirs; the derived class
// is larger and lands in another size class of the same pool.
class Element {
public:
    static BlockMemory pool;
    static void* operator new(std::size_t size) { return pool.alloc(size); }
    static void operator delete(void* p, std::size_t size) { pool.free(p, size); }
    explicit Element(int id) : id_(id) {}
    virtual ~Element() = default;
    virtual int weight() const { return id_; }

protected:
    int id_;
};

class HeavyElement : public Element {
public:
    explicit HeavyElement(int id) : Element(id) { std::memset(payload_, 0xAB, sizeof payload_); }
    int weight() const override { return id_ + payload_[sizeof payload_ - 1]; }

private:
    unsigned char payload_[100];
};

BlockMemory Element::pool(4096, "elementMemory");

std::size_t rounded(std::size_t size) { return (size + 15) / 16 * 16; }

TEST(BlockMemory, FreedSlotsAreReusedWithoutNewBlocks) {
    BlockMemory pool(4096, "test");
    EXPECT_STREQ(pool.name(), "test");
    std::vector<void*> small, medium;
    std::set<void*> first;
    for (int i = 0; i < 1000; ++i) {
        small.push_back(pool.alloc(40));  // 48 bytes a slot
        medium.push_back(pool.alloc(72)); // 80 bytes a slot
        first.insert(small.back());
        first.insert(medium.back());
    }
    EXPECT_EQ(first.size(), 2000u);
    EXPECT_EQ(pool.bytesInUse(), 1000u * 48 + 1000u * 80);
    const std::size_t blocks = pool.blockCount();
    EXPECT_GT(blocks, 0u);

    for (void* p : small) pool.free(p, 40);
    for (void* p : medium) pool.free(p, 72);
    pool.free(nullptr, 40);
    EXPECT_EQ(pool.bytesInUse(), 0u);

    std::set<void*> second;
    for (int i = 0; i < 1000; ++i) {
        second.insert(pool.alloc(33)); // same 48-byte class as 40
        second.insert(pool.alloc(80));
    }
    EXPECT_EQ(pool.blockCount(), blocks);
    EXPECT_EQ(second, first);
}

TEST(BlockMemory, SlotsAreAlignedAndLargeRequestsBypassTheBlocks) {
    // The default granule of 16 bytes, and the 8 bytes of pools for objects of 8-byte
    // alignment, whose slots of 152 bytes then follow each other without a gap.
    for (const std::size_t granule : {std::size_t(16), std::size_t(8)}) {
        SCOPED_TRACE(granule);
        BlockMemory pool(4096, "test", granule);
        EXPECT_EQ(pool.granule(), granule);
        const auto aligned = [granule](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % granule == 0; };
        std::vector<std::pair<void*, std::size_t>> taken;
        std::size_t expected = 0;
        for (std::size_t size = 0; size <= 1024; size += 7) { // up to a quarter of a block: carved
            void* p = pool.alloc(size);
            EXPECT_TRUE(aligned(p)) << size;
            std::memset(p, 0x5A, size);
            taken.emplace_back(p, size);
            expected += (std::max<std::size_t>(size, 1) + granule - 1) / granule * granule;
        }
        void* quarter = pool.alloc(1024);
        taken.emplace_back(quarter, 1024);
        expected += 1024;
        EXPECT_EQ(pool.bytesInUse(), expected);

        const std::size_t blocks = pool.blockCount();
        for (std::size_t size : {1025u, 4096u, 100000u}) {
            void* p = pool.alloc(size);
            EXPECT_TRUE(aligned(p)) << size;
            std::memset(p, 0xA5, size);
            taken.emplace_back(p, size);
            expected += size;
        }
        EXPECT_EQ(pool.blockCount(), blocks);
        EXPECT_EQ(pool.bytesInUse(), expected);

        const auto* a = static_cast<char*>(pool.alloc(152));
        const auto* b = static_cast<char*>(pool.alloc(152));
        EXPECT_EQ(b - a, granule == 8 ? 152 : 160);
        pool.free(const_cast<char*>(a), 152);
        pool.free(const_cast<char*>(b), 152);
        for (auto [p, size] : taken) pool.free(p, size);
        EXPECT_EQ(pool.bytesInUse(), 0u);
    }
}

// A pool with a line offset starts every slot of a whole number of lines at that offset within
// a line, in the first block of a size and in later ones, normal or large, and for reused
// slots; other sizes are carved without gaps as in any pool.
TEST(BlockMemory, SlotsOfWholeLinesStartAtThePoolsLineOffset) {
    constexpr std::size_t kLine = BlockMemory::kLineSize;
    const auto offset = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kLine; };
    struct Case {
        std::size_t granule;
        std::size_t lineOffset;
        bool largePages;
    };
    for (const Case c : {Case{8, 32, true}, Case{8, 0, false}, Case{16, 48, false}, Case{8, 56, true}}) {
        SCOPED_TRACE(testing::Message() << "granule " << c.granule << " offset " << c.lineOffset);
        BlockMemory pool(4096, "test", c.granule, c.largePages, c.lineOffset);
        EXPECT_EQ(pool.lineOffset(), c.lineOffset);
        // Enough slots of each whole-line size to fill the normal blocks and start a large one.
        std::vector<std::pair<void*, std::size_t>> taken;
        for (const std::size_t size : {std::size_t(64), std::size_t(128), std::size_t(192)}) {
            const std::size_t count = (BlockMemory::kNormalBlocks + 1) * 4096 / size;
            for (std::size_t i = 0; i < count; ++i) {
                void* p = pool.alloc(size);
                ASSERT_EQ(offset(p), c.lineOffset) << size << " #" << i;
                std::memset(p, static_cast<int>(taken.size() & 0xff), size);
                taken.emplace_back(p, size);
            }
        }
        // Slots of other sizes follow each other directly.
        const auto* a = static_cast<char*>(pool.alloc(136));
        const auto* b = static_cast<char*>(pool.alloc(136));
        EXPECT_EQ(b - a, c.granule == 8 ? 136 : 144);
        // Slots never overlap: each kept its bytes.
        for (std::size_t i = 0; i < taken.size(); ++i) {
            const auto* bytes = static_cast<const unsigned char*>(taken[i].first);
            ASSERT_EQ(bytes[0], static_cast<unsigned char>(i & 0xff)) << i;
            ASSERT_EQ(bytes[taken[i].second - 1], static_cast<unsigned char>(i & 0xff)) << i;
        }
        // A freed slot comes back where it was, on its offset.
        pool.free(taken[5].first, taken[5].second);
        EXPECT_EQ(pool.alloc(taken[5].second), taken[5].first);
        for (auto [p, size] : taken) pool.free(p, size);
        pool.free(const_cast<char*>(a), 136);
        pool.free(const_cast<char*>(b), 136);
        EXPECT_EQ(pool.bytesInUse(), 0u);
    }
    EXPECT_EQ(BlockMemory(4096, "test").lineOffset(), BlockMemory::kAnyLineOffset);
    // An offset outside a line, or off the granule, cannot be kept.
    for (const auto& [granule, lineOffset] : {std::pair<std::size_t, std::size_t>{8, 64}, {8, 12}, {16, 8}})
        EXPECT_THROW(BlockMemory(4096, "test", granule, false, lineOffset), std::invalid_argument)
            << granule << " " << lineOffset;
}

TEST(BlockMemory, ASizeClassTakesLargeBlocksAfterItsFirstBlocks) {
    constexpr std::size_t kBlock = 4096;
    constexpr std::size_t kSlot = 48;
    constexpr std::size_t perBlock = (kBlock - 16) / kSlot;
    constexpr std::size_t perLargeBlock = (BlockMemory::kLargeBlockSize - 16) / kSlot;
    constexpr std::size_t normalSlots = BlockMemory::kNormalBlocks * perBlock;
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        BlockMemory pool(kBlock, "test", 16, large);
        EXPECT_EQ(pool.largePages(), large);
        std::vector<void*> taken;
        for (std::size_t i = 0; i < normalSlots + perLargeBlock; ++i) {
            taken.push_back(pool.alloc(kSlot));
            std::memset(taken.back(), static_cast<int>(i & 0xff), kSlot);
        }
        // Another size keeps to small blocks while it holds few objects.
        void* other = pool.alloc(80);
        const std::size_t blocks = pool.blockCount();
        if (large) {
            // The first blocks of the size, then one large block for all the rest.
            EXPECT_EQ(blocks, BlockMemory::kNormalBlocks + 1 + 1);
            const std::uintptr_t first = address(taken[normalSlots]) - 16;
            EXPECT_EQ(first % BlockMemory::kLargePageSize, 0u);
            EXPECT_EQ(address(taken.back()) - address(taken[normalSlots]), (perLargeBlock - 1) * kSlot);
        } else {
            EXPECT_EQ(blocks, (normalSlots + perLargeBlock + perBlock - 1) / perBlock + 1);
        }
        // Every slot kept what was written to it.
        for (std::size_t i = 0; i < taken.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char*>(taken[i])[kSlot - 1], static_cast<unsigned char>(i & 0xff)) << i;
        EXPECT_EQ(pool.bytesInUse(), taken.size() * kSlot + 80);
        // Freed slots of either kind of block are reused before any new block is taken.
        pool.free(taken[3], kSlot);
        pool.free(taken.back(), kSlot);
        std::set<void*> again{pool.alloc(kSlot), pool.alloc(kSlot)};
        EXPECT_EQ(again, (std::set<void*>{taken[3], taken.back()}));
        EXPECT_EQ(pool.blockCount(), blocks);
        for (void* p : taken) pool.free(p, kSlot);
        pool.free(other, 80);
        EXPECT_EQ(pool.bytesInUse(), 0u);
    }
}

// companionOfSize for the slot sizes and companions of the test below, by their values.
void* companionOfSize(std::size_t slot, std::size_t companion, const void* p) {
    const auto of = [&](auto s, auto c) {
        return BlockMemory::companionOfSize<decltype(s)::value, decltype(c)::value>(p);
    };
    using C8 = std::integral_constant<std::size_t, 8>;
    using C32 = std::integral_constant<std::size_t, 32>;
    using C64 = std::integral_constant<std::size_t, 64>;
    const auto withSlot = [&](auto s) {
        return companion == 8 ? of(s, C8()) : companion == 32 ? of(s, C32()) : of(s, C64());
    };
    switch (slot) {
    case 128: return withSlot(std::integral_constant<std::size_t, 128>());
    case 96: return withSlot(std::integral_constant<std::size_t, 96>());
    case 40: return withSlot(std::integral_constant<std::size_t, 40>());
    default: return withSlot(std::integral_constant<std::size_t, 152>());
    }
}

TEST(BlockMemory, EverySlotHasACompanionOfItsOwnFoundFromItsAddress) {
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    const auto segmentOf = [&](const void* p) { return address(p) / BlockMemory::kCompanionSegmentSize; };
    // Slot sizes of a power of two, of an odd factor and of an odd size; companions of each
    // allowed size; segments of small blocks and of a large block.
    for (const std::size_t slot : {std::size_t(128), std::size_t(96), std::size_t(40), std::size_t(152)}) {
        for (const std::size_t companion : {std::size_t(8), std::size_t(32), std::size_t(64)}) {
            SCOPED_TRACE(std::to_string(slot) + " " + std::to_string(companion));
            BlockMemory pool(4096, "test", 8, true, BlockMemory::kAnyLineOffset, companion);
            EXPECT_EQ(pool.companionBytes(), companion);
            EXPECT_EQ(pool.blockSize(), BlockMemory::kCompanionSegmentSize);
            const std::size_t perSegment = (BlockMemory::kCompanionSegmentSize - 64) / (slot + companion);
            const std::size_t count = (BlockMemory::kNormalBlocks + 3) * perSegment;
            std::vector<char*> carved;
            std::vector<char*> companions;
            for (std::size_t i = 0; i < count; ++i) {
                carved.push_back(static_cast<char*>(pool.alloc(slot)));
                companions.push_back(static_cast<char*>(BlockMemory::companionOf(carved.back())));
                // The layout worked out from the size alone gives the same companion.
                ASSERT_EQ(companionOfSize(slot, companion, carved.back()), companions.back()) << i;
                std::memset(carved.back(), 0x5A, slot);
                std::memset(companions.back(), static_cast<int>(i & 0xff), companion);
            }
            EXPECT_EQ(pool.bytesInUse(), count * (slot + companion));
            // The first blocks are one segment each, then one large block holds the rest.
            EXPECT_EQ(pool.blockCount(), BlockMemory::kNormalBlocks + 1);
            std::size_t segments = 1;
            for (std::size_t i = 0; i < count; ++i) {
                const char* c = companions[i];
                ASSERT_EQ(address(c) % companion, 0u) << i;
                // In its slot's segment, past every slot of it, and after the companion of the
                // slot carved before it in the same segment.
                ASSERT_EQ(segmentOf(c), segmentOf(carved[i])) << i;
                ASSERT_EQ(segmentOf(c + companion - 1), segmentOf(carved[i])) << i;
                if (i > 0 && segmentOf(carved[i]) == segmentOf(carved[i - 1])) {
                    ASSERT_EQ(c - companions[i - 1], static_cast<std::ptrdiff_t>(companion)) << i;
                    ASSERT_EQ(carved[i] - carved[i - 1], static_cast<std::ptrdiff_t>(slot)) << i;
                } else if (i > 0) {
                    ++segments;
                }
                ASSERT_GT(address(c), address(carved[i]) + slot - 1) << i;
                // Nothing written later overwrote it, nor it a slot.
                ASSERT_EQ(static_cast<unsigned char>(c[companion - 1]), static_cast<unsigned char>(i & 0xff)) << i;
                ASSERT_EQ(carved[i][slot - 1], 0x5A) << i;
            }
            EXPECT_EQ(segments, (count + perSegment - 1) / perSegment);
            // A freed slot comes back with the same companion.
            pool.free(carved[7], slot);
            EXPECT_EQ(pool.alloc(slot), carved[7]);
            EXPECT_EQ(BlockMemory::companionOf(carved[7]), companions[7]);
            for (char* p : carved) pool.free(p, slot);
            EXPECT_EQ(pool.bytesInUse(), 0u);
        }
    }
    for (const std::size_t companion : {std::size_t(4), std::size_t(24), std::size_t(128)})
        EXPECT_THROW(BlockMemory(4096, "test", 8, false, BlockMemory::kAnyLineOffset, companion),
                     std::invalid_argument)
            << companion;
    // Requests beyond the segment's share have no companion to give.
    BlockMemory pool(4096, "test", 8, false, BlockMemory::kAnyLineOffset, 32);
    EXPECT_THROW(pool.alloc(BlockMemory::kCompanionSegmentSize / 2), std::bad_alloc);
}

TEST(BlockMemory, ThreadsNeverShareASlot) {
    BlockMemory pool(256000, "test");
    constexpr int kThreads = 8, kRounds = 20, kSlots = 2000;
    std::barrier sync(kThreads);
    std::vector<int> bad(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::pair<std::uint32_t*, std::size_t>> mine;
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kSlots; ++i) {
                    const std::size_t size = (i % 2 ? 24 : 56) + 4 * (t % 3);
                    auto* p = static_cast<std::uint32_t*>(pool.alloc(size));
                    for (std::size_t w = 0; w < size / 4; ++w) p[w] = std::uint32_t(t << 24 | i);
                    mine.emplace_back(p, size);
                }
                // Every thread holds its slots at once: a slot handed out twice has been overwritten.
                sync.arrive_and_wait();
                for (std::size_t i = 0; i < mine.size(); ++i)
                    for (std::size_t w = 0; w < mine[i].second / 4; ++w)
                        bad[t] += mine[i].first[w] != std::uint32_t(t << 24 | int(i));
                sync.arrive_and_wait();
                for (auto [p, size] : mine) pool.free(p, size);
                mine.clear();
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
    EXPECT_EQ(pool.bytesInUse(), 0u);
}

TEST(BlockMemory, ClassesOfSeveralSizesShareAPoolThroughTheirBase) {
    const std::size_t before = Element::pool.bytesInUse();
    std::vector<Element*> elements;
    for (int i = 0; i < 500; ++i) {
        if (i % 2)
            elements.push_back(new HeavyElement(i));
        else
            elements.push_back(new Element(i));
    }
    EXPECT_EQ(Element::pool.bytesInUse() - before, 250 * rounded(sizeof(Element)) + 250 * rounded(sizeof(HeavyElement)));
    long sum = 0;
    for (const Element* e : elements) sum += e->weight();
    EXPECT_EQ(sum, 499L * 500 / 2 + 250L * 0xAB);

    const std::size_t blocks = Element::pool.blockCount();
    for (Element* e : elements) delete e; // the virtual destructor passes the real size
    EXPECT_EQ(Element::pool.bytesInUse(), before);

    for (int i = 0; i < 500; ++i) elements[i] = i % 2 ? new HeavyElement(i) : new Element(i);
    EXPECT_EQ(Element::pool.blockCount(), blocks);
    for (Element* e : elements) delete e;
    EXPECT_EQ(Element::pool.bytesInUse(), before);
}

}  // namespace blockmemory_test
