/*
 * Checks an array that holds its first N elements inside the object and moves to the heap when it
 * outgrows them. The tests follow its capacity, the lifetime of its elements through copies and
 * moves, and arrays nested in arrays.
 */
#include "ostrel005_64/farray.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using kavoro::FArray;

TEST(FArray, GrowthRuleFromInlineRoom) {
    // Capacity after holding k elements, starting from the inline room of 32.
    struct Case {
        std::size_t from, k, expected;
    };
    // Capacity doubles up to 1048576 and then grows by 1000000 at a time: 3500000 elements need
    // 2048576, 3048576, then 4048576. Starting from 0, where doubling would get nowhere, still
    // gives 64 for 33 elements.
    const Case cases[] = {
        {32, 1, 32},           {32, 32, 32},          {32, 33, 64},           {32, 65, 128},
        {64, 100, 128},        {8, 33, 64},           {0, 33, 64},            {524288, 600000, 1048576},
        {1048576, 1048577, 2048576}, {1048576, 3500000, 4048576},
    };
    for (const Case& c : cases)
        EXPECT_EQ((FArray<int, 32>::grownCapacity(c.from, c.k)), c.expected) << c.from << " -> " << c.k;
}

TEST(FArray, StaysInlineUpToNThenMovesToHeap) {
    FArray<int, 4> a;
    for (int i = 0; i < 4; ++i) a.push_back(i);
    EXPECT_FALSE(a.onHeap());
    EXPECT_EQ(a.capacity(), 4u);
    a.push_back(4);
    EXPECT_TRUE(a.onHeap());
    EXPECT_EQ(a.capacity(), 8u); // max(8, 4)
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], i);
    a.clearAndRelease();
    EXPECT_FALSE(a.onHeap());
    EXPECT_EQ(a.size(), 0u);
}

TEST(FArray, NonTrivialElementsAreCopiedMovedAndDestroyed) {
    // The use count shows how many elements are alive, plus one for this pointer. Copying adds 40,
    // moving adds none, resize(10) destroys 30, and the assignment replaces 40 elements by 10,
    // leaving 1 + 10 + 10 = 21.
    auto counter = std::make_shared<int>(0);
    {
        FArray<std::shared_ptr<int>, 2> a;
        for (int i = 0; i < 40; ++i) a.push_back(counter);
        EXPECT_EQ(counter.use_count(), 41);
        FArray<std::shared_ptr<int>, 2> b(a);
        EXPECT_EQ(counter.use_count(), 81);
        FArray<std::shared_ptr<int>, 2> c(std::move(b));
        EXPECT_EQ(counter.use_count(), 81);
        EXPECT_EQ(b.size(), 0u);
        c.resize(10);
        EXPECT_EQ(counter.use_count(), 51);
        a = c;
        EXPECT_EQ(counter.use_count(), 21);
    }
    EXPECT_EQ(counter.use_count(), 1);
}

TEST(FArray, PushBackOfOwnElementWhileGrowing) {
    FArray<std::string, 2> a;
    const std::string first = "first element long enough to avoid small-string storage";
    a.push_back(first);
    a.push_back("second");
    a.push_back(a[0]); // the argument lives in the storage that growth replaces
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[2], a[0]);
}

// Inline elements live inside the object, so a move cannot just take over a heap pointer and has
// to move them one by one.
TEST(FArray, MoveOfInlineArrayMovesElements) {
    FArray<std::string, 4> a{"a", "b"};
    FArray<std::string, 4> b(std::move(a));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[1], "b");
    EXPECT_FALSE(b.onHeap());
}

TEST(FArray, NestedArraysOfArrays) {
    FArray<FArray<int, 2>, 2> lists;
    lists.resize(3);
    // List i gets 3i + 1 elements, that is 1, 4 and 7, so with inline room for two the first stays
    // inline and the others use the heap; both kinds must survive being moved.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i * 3; ++j) lists[i].push_back(j);
    lists.resize(5); // the outer array moves to the heap, moving the inner ones
    EXPECT_EQ(lists[2].size(), 7u);
    EXPECT_EQ(lists[2][6], 6);
    EXPECT_TRUE(lists[4].empty());
}
