// Ray tests of nodes, edges and polygons, and the polygon's distance tests against a triangle
// and a box.
#include "geometry/geomelements.h"
#include "geometry/polygonshape.h"
#include "geometry/raygeometry.h"

#include "ostrel005_64/axes.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kavoro3d {

namespace {

// The angle of w about the ray, seen in the frame (e1, e2) across it: 0 to 2 pi.
double angleAboutRay(const DVect& w, const DVect& e1, const DVect& e2) {
    // Adding pi moves atan2's range of -pi to pi up to 0 to 2 pi, the range of the starting
    // interval in rayCrossesAtNode. Angles are therefore counted from -e1: a w along e1 gives pi,
    // one along e2 gives 1.5 pi.
    return std::atan2(e2.dot(w), e1.dot(w)) + std::numbers::pi;
}

double largestAbsCoordinate(const DVect& p) { return std::max({std::abs(p.x()), std::abs(p.y()), std::abs(p.z())}); }

using Interval = std::pair<double, double>;
using Intervals = QVarLengthArray<Interval, 32>;

// Takes the sector [lo, hi] out of the uncovered directions.
void uncoverSector(Intervals& uncovered, double lo, double hi) {
    // An empty sector covers nothing and would only split an interval in two at lo.
    if (lo == hi) return;
    Intervals kept;
    for (const Interval& i : uncovered) {
        if (i.first > hi || i.second < lo) {
            kept.append(i);
            continue;
        }
        // What sticks out on either side of the sector survives: [0, 6] without [1, 2] leaves [0,
        // 1] and [2, 6]. The strict comparisons keep no piece of zero length, so full cover leaves
        // the list empty, which rayCrossesAtNode tests for.
        if (lo > i.first) kept.append({i.first, lo});
        if (i.second > hi) kept.append({hi, i.second});
    }
    uncovered = kept;
}

// Corner i of a box: bit 0 takes the upper x, bit 1 the upper y, bit 2 the upper z.
DVect boxCorner(const Cube<double>& box, int i) {
    // For example i = 5 has bits 0 and 2 set and gives (x2, y1, z2).
    return DVect(i & 1 ? box.x2() : box.x1(), i & 2 ? box.y2() : box.y1(), i & 4 ? box.z2() : box.z1());
}

// Whether test holds for one of the twelve triangles that split the six faces of the box, two
// to a face.
template <typename F>
bool anyBoxFaceTriangle(const Cube<double>& box, F&& test) {
    // Each row walks round its face in boxCorner numbers, so that corners 0, 2 of the row are a
    // diagonal and the two triangles below fill the face without overlap. The winding is not
    // uniformly outward, so test must not depend on it.
    static constexpr int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        if (test(boxCorner(box, f[0]), boxCorner(box, f[1]), boxCorner(box, f[2]))) return true;
        if (test(boxCorner(box, f[0]), boxCorner(box, f[2]), boxCorner(box, f[3]))) return true;
    }
    return false;
}

} // namespace

bool UDNode::isCloserThanDistToTriangle(const DVect& a, const DVect& b, const DVect& c, const double& dist) const {
    // Squared lengths are compared, which spares the square root. The comparison is strict: a node
    // exactly dist away does not count.
    return (raygeom::closestTrianglePoint(a, b, c, position_) - position_).mag2() < dist * dist;
}

bool UDNode::isCloserThanDistToExtent(const Cube<double>& box, const double& dist) const {
    int within = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double v = position_[axis];
        // Elements 2 * axis and 2 * axis + 1 of the box are its lower and upper bound on that
        // axis. A node outside the box grown by dist on one axis is already too far: with bounds 0
        // to 10 and dist 2, a coordinate of 12.5 fails.
        if (v < box[2 * axis] - dist || v > box[2 * axis + 1] + dist) return false;
        if (v >= box[2 * axis] && v <= box[2 * axis + 1]) ++within;
    }
    // Within the box's range on two axes and within dist of it on the third: beside a face.
    if (within >= 2) return true;
    // Otherwise the nearest point of the box lies on one of its twelve edges.
    for (int i = 0; i < 8; ++i)
        for (int bit = 1; bit < 8; bit <<= 1) {
            // An edge joins two corners that differ in one bit. Starting only from the corner with
            // that bit clear visits each of the twelve edges once, and skips the pairs where i |
            // bit is i itself.
            if (i & bit) continue;
            const DVect q = polygon::closestSegmentPoint(boxCorner(box, i), boxCorner(box, i | bit), position_);
            if ((q - position_).mag2() <= dist * dist) return true;
        }
    return false;
}

bool UDEdge::isCloserThanDistToTriangle(const DVect& a, const DVect& b, const DVect& c, const double& dist) const {
    if (!isValid()) return false;
    return raygeom::distanceTriangleSegment(a, b, c, nodes_[0]->getPosition(), nodes_[1]->getPosition()) <= dist;
}

bool UDEdge::isCloserThanDistToExtent(const Cube<double>& box, const double& dist) const {
    if (!isValid()) return false;
    const DVect middle = box.centre();
    const DVect nearest = getClosestPoint(middle);
    // This also catches an edge lying wholly within a large box, which may be farther than dist
    // from all the faces tested below.
    if (box.contains(nearest)) return true;
    // No point of the box is farther from its middle than half the diagonal, so an edge that stays
    // beyond that plus dist cannot come within dist of the box. A box of side 2 with dist 0.5
    // gives a reach of about 1.73 + 0.5 = 2.23.
    const double reach = 0.5 * box.size().mag() + dist;
    if ((nearest - middle).mag2() > reach * reach) return false;
    // The edge has a point outside the box here, so if it enters the box at all it crosses a face,
    // and the distance to the faces decides.
    return anyBoxFaceTriangle(
        box, [&](const DVect& a, const DVect& b, const DVect& c) { return isCloserThanDistToTriangle(a, b, c, dist); });
}

Intersection UDNode::intersectRay(const DVect& origin, const DVect& direction, double tolerance) const {
    Intersection hit;
    double u = 0.0;
    double v = 0.0;
    if (raygeom::intersectRayPoint(origin, direction, position_, tolerance, &u, &v)) {
        // The element is set only on a hit, which is what UDPoly::intersectRay tests. Whether the
        // ray crosses the surface or only touches it depends on the neighbouring polygons, so flag
        // is left for that method to fill.
        hit.element = this;
        hit.rayParam = u;
        hit.rayDistance = v;
    }
    return hit;
}

Intersection UDEdge::intersectRay(const DVect& origin, const DVect& direction, double tolerance) const {
    Intersection hit;
    if (!nodes_[0] || !nodes_[1]) return hit;
    double u = 0.0;
    double v = 0.0;
    if (raygeom::intersectRaySegment(origin, direction, nodes_[0]->getPosition(), nodes_[1]->getPosition(), tolerance,
                                     &u, &v)) {
        hit.element = this;
        hit.rayParam = u;
        hit.rayDistance = v;
    }
    return hit;
}

// Tries vertices first, then edges, then the inside. A ray through a vertex also meets the edges
// there, so the order makes the smallest element answer, and polygons sharing it report the same
// element. The first hit ends the search even when its flag is false.
Intersection UDPoly::intersectRay(const DVect& origin, const DVect& direction, double tolerance) const {
    const unsigned n = getNumberOfEdges();
    for (unsigned i = 0; i < n; ++i) {
        const UDNode* vertex = node(i);
        if (!vertex) continue;
        Intersection hit = vertex->intersectRay(origin, direction, tolerance);
        if (hit.element) {
            // The flag separates passing through the surface from grazing it;
            // GeometryProjectedCellSpace::findIntersections drops hits without it.
            hit.flag = rayCrossesAtNode(direction, i);
            return hit;
        }
    }
    for (unsigned i = 0; i < n; ++i) {
        const UDEdge* e = edge(i);
        if (!e) continue;
        Intersection hit = e->intersectRay(origin, direction, tolerance);
        if (hit.element) {
            hit.flag = rayCrossesAtEdge(origin, direction, i);
            return hit;
        }
    }
    Vertices v, steps;
    outline(v, steps);
    const unsigned m = static_cast<unsigned>(v.size());
    if (m < 3) return {};
    // The largest absolute coordinate sets the scale: a zero tolerance becomes 1e-9 of it, so
    // coordinates up to 1000 give 1e-6. When all coordinates are 0 there is no scale to divide by,
    // and the answer is a miss.
    double h = largestAbsCoordinate(origin);
    for (const DVect& p : v) h = std::max(h, largestAbsCoordinate(p));
    if (h == 0.0) return {};
    const double tol = tolerance == 0.0 ? h * 1e-9 : tolerance;
    const auto [area, centre] = polygon::areaVectorAndCentroid(v.data(), steps.data(), m);
    const double length = area.mag();
    const DVect unit = length != 0.0 ? area / length : area;
    const double q = unit.dot(direction);
    // Rejects a ray nearly parallel to the plane before the division by q. A polygon without area
    // leaves here too, since its unit vector stays zero and q is 0.
    if (tol / h > std::abs(q)) return {};
    const double t = (centre - origin).dot(unit) / q;
    // A plane up to tol behind the origin still counts, so a ray starting on the polygon is not
    // lost to rounding.
    if (t < -tol) return {};
    const DVect x0 = origin + direction * t;
    for (unsigned i = 0; i < m; ++i) {
        const DVect& corner = v[i];
        const DVect a = v[(i + m - 1) % m] - corner;
        const DVect c = v[(i + 1) % m] - corner;
        const DVect x = x0 - corner;
        const double lx = x.mag();
        if (lx == 0.0) continue; // at the corner: the product is 0
        const double la = a.mag();
        const double lc = c.mag();
        // Repeated vertices give an edge without direction, whose sine would be a division by
        // zero.
        if (la == 0.0 || lc == 0.0) continue;
        // Signed sines of the angles from x to the two edges at the corner. Between the edges of a
        // convex corner they differ in sign. For the unit square's corner (0, 0), the point (0.5,
        // 0.5) gives 0.71 and -0.71, product -0.5, and passes; (-0.5, 0.5) gives -0.71 twice,
        // product 0.5, and is a miss.
        const double sin1 = x.cross(a).dot(unit) / (lx * la);
        const double sin2 = x.cross(c).dot(unit) / (lx * lc);
        if (sin1 * sin2 > tol * tol) return {};
    }
    Intersection hit;
    hit.element = this;
    hit.rayParam = t;
    hit.rayDistance = tol;
    hit.flag = true;
    return hit;
}

// Looks along the ray at the polygons around the vertex. Each covers the sector between its two
// edges there, and the ray passes through the surface when the sectors together fill the full
// turn. A gap means the ray slips past a border or a fold.
bool UDPoly::rayCrossesAtNode(const DVect& direction, unsigned index) const {
    const UDNode* centre = node(index);
    if (!centre) return false;
    // The polygons around the vertex: those reached through edges at it, polygon by polygon.
    QVarLengthArray<const UDPoly*, 32> fan;
    fan.append(this);
    // The fan grows while it is walked, so the loop goes by index and reads the size anew;
    // iterators would not survive an append. Refusing polygons already listed makes it end.
    for (qsizetype k = 0; k < fan.size(); ++k) {
        const UDPoly* p = fan[k];
        for (const PolyEdgeEntry& entry : p->edges_) {
            const UDEdge* e = entry.edge;
            if (!e || (e->node(0) != centre && e->node(1) != centre)) continue;
            for (std::pair<UDPoly*, unsigned> at = e->firstPoly(); at.first; at = at.first->nextPoly(at.second)) {
                if (std::find(fan.begin(), fan.end(), at.first) == fan.end()) fan.append(at.first);
            }
        }
    }
    const kavoro::Axes3D axes = kavoro::Axes3D::make(direction, 0.0);
    const DVect& e1 = axes.getDir(0);
    const DVect& e2 = axes.getDir(1);
    constexpr double fullTurn = 2.0 * std::numbers::pi;
    constexpr double edgeOnCosine = 1e-9;
    Intervals uncovered;
    uncovered.append({0.0, fullTurn});
    const DVect at = centre->getPosition();
    for (const UDPoly* p : fan) {
        const unsigned n = p->getNumberOfEdges();
        unsigned j = 0;
        while (j < n && p->node(j) != centre) ++j;
        if (j == n) continue; // the vertex ends an open chain of that polygon: no sector
        const UDNode* before = p->node((j + n - 1) % n);
        const UDNode* after = p->node((j + 1) % n);
        if (!before || !after) continue;
        // A polygon whose plane holds the ray is seen edge on: it covers no direction (its
        // neighbours about the vertex would otherwise open a sector of half a turn, or one
        // from a neighbour along the ray, which has no angle).
        const double facing = p->getNormal().dot(direction);
        if (std::abs(facing) <= edgeOnCosine) continue;
        // The sector has to run from alpha up to beta through the polygon's inside. A polygon
        // facing along the ray runs counter-clockwise in (e1, e2), so its inside lies from the
        // next vertex round to the previous one, hence the swap.
        double alpha = angleAboutRay(before->getPosition() - at, e1, e2);
        double beta = angleAboutRay(after->getPosition() - at, e1, e2);
        if (facing > 0.0) std::swap(alpha, beta);
        if (alpha <= beta) {
            uncoverSector(uncovered, alpha, beta);
        } else {
            // The sector runs past the end of the turn and is taken out in two parts: alpha = 5
            // and beta = 1 remove [5, 2 pi] and [0, 1].
            uncoverSector(uncovered, alpha, fullTurn);
            uncoverSector(uncovered, 0.0, beta);
        }
        if (uncovered.isEmpty()) return true;
    }
    // Rounding can leave slivers between sectors that should meet, so a tiny total still counts as
    // full cover.
    double left = 0.0;
    for (const Interval& i : uncovered) left += i.second - i.first;
    return std::abs(left) < 7.490140565847857e-7;
}

bool UDPoly::rayCrossesAtEdge(const DVect& origin, const DVect& direction, unsigned index) const {
    const UDEdge* e = edge(index);
    if (!e || !e->isValid()) return false;
    // Normal of the plane spanned by the edge and the ray. The sign of a centroid's product with
    // it tells on which side of the ray that polygon lies.
    const DVect m = e->getVector().cross(direction);
    Vertices v;
    vertices(v);
    double h = largestAbsCoordinate(origin);
    for (const DVect& p : v) h = std::max(h, largestAbsCoordinate(p));
    // The products compared are squares in scale, so the margin is squared as well. It grows with
    // the coordinates and keeps a centroid almost in the plane from counting as the other side.
    const double epsilon = (h * 1.1920928955078125e-7) * (h * 1.1920928955078125e-7);
    const double sigma = (getCentroid() - origin).dot(m);
    for (std::pair<UDPoly*, unsigned> at = e->firstPoly(); at.first; at = at.first->nextPoly(at.second)) {
        if (at.first == this) continue;
        // A neighbour on the other side means the surface continues across the ray: 0.4 against
        // -0.3 gives -0.12, a crossing. With 0.4 against 0.3 the surface folds back and the ray
        // only grazes it. A border edge has no neighbour and gives false.
        if ((at.first->getCentroid() - origin).dot(m) * sigma < -epsilon) return true;
    }
    return false;
}

bool UDPoly::isCloserThanDistToTriangle(const DVect& a, const DVect& b, const DVect& c, const double& dist) const {
    Vertices v;
    vertices(v);
    const unsigned n = static_cast<unsigned>(v.size());
    if (n < 3 || getNumberOfEdges() < 3) return false;
    // Splits the polygon into a fan from vertex 0: five vertices give the triangles 0-1-2, 0-2-3
    // and 0-3-4.
    for (unsigned k = 2; k < n; ++k) {
        if (raygeom::distanceTriangleTriangle(v[0], v[k - 1], v[k], a, b, c) <= dist) return true;
    }
    return false;
}

bool UDPoly::isCloserThanDistToExtent(const Cube<double>& box, const double& dist) const {
    const DVect middle = box.centre();
    const DVect nearest = getClosestPoint(middle);
    // Needed for correctness as well as speed: a small polygon deep inside the box may be farther
    // than dist from every face.
    if (box.contains(nearest)) return true;
    const double reach = 0.5 * box.size().mag() + dist;
    if ((nearest - middle).mag2() > reach * reach) return false;
    const Cube<double> own = getExtent();
    for (int axis = 0; axis < 3; ++axis) {
        // The bounding boxes lie more than dist apart on this axis, which settles it before the
        // costly triangle pairs.
        if (own[2 * axis + 1] < box[2 * axis] - dist || own[2 * axis] > box[2 * axis + 1] + dist) return false;
    }
    return anyBoxFaceTriangle(
        box, [&](const DVect& a, const DVect& b, const DVect& c) { return isCloserThanDistToTriangle(a, b, c, dist); });
}

} // namespace kavoro3d
