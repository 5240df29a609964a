// The packed form of a gather: whole 128-byte blocks, 12-byte headers, and a reader that
// refuses elements running past their data.

#include "mpi/mpigatherdata.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <cstring>

namespace mpigather_test {

using didodave::GatherElement;
using didodave::MPIGatherData;

TEST(GatherPacking, ElementsFillWholeBlocks) {
    // 12 + 116 bytes is exactly one block; one byte more takes two; two elements share blocks.
    const struct {
        std::vector<qint64> sizes;
        qsizetype blocks;
    } cases[] = {{{}, 0}, {{116}, 1}, {{117}, 2}, {{0}, 1}, {{50, 54}, 1}, {{50, 55}, 2}};
    for (const auto& c : cases) {
        QByteArray bytes;
        QVector<GatherElement> table;
        for (qint64 s : c.sizes) {
            bytes.append(QByteArray(qsizetype(s), 'x'));
            table.append(GatherElement{7, s, nullptr});
        }
        EXPECT_EQ(MPIGatherData::pack(bytes, table).size(), c.blocks * MPIGatherData::kBlockBytes) << c.sizes.size();
    }
}

TEST(GatherPacking, ReadsBackWhatItPackedAndKeepsTheFirstCopy) {
    const QByteArray bytes("abcdefgXYZ");
    const QVector<GatherElement> table{{42, 7, nullptr}, {-3, 0, nullptr}, {42, 3, nullptr}};
    const QByteArray packed = MPIGatherData::pack(bytes, table);
    QMap<qint64, GatherElement> out;
    MPIGatherData::unpack(packed.constData(), packed.size(), 3, out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(QByteArray(out[42].data, out[42].size), QByteArray("abcdefg"));
    EXPECT_EQ(out[-3].size, 0);
}

TEST(GatherPacking, RefusesInconsistentInput) {
    // Sizes that do not add up to the buffer, a negative size, and a reader asked for more
    // elements than the data holds.
    EXPECT_THROW(MPIGatherData::pack(QByteArray("abc"), {{1, 4, nullptr}}), kavoro::Exception);
    EXPECT_THROW(MPIGatherData::pack(QByteArray(), {{1, -1, nullptr}}), kavoro::Exception);
    const QByteArray packed = MPIGatherData::pack(QByteArray("abc"), {{1, 3, nullptr}});
    QMap<qint64, GatherElement> out;
    EXPECT_THROW(MPIGatherData::unpack(packed.constData(), 15, 2, out), kavoro::Exception);
    QByteArray forged = packed;
    const qint32 huge = 1000;
    std::memcpy(forged.data() + 8, &huge, 4);
    EXPECT_THROW(MPIGatherData::unpack(forged.constData(), forged.size(), 1, out), kavoro::Exception);
}

}  // namespace mpigather_test
