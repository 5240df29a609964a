#pragma once
// The read-only face of a cell space through which viewers inspect its grid.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QtGlobal>

class QObject;

namespace kavoro3d {

class ICellSpace {
public:
    virtual QObject* getQObject() = 0;
    // The child space that replaces cell index, or null (index out of range, cell never
    // reached, or not subdivided).
    virtual ICellSpace* getChildSpace(int index) const = 0;
    // True when cell index exists and has objects linked in it directly.
    virtual bool isCellOccupied(int index) const = 0;
    virtual kavoro::IVect getCellCounts() const = 0;
    // The edge length of the cubic cells.
    virtual double getCellSize() const = 0;
    // The box covered by the grid.
    virtual kavoro::Cube<double> getExtent() const = 0;
    // Tagged whenever the grid is laid out anew or one of its cells is subdivided.
    virtual quint32 getGridNotice() const = 0;
    // A second notice claimed with the first, for viewers; nothing here tags it.
    virtual quint32 getOtherNotice() const = 0;

protected:
    ~ICellSpace() = default;
};

} // namespace kavoro3d
