// Grouping of model objects by the surfaces that the ray from each of them crosses.
#include "geometry/geometry.h"
#include "geometry/projectedcellspace.h"

#include "parse/terminal.h"
#include "pelmar005_64/irangelist.h"

#include <QVarLengthArray>

#include <cmath>

namespace kavoro3d {

namespace {

void reportProgress(int percent, const QString& text) {
    if (Terminal::exists()) Terminal::instance().progress(percent, text);
}

// Hands the host its chance to stop the loop every so many objects.
void groupingInterruptCheck(quint64 k) {
    if (k % 4096 == 0 && Terminal::exists()) Terminal::instance().interruptCheck();
}

} // namespace

// Names a group for each selected object after the surfaces its ray hits and returns how many
// objects were selected, those without a hit included. A null container gives no iterator, so the
// loop is skipped and the result is 0.
quint64 Geometry::assignGroupsByProjection(kavoro::IContainer* container, const kavoro::DVect& direction,
                                           const QList<const IGeomSet*>& sets, unsigned slot, const IRange* range) {
    GeometryProjectedCellSpace space;
    space.projection(direction);
    for (const IGeomSet* set : sets) {
        // Null entries, and those that do not convert to GeomSet, are passed over.
        const auto* s = set ? static_cast<const GeomSet*>(set->getIThing()->convertToType(GeomSet::type_)) : nullptr;
        if (s) space.addSet(s);
    }
    space.validate(true);
    const quint64 total = container ? container->getSize() : 0;
    reportProgress(-1, QStringLiteral("Assigning groups..."));
    QSet<Intersection> hits;
    // Indexed by surface ID and kept from one object to the next; it grows when a higher ID turns
    // up and does not shrink again.
    QVarLengthArray<unsigned, 32> counts(32);
    quint64 selected = 0;
    int lastPercent = -1;
    quint64 k = 0;
    kavoro::IContainer::IOpaqueIterator* it = container ? container->acquire() : nullptr;
    try {
        if (it && !container->atEnd(it)) {
            do {
                groupingInterruptCheck(k);
                const int percent = static_cast<int>(float(k) * 100.0f / float(total));
                // Reporting only when the whole percentage changes keeps the calls few: with
                // 100000 objects it moves once in about 1000.
                if (percent != lastPercent) {
                    reportProgress(std::clamp(percent, 0, 100), QString());
                    lastPercent = percent;
                }
                kavoro::IThing* item = container->get(it);
                auto* thing = item ? static_cast<kavoro::Thing*>(item->convertToType(kavoro::Thing::typeId)) : nullptr;
                // Without a range every object counts.
                if (thing && (!range || range->isIn(thing))) {
                    ++selected;
                    if (space.findIntersections(thing->getLocation(), &hits) == 0) {
                        thing->addGroup(QStringLiteral("No Intersections"), slot);
                    } else {
                        // The counts of the previous object are still here and would leak into
                        // this name.
                        std::fill(counts.begin(), counts.end(), 0u);
                        unsigned highest = 0;
                        for (const Intersection& hit : hits) {
                            if (hit.surfaceID >= unsigned(counts.size())) counts.resize(hit.surfaceID + 1, 0u);
                            ++counts[hit.surfaceID];
                            highest = std::max(highest, hit.surfaceID);
                        }
                        QString name;
                        // Going up by ID makes the name independent of the order in which the set
                        // yields its hits, so objects that cross the same surfaces equally often
                        // share a group. Two hits on surface 2 and one on surface 5 give "(2,2)
                        // (5,1)".
                        for (unsigned s = 0; s <= highest; ++s) {
                            if (counts[s] == 0) continue;
                            if (!name.isEmpty()) name += QLatin1Char(' ');
                            name += QStringLiteral("(%1,%2)").arg(s).arg(counts[s]);
                        }
                        thing->addGroup(name, slot);
                    }
                }
                container->increment(it);
                ++k;
            } while (!container->atEnd(it));
        }
    } catch (...) {
        // The iterator goes back to the container before the exception travels on; groups already
        // given stay.
        if (it) container->release(it);
        throw;
    }
    if (it) container->release(it);
    reportProgress(101, QString());
    return selected;
}

} // namespace kavoro3d
