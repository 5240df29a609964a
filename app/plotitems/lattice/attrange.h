#pragma once
// A box range of a plot item: an axis-aligned box given by its lower and upper corner, which
// tells whether a point lies inside it (faces included).  The corners are attributes of the
// owning item ("Lower Bound" and "Upper Bound"), so they are saved, restored, cloned and edited
// with the item's other settings.  They carry no unit: they are compared with the item's
// points in the item's length unit.  The range is a Qt object of its own, so that controls and
// other objects connect to its corners by signature: each corner's change, by its slot or by
// its attribute's editing row, announces the new corner and that the owner must regenerate.

#include "ostrel005_64/vect.h"

#include <QDataStream>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;
class QWidget;

namespace didodave {
class Attribute;
class Entity;
class LegendBase;
}

class AttRange : public QObject {
    Q_OBJECT
public:
    using DVect = kavoro::DVect;

    // Declares the two corner attributes on owner, the box (-1e12, 1e12) on every axis.
    explicit AttRange(didodave::Entity& owner);

    kavoro::DVect lower() const;
    kavoro::DVect upper() const;
    // Sets a corner (the attributes announce a change only when a component differs).
    void setLower(const kavoro::DVect& v);
    void setUpper(const kavoro::DVect& v);
    // True when every coordinate of p lies between the corners' (bounds included); a NaN
    // coordinate, or a lower corner above the upper one, makes it false.
    bool contains(const kavoro::DVect& p) const;
    // "Range: lx,ly,lz" and "to ux,uy,uz", each coordinate right-aligned in five characters: two
    // legend lines, since the default box's corners do not fit the legend's width on one.
    QStringList caption() const;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) const;
    // The range's editing row "Range", added to content: the rows of the two corners, "Lower
    // Bound" and "Upper Bound", inside it.
    void addControls(QWidget* content) const;

    // The range's own data in a saved item: a block "AttRange" of version 0 with the lower
    // corner's x, y and z, then the upper corner's, as doubles.  Reading checks the block and
    // answers what stores the corners quietly (no signal of the range or of its owner).
    void save(QDataStream& stream) const;
    std::function<void()> read(QDataStream& stream, didodave::Entity& owner);
    QList<didodave::Attribute*> corners() const { return {lower_, upper_}; }

signals:
    void regenerateRequired();
    void lowerBoundChanged(const DVect&);
    void upperBoundChanged(const DVect&);

public slots:
    virtual void setLowerBound(const DVect&);
    virtual void setUpperBound(const DVect&);

private:
    didodave::Attribute* lower_;  // owned by the entity
    didodave::Attribute* upper_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::AttRange;
} // namespace plotitems
