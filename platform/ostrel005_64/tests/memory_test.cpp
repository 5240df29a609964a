#include "ostrel005_64/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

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
