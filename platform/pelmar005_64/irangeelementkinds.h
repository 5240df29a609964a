#pragma once
// The kind-specific interfaces of the range element bases for values, identifiers and lists.

#include "pelmar005_64/irangeelement.h"

#include "ostrel005_64/vect.h"

#include <QVector>
#include <QtGlobal>

namespace kavoro3d {

// A real value inside a closed interval, given by its bounds or as a value with a tolerance.
class IRangeElementReal : public IRangeElementExtension {
public:
    static constexpr unsigned type_ = 1283546014;
    virtual double getLow() const = 0;
    virtual double getHigh() const = 0;
    // True while the interval was last given as a value with a tolerance.
    virtual bool wasTolerance() const = 0;
    // The interval between a and b, in either order.
    virtual void setRange(const double& a, const double& b) = 0;
    // The interval value - |tolerance| .. value + |tolerance|.
    virtual void setTolerance(const double& value, const double& tolerance) = 0;
    // Signals: the new (lower, upper) bounds; the new tolerance flag.
    virtual void valueChanged(const kavoro::Vector2<double>& range) = 0;
    virtual void toleranceChanged(bool wasTol) = 0;

protected:
    ~IRangeElementReal() override = default;
};

// An unsigned 64-bit identifier inside a closed interval.
class IRangeElementUIntPtr : public IRangeElementExtension {
public:
    static constexpr unsigned type_ = 1283546016;
    virtual quint64 getFirst() const = 0;
    virtual quint64 getSecond() const = 0;
    // The interval between a and b, in either order.
    virtual void setRange(const quint64& a, const quint64& b) = 0;
    virtual void firstChanged(const quintptr& first) = 0;
    virtual void secondChanged(const quintptr& second) = 0;

protected:
    ~IRangeElementUIntPtr() override = default;
};

// An explicit list of identifiers, each entry on or off; only the entries that are on select.
class IRangeElementUIntPtrList : public IRangeElementExtension {
public:
    static constexpr unsigned type_ = 1283546018;
    // All entries, or with onOnly those that are on.
    virtual qint64 getNumberOfEntries(bool onOnly) const = 0;
    virtual QVector<quint64> getAllEntries(bool onOnly) const = 0;
    // The stored state; false for an entry not in the list.
    virtual bool getEntryState(const quint64& entry) const = 0;
    // Adds the entry or changes its state; answers false.
    virtual bool addEntry(const quint64& entry, bool state) = 0;
    // Changes the state of an entry already in the list.
    virtual void setEntryState(const quint64& entry, bool state) = 0;
    // Signals; numberOfEntries counts all entries after the change.
    virtual void entryAdded(const quintptr& entry, bool state, const qint64& numberOfEntries) = 0;
    virtual void entryStateChanged(const quintptr& entry, bool state, const qint64& numberOfEntries) = 0;
    virtual void allChanged() = 0;

protected:
    ~IRangeElementUIntPtrList() override = default;
};

// An explicit list of names (case-sensitive), each entry on or off.
class IRangeElementNameList : public IRangeElementExtension {
public:
    static constexpr unsigned type_ = 1283546020;
    virtual qint64 getNumberOfEntries(bool onOnly) const = 0;
    virtual QStringList getAllEntries(bool onOnly) const = 0;
    virtual bool getEntryState(const QString& entry) const = 0;
    virtual void addEntry(const QString& entry, bool state) = 0;
    virtual void setEntryState(const QString& entry, bool state) = 0;
    virtual void entryAdded(const QString& entry, bool state, const qint64& numberOfEntries) = 0;
    virtual void entryStateChanged(const QString& entry, bool state, const qint64& numberOfEntries) = 0;
    virtual void allChanged() = 0;

protected:
    ~IRangeElementNameList() override = default;
};

} // namespace kavoro3d

Q_DECLARE_INTERFACE(kavoro3d::IRangeElementReal, "IRangeElementReal")
Q_DECLARE_INTERFACE(kavoro3d::IRangeElementUIntPtr, "IRangeElementUIntPtr")
Q_DECLARE_INTERFACE(kavoro3d::IRangeElementUIntPtrList, "IRangeElementUIntPtrList")
Q_DECLARE_INTERFACE(kavoro3d::IRangeElementNameList, "IRangeElementNameList")
