#pragma once
// The faces of a table (an x-y function given by points) and of the table list that code
// outside the store sees.

#include "ostrel005_64/vect.h"
#include "pelmar005_64/thing.h"

#include <QString>
#include <QVector>

namespace kavoro {

class ITable {
public:
    static constexpr TType typeId = 1283546009;

    virtual IThing* getIThing() = 0;
    virtual const IThing* getIThing() const = 0;
    virtual quint64 getID() const = 0;
    virtual QString getName() const = 0;
    virtual void setName(const QString& name) = 0;
    virtual int getSize() const = 0;
    // The point at index; (0, 0) outside the table.
    virtual Vector2<double> get(int index) const = 0;
    // The piecewise-linear value at x, constant beyond both ends; 0 with no points.
    virtual double getValue(const double& x) const = 0;
    // The slope of the segment at x (the one to the right at a point); 0 beyond the ends.
    virtual double getSlope(const double& x) const = 0;
    // Puts p in x order, replacing a point at the same x.
    virtual void insert(const Vector2<double>& p) = 0;
    virtual void put(int index, const Vector2<double>& p) = 0;
    virtual void putx(int index, const double& x) = 0;
    virtual void puty(int index, const double& y) = 0;
    virtual void sort() = 0;
    virtual void clear() = 0;
    // Appends p, whatever its x.
    virtual void add(const Vector2<double>& p) = 0;
    virtual QVector<Vector2<double>> getAll() const = 0;
    virtual const ITable* getNext() const = 0;
    // The table's notice, reserved on the first call.
    virtual unsigned getNotice() const = 0;

protected:
    virtual ~ITable() = default;
};

class ITableList {
public:
    virtual IContainer* getIContainer() = 0;
    virtual const IContainer* getIContainer() const = 0;
    virtual ITable* lookupWithID(quint64 id) = 0;
    virtual const ITable* lookupWithID(quint64 id) const = 0;
    virtual ITable* lookupWithName(const QString& name) = 0;
    virtual const ITable* lookupWithName(const QString& name) const = 0;
    virtual ITable* lookupOrCreateWithID(quint64 id) = 0;
    virtual ITable* lookupOrCreateWithName(const QString& name) = 0;
    virtual const ITable* getFirst() const = 0;
    virtual unsigned getNotice() const = 0;
    virtual unsigned getTableGeneralType() const = 0;

protected:
    virtual ~ITableList() = default;
};

} // namespace kavoro
