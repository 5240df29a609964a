#pragma once
// The coordinate map of a plot item: where a model point is drawn.  An item that has one passes
// every position through transform before it draws it or makes it a pick point, so the user
// can move the item's drawing apart from another item that shows the same region, or stretch
// it along an axis to open up a thin zone.  Its settings are attributes of the owning item, so
// they are saved, restored, cloned and edited with the item's other attributes, and changing
// one regenerates the item:
//   "Map Offset"  vector, default (0, 0, 0): added to the scaled point
//   "Map Scale"   vector, default (1, 1, 1), each component 1e-6 to 1e6: multiplies each axis
// drawn = (x * scale.x, y * scale.y, z * scale.z) + offset.

#include "ostrel005_64/vect.h"

#include <QList>
#include <QObject>

namespace didodave {

class Attribute;
class Entity;

class AttMap : public QObject {
    Q_OBJECT
public:
    // Declares the attributes on owner, after the owner's attributes declared so far.
    explicit AttMap(Entity& owner);

    // The drawn point of a model point.
    kavoro::DVect transform(const kavoro::DVect& point) const {
        return kavoro::DVect(point.x() * scale_.x() + offset_.x(), point.y() * scale_.y() + offset_.y(),
                             point.z() * scale_.z() + offset_.z());
    }
    const kavoro::DVect& offset() const { return offset_; }
    const kavoro::DVect& scale() const { return scale_; }
    // The map's settings, offset then scale: what a saved item keeps as the map's own state.
    QList<Attribute*> settings() const { return {offsetAttribute_, scaleAttribute_}; }

signals:
    // A setting changed: 0 the offset, 1 the scale.
    void mapChanged(int which);

private:
    Attribute* offsetAttribute_;
    Attribute* scaleAttribute_;
    // The attributes' values, kept as plain vectors so that transform costs no lookup.
    kavoro::DVect offset_{0.0, 0.0, 0.0};
    kavoro::DVect scale_{1.0, 1.0, 1.0};
};

} // namespace didodave
