#pragma once
// The identity of an object the user picked in a plot view: an ID within its type and the
// type's number, the plot item that drew the object and what that item attaches to it.  A
// pick with ID 0 or type 0 names nothing.

#include <QMetaType>
#include <QVariant>
#include <QtGlobal>

#include <utility>

namespace didodave {

class PlotItem;

struct PickObject {
    PickObject() = default;
    PickObject(quint64 id, uint type, const PlotItem* item = nullptr, QVariant data = QVariant())
        : id(id), type(type), item(item), data(std::move(data)) {}

    quint64 id = 0;
    uint type = 0;
    // The item whose picking pass drew the object; null when the pick did not come from a view.
    const PlotItem* item = nullptr;
    // Whatever the item hands the information box besides the ID; empty by default.
    QVariant data;
    bool isValid() const { return id != 0 && type != 0; }
    // The same object, wherever it was picked.
    bool operator==(const PickObject& o) const { return id == o.id && type == o.type; }
};

// Registers PickObject with Qt's meta types under "didodave::PickObject", and "PickObject" as
// another name of it, so picks travel in QVariants and queued signals.  Only the first call
// registers; every call answers the type's id.
int registerPickObjectType();

} // namespace didodave

Q_DECLARE_METATYPE(didodave::PickObject)
