#pragma once
// A record of the sub-lattice grid's node map lists: a key, a value and a point, with a mark
// that keeps the record through a partial clear of the grid.  Records travel as big-endian
// QDataStream records of the key, the value and, in lattice blocks of minor version 10 or
// later, the point; the mark never travels.

#include "ostrel005_64/vect.h"

#include <QVector>
#include <QtGlobal>

namespace voduzavavedur {

struct SubLatticeMapRecord {
    qint64 key = 0;
    double value = 0.0;
    kavoro::DVect point;
    quint8 excluded = 0;  // 1: kept by a partial clear of the grid

    // Bytes of one record in a buffer: 16 for a restored lattice block of minor version below
    // 10, else 40.
    static int recordSize();
    // Decodes n records of size bytes each from buffer (read in place, not copied) and appends
    // them to list, marks cleared; the list keeps its earlier records.  A size that does not
    // hold the fields the version stores decodes nothing.
    static void unpackList(QVector<SubLatticeMapRecord>& list, const char* buffer, const int& n, const int& size);
    // Records whose mark is clear.
    static int countLive(const QVector<SubLatticeMapRecord>& list);
};

// An entry of the grid's table of map lists; changed marks a list changed since the last
// partial clear.
struct SubLatticeMapList {
    QVector<SubLatticeMapRecord> records;
    bool changed = false;
};

} // namespace voduzavavedur
