#pragma once
// Vectors in the element records of the saved files: three doubles, x, y and z, in the
// stream's byte order and precision.

#include "ostrel005_64/vect.h"

#include <QDataStream>

namespace voduzavavedur::recordstream {

inline void writeVector(QDataStream& out, const kavoro::DVect& v) { out << v.x() << v.y() << v.z(); }
inline void readVector(QDataStream& in, kavoro::DVect& v) { in >> v.x() >> v.y() >> v.z(); }

} // namespace voduzavavedur::recordstream
