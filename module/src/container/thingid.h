#pragma once
// The id part of a model object's record: the object's 64-bit id through the archive, so that
// a restored object carries its stored id before a container takes it in.

#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/thing.h"

namespace kavoro {

inline void archiveThingID(IArchive& archive, ThingID& thing) {
    quint64 id = thing.ThingID::getID();
    archive & id;
    if (archive.isRestore()) thing.setID(id);
}

// The thing's place among the objects the archive numbers, so that pointers to it saved by
// other records find it again: saving writes its index, restoring reads the index and stores
// the thing under it, remapping passes.
inline void archiveThingPointer(IArchive& archive, IThing* thing) {
    qint64 index = archive.isSave() ? archive.lookupPointer(thing, false) : 0;
    archive & index;
    if (archive.isRestore()) archive.storePointer(index, thing);
}

} // namespace kavoro
