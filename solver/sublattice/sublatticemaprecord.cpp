#include "sublattice/sublatticemaprecord.h"

#include "facade/latticeinterface.h"

#include <QByteArray>
#include <QDataStream>

#include <algorithm>

namespace voduzavavedur {

namespace {

// The lattice block's minor version as the facade restored it; a build's own without a facade.
int restoredMinorVersion() {
    LatticeInterface* facade = LatticeInterface::me_;
    return facade != nullptr ? facade->minorRestoredVersion() : 12;
}

} // namespace

int SubLatticeMapRecord::recordSize() { return restoredMinorVersion() < 10 ? 16 : 40; }

void SubLatticeMapRecord::unpackList(QVector<SubLatticeMapRecord>& list, const char* buffer, const int& n,
                                     const int& size) {
    const bool withPoint = restoredMinorVersion() >= 10;
    if (buffer == nullptr || n <= 0 || size < (withPoint ? 40 : 16)) return;
    const int fields = withPoint ? 40 : 16;
    const QByteArray bytes = QByteArray::fromRawData(buffer, qsizetype(n) * size);
    QDataStream in(bytes);
    for (int i = 0; i < n; ++i) {
        SubLatticeMapRecord record;
        in >> record.key >> record.value;
        if (withPoint) {
            double x = 0.0, y = 0.0, z = 0.0;
            in >> x >> y >> z;
            record.point = kavoro::DVect(x, y, z);
        }
        // A wider slot holds more than the record; the next record starts at the next slot.
        if (size > fields) in.skipRawData(size - fields);
        list.append(record);
    }
}

int SubLatticeMapRecord::countLive(const QVector<SubLatticeMapRecord>& list) {
    return static_cast<int>(
        std::count_if(list.begin(), list.end(), [](const SubLatticeMapRecord& r) { return r.excluded == 0; }));
}

} // namespace voduzavavedur
