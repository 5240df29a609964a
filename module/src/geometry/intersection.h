#pragma once
// One place where a ray meets a node, an edge or a polygon: the element met, the ray
// parameter there, the tolerance band of that parameter, whether the ray passes through the
// surface there (polygons only) and the number of the surface.
//
// Two records are the same crossing when they name the same element and surface and their
// parameters lie within the larger of their bands; sets of records hash the parameter's bits,
// so that identical reports of one crossing collapse.

#include "pelmar005_64/thing.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cmath>

namespace kavoro3d {

struct Intersection {
    const kavoro::IThing* element = nullptr;
    double rayParam = 0.0;
    double rayDistance = 0.0;
    bool flag = false;
    quint32 surfaceID = 0;

    bool operator==(const Intersection& other) const {
        return element == other.element && surfaceID == other.surfaceID &&
               std::max(rayDistance, other.rayDistance) > std::abs(rayParam - other.rayParam);
    }
};

inline size_t qHash(const Intersection& hit, size_t seed = 0) {
    return ::qHash(std::bit_cast<quint64>(hit.rayParam), seed);
}

} // namespace kavoro3d
