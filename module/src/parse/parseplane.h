#pragma once
// The plane phrase of the command language: "normal" v, "origin" v, "dip" a and "dd" a (angles
// in degrees), in any order and number, each acting on what the ones before it set.

#include "geometry/plane.h"

namespace kavoro {
class IParse;
}

namespace kavoro3d {

// Reads the phrase at the parser's own position and leaves it on the first token that is not
// one of its keywords.  Without any keyword: the default plane through the origin.
Plane parsePlane(kavoro::IParse& parse);

} // namespace kavoro3d
