#pragma once
// The named energy totals of one process.  Each partition keeps a small index, given in
// creation order and never given twice, which callers may cache.

#include <QMap>
#include <QString>
#include <QStringList>

namespace kavoro {
class IArchive;

// What outside code reads of a process's energies.
class IEnergyMap {
public:
    virtual QStringList getKeywords() const = 0;
    // The value of the named partition; 0 when there is none.
    virtual double getValue(const QString& name) const = 0;
};
} // namespace kavoro

namespace kavoro3d {

// One energy total.  With reset set, a partial reset of the map zeroes it; without, only a
// full reset does, so it accumulates across partial resets.
class EnergyPartition {
public:
    double value() const { return value_; }
    void value(const double& v) { value_ = v; }
    void addToValue(const double& v) { value_ += v; }
    const QString& name() const { return name_; }
    void name(const QString& n) { name_ = n; }
    bool reset() const { return reset_; }
    void reset(bool r) { reset_ = r; }
    void archive(kavoro::IArchive& archive);

private:
    double value_ = 0.0;
    QString name_;
    bool reset_ = false;
};

class EnergyMap : public kavoro::IEnergyMap {
public:
    EnergyMap();
    // Copies are deep: each map owns its own partitions.
    EnergyMap(const EnergyMap& other);
    EnergyMap& operator=(const EnergyMap& other);
    ~EnergyMap();

    // The partition of name; a new one (with reset and value) when there is none.  Raises
    // Exception for a blank name or a name that exists with the other reset flag.
    EnergyPartition* findOrCreatePartition(const QString& name, bool reset, double value);
    // Names in ascending code-point order.
    QStringList keywords() const;
    QStringList getKeywords() const override { return keywords(); }
    EnergyPartition* partition(const QString& name);
    const EnergyPartition* partition(const QString& name) const;
    // 0 for a name without partition.
    unsigned indexFromName(const QString& name) const;
    QString nameFromIndex(unsigned index) const;
    EnergyPartition* partition(unsigned index);
    const EnergyPartition* partition(unsigned index) const;
    // The partitions by index (creation order); still owned by the map.
    QMap<unsigned, EnergyPartition*> partitions() { return d_->byIndex; }
    // With mustExist, raises Exception for a name without partition; otherwise answers 0.
    double value(const QString& name, bool mustExist) const;
    double getValue(const QString& name) const override { return value(name, false); }
    // Sets this map's values to other's, creating what is missing.
    void combine(EnergyMap* other);
    // Adds other's values to the partitions both maps have.
    void cumulate(EnergyMap* other);
    // Takes ownership of partition unless one of its name exists (then it stays the caller's).
    void addPartition(EnergyPartition* partition);
    // Sets (creating when missing) the partition of partition's name to its value.
    void copyPartition(EnergyPartition* partition);
    // Zeroes the partitions with the reset flag, or all of them with all.
    void reset(bool all);
    // Deletes every partition; indices given before are not given again.
    void clear();
    void archive(kavoro::IArchive& archive);

private:
    struct Data {
        QMap<unsigned, EnergyPartition*> byIndex;
        QMap<QString, unsigned> byName;
        unsigned nextIndex = 1;
    };
    void addPartitionNoCheck(EnergyPartition* partition);
    EnergyPartition* registerNew(const QString& name, bool reset, double value);

    Data* d_;
};

} // namespace kavoro3d
