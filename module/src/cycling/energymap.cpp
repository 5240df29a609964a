/*
 * Holds named energy totals in two maps: one from index to partition, which owns the objects, and
 * one from name to index. A lookup by name goes through the index, so both maps must change
 * together. New partitions all enter through addPartitionNoCheck, while copying and restoring fill
 * the maps directly to keep the indices they were given.
 */
#include "cycling/energymap.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

void EnergyPartition::archive(kavoro::IArchive& archive) {
    archive.version(0, "EnergyPartition");
    archive & value_ & name_ & reset_;
}

EnergyMap::EnergyMap() : d_(new Data) {}

// The assignment clears and fills d_, so an empty Data must exist first.
EnergyMap::EnergyMap(const EnergyMap& other) : d_(new Data) { *this = other; }

EnergyMap& EnergyMap::operator=(const EnergyMap& other) {
    // Without this test clear() would delete the very partitions about to be copied.
    if (this == &other) return *this;
    clear();
    for (auto it = other.d_->byIndex.cbegin(); it != other.d_->byIndex.cend(); ++it) {
        // The copy keeps the other map's indices, so an index cached from that map finds the
        // partition of the same name here.
        d_->byIndex.insert(it.key(), new EnergyPartition(*it.value()));
        d_->byName.insert(it.value()->name(), it.key());
    }
    d_->nextIndex = other.d_->nextIndex;
    return *this;
}

EnergyMap::~EnergyMap() {
    qDeleteAll(d_->byIndex);
    delete d_;
}

EnergyPartition* EnergyMap::registerNew(const QString& name, bool reset, double value) {
    auto* p = new EnergyPartition;
    // The name must be set before the partition is added, because the name map takes its key from
    // it.
    p->name(name);
    p->reset(reset);
    p->value(value);
    addPartitionNoCheck(p);
    return p;
}

// The callers have made sure that the name is free. A second partition of one name would take over
// the name entry and leave the first reachable by index only.
void EnergyMap::addPartitionNoCheck(EnergyPartition* partition) {
    d_->byIndex.insert(d_->nextIndex, partition);
    d_->byName.insert(partition->name(), d_->nextIndex);
    ++d_->nextIndex;
}

EnergyPartition* EnergyMap::findOrCreatePartition(const QString& name, bool reset, double value) {
    // Only spaces are removed for this test; the name is stored as given. The value argument
    // counts only when a new partition is made, and an existing one keeps its total.
    if (QString(name).remove(QLatin1Char(' ')).isEmpty())
        throw kavoro::Exception("Cannot create a partition with no name !");
    if (EnergyPartition* p = partition(name)) {
        if (p->reset() == reset) return p;
        throw kavoro::Exception("A partition with name %1 exists with reset %2", name,
                                p->reset() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    }
    return registerNew(name, reset, value);
}

QStringList EnergyMap::keywords() const { return d_->byName.keys(); }

EnergyPartition* EnergyMap::partition(const QString& name) { return partition(indexFromName(name)); }

const EnergyPartition* EnergyMap::partition(const QString& name) const { return partition(indexFromName(name)); }

// Indices are given from 1 on, so 0 can stand for "no such name", and looking it up then yields
// null.
unsigned EnergyMap::indexFromName(const QString& name) const { return d_->byName.value(name, 0); }

QString EnergyMap::nameFromIndex(unsigned index) const {
    const EnergyPartition* p = partition(index);
    return p ? p->name() : QString();
}

EnergyPartition* EnergyMap::partition(unsigned index) { return d_->byIndex.value(index, nullptr); }

const EnergyPartition* EnergyMap::partition(unsigned index) const { return d_->byIndex.value(index, nullptr); }

double EnergyMap::value(const QString& name, bool mustExist) const {
    if (const EnergyPartition* p = partition(name)) return p->value();
    if (mustExist) throw kavoro::Exception("Energy partition with name %1 does not exist!", name);
    return 0.0;
}

// Overwrites, where cumulate adds. With 2 under a name here and 3 in other, this leaves 3 and
// cumulate leaves 5; a name found only in other is created here but ignored by cumulate.
void EnergyMap::combine(EnergyMap* other) {
    for (const EnergyPartition* p : std::as_const(other->d_->byIndex)) {
        EnergyPartition* mine = partition(p->name());
        if (!mine) mine = registerNew(p->name(), p->reset(), 0.0);
        mine->value(p->value());
    }
}

void EnergyMap::cumulate(EnergyMap* other) {
    for (const EnergyPartition* p : std::as_const(other->d_->byIndex))
        if (EnergyPartition* mine = partition(p->name())) mine->addToValue(p->value());
}

void EnergyMap::addPartition(EnergyPartition* p) {
    if (!d_->byName.contains(p->name())) addPartitionNoCheck(p);
}

void EnergyMap::copyPartition(EnergyPartition* p) {
    EnergyPartition* mine = partition(p->name());
    if (!mine) mine = registerNew(p->name(), p->reset(), 0.0);
    mine->value(p->value());
}

void EnergyMap::reset(bool all) {
    for (EnergyPartition* p : std::as_const(d_->byIndex))
        if (all || p->reset()) p->value(0.0);
}

// nextIndex is left alone, so an index cached before the call finds nothing afterwards instead of
// a different partition.
void EnergyMap::clear() {
    qDeleteAll(d_->byIndex);
    d_->byIndex.clear();
    d_->byName.clear();
}

void EnergyMap::archive(kavoro::IArchive& archive) {
    archive.version(0, "EnergyMap");
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        // The restore branch reads in this same order: the count, then index and partition in
        // turn, then the next index.
        ds << qint64(d_->byIndex.size());
        for (auto it = d_->byIndex.cbegin(); it != d_->byIndex.cend(); ++it) {
            kavoro::checkSave(archive);
            ds << qint32(it.key());
            it.value()->archive(archive);
        }
        kavoro::checkSave(archive);
        ds << qint32(d_->nextIndex);
    } else if (archive.isRestore()) {
        clear();
        kavoro::checkRestore(archive);
        qint64 n = 0;
        ds >> n;
        // Each partition takes at least an index, a value and a flag.
        kavoro::checkCount(archive, n < 0 ? 0 : quint64(n), 13);
        for (qint64 i = 0; i < n; ++i) {
            quint32 index = 0;
            archive & index;
            auto* p = new EnergyPartition;
            // The partition is not in the map yet, so nothing else would delete it if reading
            // fails.
            try {
                p->archive(archive);
            } catch (...) {
                delete p;
                throw;
            }
            // An index that comes twice replaces the earlier partition, which must be deleted here
            // because insert would only drop its pointer.
            delete d_->byIndex.value(index, nullptr);
            d_->byIndex.insert(index, p);
            d_->byName.insert(p->name(), index);
        }
        kavoro::checkRestore(archive);
        qint32 next = 0;
        ds >> next;
        // The next index cannot be worked out from the count: two partitions, a clear and one more
        // leave a single partition but a next index of 4.
        d_->nextIndex = unsigned(next);
    }
}

} // namespace kavoro3d
