#include "ostrel005_64/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>
#include <string>

using namespace kavoro::memory;

TEST(Memory, BlocksAreUsableAlignedAndDistinct) {
    void* a = imalloc(0); // a zero size still gives a unique block
    void* b = imalloc(0);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    ifree(a);
    ifree(b);
    ifree(nullptr); // ignored

    for (std::size_t alignment : {16u, 64u, 256u, 4096u}) {
        void* p = imallocAligned(100, alignment);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << alignment;
        static_cast<char*>(p)[99] = 1;
        ifree(p);
    }
}

TEST(Memory, ImpossibleRequestsThrowInsteadOfReturningNull) {
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
    EXPECT_THROW(imalloc(huge), std::bad_alloc);
    EXPECT_THROW(imallocAligned(huge, 64), std::bad_alloc);
}

namespace {

// The flags the kernel shows for the mapping that holds p ("hg": advised as huge pages), empty
// when /proc/self/smaps has no such mapping.
std::string mappingFlags(const void* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t low = 0;
        std::uintptr_t high = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> low >> dash >> high && dash == '-') {
            inside = address >= low && address < high;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8) + " ";
        }
    }
    return {};
}

} // namespace

// Blocks from kHugeBlockBytes on start on a huge page, hold every byte asked for, and where the
// system has transparent huge pages their whole huge pages are advised as such.
TEST(Memory, LargeBlocksLieOnHugePages) {
    const bool transparentHugePages = std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
    struct Case {
        std::size_t size;
        std::size_t alignment; // 0: imalloc
    };
    for (const Case c : {Case{kHugeBlockBytes, 0}, Case{kHugeBlockBytes + 1, 0}, Case{3 * kHugeBlockBytes + 12345, 64},
                         Case{kHugeBlockBytes, 4096}, Case{kHugeBlockBytes, kHugePageSize}}) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " alignment " << c.alignment);
        auto* p = static_cast<unsigned char*>(c.alignment == 0 ? imalloc(c.size) : imallocAligned(c.size, c.alignment));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kHugePageSize, 0u);
        std::memset(p, 0x5a, c.size);
        EXPECT_EQ(p[0], 0x5a);
        EXPECT_EQ(p[c.size - 1], 0x5a);
        if (transparentHugePages) {
            EXPECT_NE(mappingFlags(p).find(" hg "), std::string::npos) << mappingFlags(p);
            EXPECT_NE(mappingFlags(p + c.size / kHugePageSize * kHugePageSize - 1).find(" hg "), std::string::npos);
        }
        ifree(p);
    }
    // Kept on small pages, a large block is advised so (a system that gives every large mapping
    // huge pages would otherwise do so), and the next block after the switch back is huge again.
    if (transparentHugePages) {
        setLargeBlocksOnHugePages(false);
        auto* small = static_cast<unsigned char*>(imalloc(2 * kHugeBlockBytes));
        setLargeBlocksOnHugePages(true);
        auto* large = static_cast<unsigned char*>(imalloc(2 * kHugeBlockBytes));
        std::memset(small, 1, 2 * kHugeBlockBytes);
        EXPECT_NE(mappingFlags(small).find(" nh "), std::string::npos) << mappingFlags(small);
        EXPECT_EQ(mappingFlags(small).find(" hg "), std::string::npos) << mappingFlags(small);
        EXPECT_NE(mappingFlags(large).find(" hg "), std::string::npos) << mappingFlags(large);
        ifree(small);
        ifree(large);
    }
    // A size whose rounding to huge pages would wrap around is refused, not served small.
    const std::size_t huge = std::numeric_limits<std::size_t>::max() - 1;
    EXPECT_THROW(imalloc(huge), std::bad_alloc);
    EXPECT_THROW(imallocAligned(huge, 16), std::bad_alloc);
}
