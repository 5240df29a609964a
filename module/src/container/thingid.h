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

} // namespace kavoro
