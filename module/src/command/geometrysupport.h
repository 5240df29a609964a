#pragma once
// What the geometry command's handlers share: the geometry list and its sets, looked up the
// one way every handler does it.

#include "geometry/geometry.h"
#include "geometry/geomset.h"

#include <QList>

namespace didodave::geometrysupport {

// The process's geometry list, or null.
inline kavoro3d::Geometry* list() { return kavoro3d::Geometry::instance(); }

// The current set of the list (made when there is none).
inline kavoro3d::GeomSet* currentSet() { return list()->current(); }

// The set of that name, or null.
inline kavoro3d::GeomSet* findSet(const QString& name) { return list()->lookupWithName(name); }

// The set of that name, made (next free id) when there is none.
inline kavoro3d::GeomSet* findOrMakeSet(const QString& name) {
    kavoro3d::GeomSet* set = findSet(name);
    return set ? set : list()->create(name, 0);
}

// Takes the set out of the list (it stops being current) and destroys it with its elements.
inline void destroySet(kavoro3d::GeomSet* set) { list()->removeSet(set); }

// The sets in the list's order.
inline QList<const kavoro3d::GeomSet*> allSets() {
    QList<const kavoro3d::GeomSet*> sets;
    for (const kavoro3d::GeomSet& set : *list()) sets.append(&set);
    return sets;
}

} // namespace didodave::geometrysupport
