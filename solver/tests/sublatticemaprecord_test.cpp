// The records of the sub-lattice grid's node map lists: their size in a buffer by the restored
// lattice block's version, their decoding, the count of unmarked records, and what the grid's
// partial and full clears leave of the lists.

#include "facadetesting.h"

#include "facade/latticeinterface.h"
#include "sublattice/gridsb.h"
#include "sublattice/sublatticemaprecord.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <gtest/gtest.h>

namespace sublatticemaprecord_test {

using voduzavavedur::GridSB;
using voduzavavedur::SubLatticeMapList;
using voduzavavedur::SubLatticeMapRecord;
using kavoro::DVect;

class MapRecords : public ::testing::Test {
protected:
    void SetUp() override { saved = version; }
    void TearDown() override { version = saved; }
    // Three records packed as a lattice block of that version stores them, behind a record
    // that the list already holds.
    static QByteArray packed(bool withPoints) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (int i = 1; i <= 3; ++i) {
            out << qint64(100 * i) << 0.5 * i;
            if (withPoints) out << 1.0 * i << 2.0 * i << -3.0 * i;
        }
        return bytes;
    }

    int& version = facadetest::facade().minorRestoredVersion();
    int saved = 0;
};

TEST_F(MapRecords, RecordsTakeTheSizeAndFieldsOfTheRestoredVersion) {
    const struct {
        int version;
        int size;
        bool points;
    } cases[] = {{9, 16, false}, {10, 40, true}, {12, 40, true}};
    for (const auto& c : cases) {
        version = c.version;
        SCOPED_TRACE(c.version);
        ASSERT_EQ(SubLatticeMapRecord::recordSize(), c.size);
        const QByteArray bytes = packed(c.points);
        ASSERT_EQ(bytes.size(), 3 * c.size);
        QVector<SubLatticeMapRecord> list(1);
        list[0].key = 7;
        list[0].excluded = 1;
        SubLatticeMapRecord::unpackList(list, bytes.constData(), 3, SubLatticeMapRecord::recordSize());
        ASSERT_EQ(list.size(), 4);
        EXPECT_EQ(list[0].key, 7) << "earlier records stay";
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(list[i].key, 100 * i);
            EXPECT_EQ(list[i].value, 0.5 * i);
            EXPECT_EQ(list[i].point, c.points ? DVect(1.0 * i, 2.0 * i, -3.0 * i) : DVect());
            EXPECT_EQ(list[i].excluded, 0);
        }
        EXPECT_EQ(SubLatticeMapRecord::countLive(list), 3);
        // A size that cannot hold the version's fields decodes nothing.
        SubLatticeMapRecord::unpackList(list, bytes.constData(), 3, c.size - 8);
        EXPECT_EQ(list.size(), 4);
    }
    QVector<SubLatticeMapRecord> excluded(2);
    for (SubLatticeMapRecord& r : excluded) r.excluded = 1;
    EXPECT_EQ(SubLatticeMapRecord::countLive(excluded), 0);
}

TEST_F(MapRecords, PartialClearKeepsTheMarkedRecordsOfChangedListsAndFullClearDropsAll) {
    GridSB grid;
    const auto list = [](std::initializer_list<quint8> marks, bool changed) {
        SubLatticeMapList entry;
        qint64 key = 0;
        for (quint8 m : marks) {
            SubLatticeMapRecord r;
            r.key = ++key;
            r.excluded = m;
            entry.records.append(r);
        }
        entry.changed = changed;
        return entry;
    };
    grid.mapLists()[1] = list({0, 1, 0, 1}, true);  // changed, with marked records
    grid.mapLists()[2] = list({0, 0}, true);        // changed, none marked
    grid.mapLists()[3] = list({0, 1}, false);       // unchanged
    grid.clear(false);
    const auto keys = [](const SubLatticeMapList& e) {
        QVector<qint64> k;
        for (const SubLatticeMapRecord& r : e.records) k << r.key;
        return k;
    };
    EXPECT_EQ(keys(grid.mapLists()[1]), (QVector<qint64>{2, 4}));
    EXPECT_EQ(keys(grid.mapLists()[2]), (QVector<qint64>{1, 2}));
    EXPECT_EQ(keys(grid.mapLists()[3]), (QVector<qint64>{1, 2}));
    for (const SubLatticeMapList& e : grid.mapLists()) EXPECT_FALSE(e.changed);
    grid.clear(true);
    EXPECT_TRUE(grid.mapLists().isEmpty());
}

} // namespace sublatticemaprecord_test
