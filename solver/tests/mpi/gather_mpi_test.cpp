// Element buffers of every rank gathered to rank 0: each id once, the lowest rank's copy kept,
// empty ranks skipped, the other ranks' maps untouched.

#include "mpi/mpigatherdata.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <string>

namespace gather_mpi_test {

using didodave::GatherElement;
using didodave::MPIGatherData;

// Appends an element whose buffer is text.
void add(QByteArray& bytes, QVector<GatherElement>& table, qint64 id, const std::string& text) {
    bytes.append(text.data(), qsizetype(text.size()));
    table.append(GatherElement{id, qint64(text.size()), nullptr});
}

TEST(GatherToRankZero, EveryIdOnceWithTheLowestRanksBytes) {
    MPIGatherData gather;
    const int rank = gather.rank();
    ASSERT_GE(gather.size(), 2);
    // Rank r sends ids 10 r .. 10 r + r (rank 0 one element) and the shared id 1000 with its
    // rank in the text; the last rank sends nothing at all when there are more than two.
    QByteArray bytes;
    QVector<GatherElement> table;
    const bool lastIsEmpty = gather.size() > 2;
    const bool empty = lastIsEmpty && rank == gather.size() - 1;
    if (!empty) {
        for (int k = 0; k <= rank; ++k) add(bytes, table, 10 * rank + k, std::string(std::size_t(5 + 40 * k), char('a' + k)));
        add(bytes, table, 1000, "from rank " + std::to_string(rank));
    }
    QMap<qint64, GatherElement> out;
    out.insert(-5, GatherElement{-5, 0, nullptr});  // the map is added to, never emptied
    gather.gatherToMap(bytes, table, out);

    if (rank != 0) {
        EXPECT_EQ(out.size(), 1);
        return;
    }
    const int senders = lastIsEmpty ? gather.size() - 1 : gather.size();
    int expected = 2;  // the caller's entry and the shared id
    for (int r = 0; r < senders; ++r) expected += r + 1;
    EXPECT_EQ(out.size(), expected);
    ASSERT_TRUE(out.contains(1000));
    EXPECT_EQ(std::string(out[1000].data, std::size_t(out[1000].size)), "from rank 0");
    for (int r = 0; r < senders; ++r)
        for (int k = 0; k <= r; ++k) {
            const qint64 id = 10 * r + k;
            ASSERT_TRUE(out.contains(id)) << id;
            EXPECT_EQ(std::string(out[id].data, std::size_t(out[id].size)), std::string(std::size_t(5 + 40 * k), char('a' + k)));
        }
    if (lastIsEmpty) {
        EXPECT_EQ(gather.byteCounts().back(), 0);
        EXPECT_EQ(gather.elementCounts().back(), 0);
    }
}

TEST(GatherToRankZero, NothingAnywhereGivesNothing) {
    MPIGatherData gather;
    QMap<qint64, GatherElement> out;
    gather.gatherToMap(QByteArray(), {}, out);
    EXPECT_TRUE(out.isEmpty());
}

}  // namespace gather_mpi_test
