#pragma once
// The identity of an object the user picked in a plot view: an ID within its type and the
// type's number.  A pick with ID 0 or type 0 names nothing.

#include <QtGlobal>

namespace didodave {

struct PickObject {
    quint64 id = 0;
    uint type = 0;
    bool isValid() const { return id != 0 && type != 0; }
    bool operator==(const PickObject& o) const { return id == o.id && type == o.type; }
};

} // namespace didodave
