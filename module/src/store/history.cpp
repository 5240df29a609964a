#include "store/history.h"

#include "container/thingid.h"
#include "pelmar005_64/iarchive.h"

#include <algorithm>

namespace kavoro3d {

History::History(quint64 id) : QObject(nullptr), kavoro::ThingID(id) {}

History::~History() = default;

const void* History::convertToType(kavoro::TType type) const {
    if (type == kavoro::IThing::typeId || type == kavoro::Thing::typeId || type == kavoro::ThingID::typeId)
        return getIThing();
    if (type == type_) return this;
    if (type == kavoro::IHistory::typeId) return static_cast<const kavoro::IHistory*>(this);
    return nullptr;
}

const kavoro::IHistory* History::getNext() const {
    const History* next = getLinkNext();
    return next ? static_cast<const kavoro::IHistory*>(next) : nullptr;
}

double History::getValue(quint64 step, qint64 position) {
    minStep_ = std::min(minStep_, step);
    maxStep_ = std::max(maxStep_, step);
    const double v = getCurrentValue();
    lastValue_ = v;
    // Comparisons with a NaN are false: such a sample leaves both bounds.
    if (v > maxValue_) maxValue_ = v;
    if (v < minValue_) minValue_ = v;
    startPosition_ = std::min(startPosition_, position);
    return v;
}

void History::reset() {
    minStep_ = noMinStep;
    maxStep_ = 0;
    minValue_ = std::numeric_limits<double>::max();
    maxValue_ = -std::numeric_limits<double>::max();
    startPosition_ = std::numeric_limits<qint64>::max();
}

void History::archive(kavoro::IArchive& archive) {
    archive.version(1, "History");
    kavoro::archiveThingID(archive, *this);
    qint32 index = storageIndex_;
    archive & index & minStep_ & maxStep_ & minValue_ & maxValue_ & startPosition_ & active_ & label_;
    storageIndex_ = index;
}

} // namespace kavoro3d
