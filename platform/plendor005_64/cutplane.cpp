/*
 * Cuts edges, faces and solids given as face lists with one plane (CPSimple) or with two or three
 * planes through a shared origin (CPMultiPlane, set up by CPWedge and CPOctant). The static
 * primitives handle one plane each, and the classes call them plane by plane. With several planes,
 * the front is the region in front of all of them and the back is the rest. Solids are clipped
 * face by face, then isSolidOnSurface closes the cut with caps joined from the section segments.
 * Results are appended to the caller's lists. update must follow a change of orientation, because
 * the trimming directions are derived from it.
 */
#include "cutplane.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

namespace didodave {

namespace {

// The three data values are blended just like the position, so a corner made by a cut carries
// values that fit its place. t = 0 gives a and t = 1 gives b.
CPVertex interpolate(const CPVertex& a, const CPVertex& b, double t) {
    CPVertex v;
    v.position = a.position + (b.position - a.position) * t;
    for (int i = 0; i < 3; ++i) v.data[i] = a.data[i] + (b.data[i] - a.data[i]) * t;
    return v;
}

// The point where the segment from a (distance da) to b (distance db) meets the plane.
CPVertex crossing(const CPVertex& a, double da, const CPVertex& b, double db) {
    // Callers make sure that a and b lie on different sides, so the divisor is not zero. Distances
    // of 3 and -1 give t = 0.75, three quarters of the way from a to b.
    return interpolate(a, b, da / (da - db));
}

// Positive on the side the normal points to; it is a true length when the normal has length 1.
double signedDistance(const DVect& origin, const DVect& normal, const DVect& p) { return (p - origin).dot(normal); }

} // namespace

CPPlane::~CPPlane() = default;

// ---------------------------------------------------------------- primitives

bool CPPlane::isFaceOnPlaneFrontside(const DVect& origin, const DVect& normal, const CPFace& face, CPFace* part) {
    // Walks round the outline, keeping each corner in front and adding a point wherever a side
    // changes sides. A square from -1 to 1 in x and y, cut at x = 0 with the normal along +x,
    // becomes (0,-1), (1,-1), (1,1), (0,1), so the turning direction is kept.
    const auto& in = face.vertices;
    const std::size_t n = in.size();
    CPVertexList kept;
    for (std::size_t i = 0; i < n; ++i) {
        const CPVertex& a = in[i];
        const CPVertex& b = in[(i + 1) % n];
        const double da = signedDistance(origin, normal, a.position);
        const double db = signedDistance(origin, normal, b.position);
        // A corner on the plane counts as in front, also when the caller passes the flipped normal
        // to get the back.
        if (da >= 0.0) kept.push_back(a);
        if ((da >= 0.0) != (db >= 0.0) && n > 1) kept.push_back(crossing(a, da, b, db));
    }
    if (kept.empty()) return false;
    // A polygon that only touches the plane leaves fewer corners than a face needs.
    if (n >= 3 && kept.size() < 3) return false;
    // Only the corners are replaced. The tag is left alone, which is why callers set it before the
    // call.
    part->vertices = kept;
    return true;
}

bool CPPlane::isEdgeOnPlaneFrontside(const DVect& origin, const DVect& normal, const CPEdge& edge, CPEdge* part) {
    const double ds = signedDistance(origin, normal, edge.start.position);
    const double de = signedDistance(origin, normal, edge.end.position);
    // An edge that is wholly in front is passed on with its mark; a shortened one loses it below.
    if (ds >= 0.0 && de >= 0.0) {
        *part = edge;
        return true;
    }
    if (ds < 0.0 && de < 0.0) return false;
    const CPVertex x = crossing(edge.start, ds, edge.end, de);
    part->mark = false;
    // One end is in front and the other behind at this point, so the crossing takes the place of
    // the end behind.
    if (ds >= 0.0) {
        part->start = edge.start;
        part->end = x;
    } else {
        part->start = x;
        part->end = edge.end;
    }
    return true;
}

bool CPPlane::isEdgeOnPlane(const DVect& origin, const DVect& normal, const CPEdge& edge, CPVertex* vertex) {
    const double ds = signedDistance(origin, normal, edge.start.position);
    const double de = signedDistance(origin, normal, edge.end.position);
    // Zero counts as in front, as in the clipping above. Where an outline passes through the plane
    // exactly at a corner, just one of the two sides meeting there reports a crossing, so the
    // point is not doubled.
    if ((ds < 0.0) == (de < 0.0)) return false;
    *vertex = crossing(edge.start, ds, edge.end, de);
    return true;
}

bool CPPlane::isFaceOnPlane(const DVect& origin, const DVect& normal, const CPFace& face, CPEdge* edge) {
    const auto& v = face.vertices;
    const std::size_t n = v.size();
    if (n < 2) return false;
    CPVertexList points;
    for (std::size_t i = 0; i < n; ++i) {
        CPEdge side;
        side.start = v[i];
        side.end = v[(i + 1) % n];
        CPVertex x;
        if (isEdgeOnPlane(origin, normal, side, &x)) points.push_back(x);
    }
    // A closed outline changes sides an even number of times, and a convex face at most twice. The
    // first two crossings make the segment, so the faces are expected to be convex.
    if (points.size() < 2) return false;
    edge->start = points[0];
    edge->end = points[1];
    edge->mark = false;
    return true;
}

bool CPPlane::isFaceListOnPlane(const DVect& origin, const DVect& normal, const CPFaceList& solid, CPEdgeList* edges) {
    bool found = false;
    for (const CPFace& face : solid) {
        CPEdge e;
        if (isFaceOnPlane(origin, normal, face, &e)) {
            // One segment for each face that is cut, in the order of the faces; neighbouring
            // segments are not yet joined and may run in opposite directions.
            edges->push_back(e);
            found = true;
        }
    }
    return found;
}

void CPPlane::createFacesFromEdges(CPEdgeList& edges, const DVect& normal, CPFaceList* faces) {
    // Segments of one cut meet end to end; joined within a tolerance scaled to their size.
    double scale = 0.0;
    for (const CPEdge& e : edges) scale = std::max(scale, (e.end.position - e.start.position).mag());
    // With a longest segment of 10, ends within 1e-8 count as the same point. The lower limit
    // keeps the tolerance above zero when all the segments have no length.
    const double tolerance = std::max(scale * 1e-9, 1e-300);
    std::vector<bool> used(edges.size(), false);
    for (std::size_t first = 0; first < edges.size(); ++first) {
        // Each segment goes into one chain at most. The outer loop starts a new chain from the
        // next unused one, so a cut that falls into separate outlines gives several faces.
        if (used[first]) continue;
        used[first] = true;
        CPFace face;
        face.vertices.push_back(edges[first].start);
        CPVertex current = edges[first].end;
        const DVect closing = edges[first].start.position;
        for (;;) {
            // Tested before the corner is added, so a closed outline does not repeat its first
            // corner at the end.
            if ((current.position - closing).mag() <= tolerance) break;
            face.vertices.push_back(current);
            bool advanced = false;
            for (std::size_t j = 0; j < edges.size() && !advanced; ++j) {
                if (used[j]) continue;
                if ((edges[j].start.position - current.position).mag() <= tolerance) {
                    current = edges[j].end;
                    advanced = true;
                } else if ((edges[j].end.position - current.position).mag() <= tolerance) {
                    // This segment was stored the other way round, so the chain goes on from its
                    // start.
                    current = edges[j].start;
                    advanced = true;
                }
                if (advanced) used[j] = true;
            }
            if (!advanced) break;  // an open chain: keep what was joined
        }
        // Fewer than three corners enclose no area, as with a lone segment whose ends meet
        // nothing.
        if (face.vertices.size() < 3) continue;
        // Corners turn anticlockwise seen from the front of the plane (Newell's normal).
        DVect area(0.0, 0.0, 0.0);
        // The cross products of neighbouring corners add up to a vector of twice the area. The
        // unit square (0,0), (1,0), (1,1), (0,1) gives (0,0,2); if the plane's normal is (0,0,-1),
        // the dot product is negative and the order is reversed.
        const std::size_t n = face.vertices.size();
        for (std::size_t i = 0; i < n; ++i)
            area += face.vertices[i].position.cross(face.vertices[(i + 1) % n].position);
        if (area.dot(normal) < 0.0) std::reverse(face.vertices.begin(), face.vertices.end());
        faces->push_back(face);
    }
}

// ---------------------------------------------------------------- shared operations

bool CPPlane::isSolidOnFrontside(const CPFaceList& solid, CPFaceList* out) const {
    bool any = false;
    // The call stands before || so that it runs for each face; the other way round, clipping would
    // stop after the first face that left a part.
    for (const CPFace& face : solid) any = isFaceOnFrontside(face, out) || any;
    // Caps are added only when part of the solid remains on this side.
    if (any) isSolidOnSurface(solid, out);
    return any;
}

bool CPPlane::isSolidOnBackside(const CPFaceList& solid, CPFaceList* out) const {
    // The growth of the list decides here, not the returned values, because
    // CPMultiPlane::isFaceOnBackside answers true even when it adds nothing. isFaceListOnBackside
    // counts in the same way.
    const std::size_t before = out->size();
    for (const CPFace& face : solid) isFaceOnBackside(face, out);
    const bool any = out->size() > before;
    if (any) isSolidOnSurface(solid, out);
    return any;
}

bool CPPlane::isFaceListOnFrontside(const CPFaceList& faces, CPFaceList* out) const {
    bool any = false;
    for (const CPFace& face : faces) any = isFaceOnFrontside(face, out) || any;
    return any;
}

bool CPPlane::isFaceListOnBackside(const CPFaceList& faces, CPFaceList* out) const {
    const std::size_t before = out->size();
    for (const CPFace& face : faces) isFaceOnBackside(face, out);
    return out->size() > before;
}

bool CPPlane::isFaceListOnSurface(const CPFaceList& faces, CPEdgeList* out) const {
    bool any = false;
    for (const CPFace& face : faces) any = isFaceOnSurface(face, out) || any;
    return any;
}

namespace {
// The remainder makes the last edge run back to the first corner and close the outline.
CPEdge outlineEdge(const CPFace& face, std::size_t i) {
    CPEdge e;
    e.start = face.vertices[i];
    e.end = face.vertices[(i + 1) % face.vertices.size()];
    return e;
}
} // namespace

bool CPPlane::isOpenFaceOnFrontside(const CPFace& face, CPEdgeList* out) const {
    bool any = false;
    // An open face is treated as its separate border edges, so the cut gives edge pieces and no
    // filled face or cap.
    for (std::size_t i = 0; i < face.vertices.size(); ++i) any = isEdgeOnFrontside(outlineEdge(face, i), out) || any;
    return any;
}

bool CPPlane::isOpenFaceOnBackside(const CPFace& face, CPEdgeList* out) const {
    bool any = false;
    for (std::size_t i = 0; i < face.vertices.size(); ++i) any = isEdgeOnBackside(outlineEdge(face, i), out) || any;
    return any;
}

bool CPPlane::isOpenFaceOnSurface(const CPFace& face, CPVertexList* out) const {
    bool any = false;
    for (std::size_t i = 0; i < face.vertices.size(); ++i) any = isEdgeOnSurface(outlineEdge(face, i), out) || any;
    return any;
}

std::vector<ClipHalfSpace> CPPlane::frontRegion() const {
    std::vector<ClipHalfSpace> planes;
    for (int i = 0; i < planeCount(); ++i) {
        const DVect n = orientation(i).getNormal();
        // A point p is kept while n.p + offset is at least 0, and the offset makes that 0 at the
        // origin. A plane through (2,0,0) with the normal (1,0,0) gets the offset -2.
        planes.push_back({n, -n.dot(origin_)});
    }
    return planes;
}

std::vector<std::vector<ClipHalfSpace>> CPPlane::backRegions() const {
    // Behind plane j while in front of every plane before it: disjoint pieces whose union is
    // everything outside the front region.
    const std::vector<ClipHalfSpace> front = frontRegion();
    std::vector<std::vector<ClipHalfSpace>> regions;
    for (std::size_t j = 0; j < front.size(); ++j) {
        // Three planes give the pieces: behind 0; in front of 0 and behind 1; in front of 0 and 1
        // and behind 2. The order of the planes therefore decides which piece a point behind
        // several of them belongs to.
        std::vector<ClipHalfSpace> piece(front.begin(), front.begin() + std::ptrdiff_t(j));
        // Negating both the normal and the offset turns the kept side round while the plane stays
        // in place.
        piece.push_back({-front[j].normal, -front[j].offset});
        regions.push_back(piece);
    }
    return regions;
}

// ---------------------------------------------------------------- one plane

void CPSimple::initialize(const DVect& origin, const DVect& a, const DVect&) {
    // One plane needs only its normal, taken from the first direction; the second one is ignored.
    origin_ = origin;
    update();
    orientation_.setNormal(a);
    update();
}

void CPSimple::copy(const CPPlane* other) {
    CPPlane::copy(other);
    // Another kind of cut hands over just what CPPlane::copy takes; the orientation comes only
    // from another single plane.
    if (const auto* simple = dynamic_cast<const CPSimple*>(other)) {
        orientation_ = simple->orientation_;
        update();
    }
}

bool CPSimple::isVertexOnFrontside(const CPVertex& vertex) const { return distance(vertex.position) >= 0.0; }

// The sign is kept: negative means behind the plane.
double CPSimple::shortestDistance(const CPVertex& vertex) const { return distance(vertex.position); }

bool CPSimple::doesVertexListCrossSurface(const CPVertexList& vertices) const {
    if (vertices.size() < 2) return false;
    // The first point sets the side, and one point on the other side is enough. Points that touch
    // the plane count as in front.
    const bool firstBehind = distance(vertices[0].position) < 0.0;
    for (std::size_t i = 1; i < vertices.size(); ++i)
        if ((distance(vertices[i].position) < 0.0) != firstBehind) return true;
    return false;
}

bool CPSimple::isEdgeOnFrontside(const CPEdge& edge, CPEdgeList* out) const {
    CPEdge part;
    if (!isEdgeOnPlaneFrontside(origin_, orientation_.getNormal(), edge, &part)) return false;
    out->push_back(part);
    return true;
}

bool CPSimple::isEdgeOnBackside(const CPEdge& edge, CPEdgeList* out) const {
    CPEdge part;
    // The back is the front of the flipped plane. An edge that lies in the plane passes both tests
    // and is returned for both sides.
    if (!isEdgeOnPlaneFrontside(origin_, -orientation_.getNormal(), edge, &part)) return false;
    out->push_back(part);
    return true;
}

bool CPSimple::isEdgeOnSurface(const CPEdge& edge, CPVertexList* out) const {
    CPVertex x;
    if (!isEdgeOnPlane(origin_, orientation_.getNormal(), edge, &x)) return false;
    out->push_back(x);
    return true;
}

bool CPSimple::isFaceOnFrontside(const CPFace& face, CPFaceList* out) const {
    CPFace part;
    // The tag must be set here, since the clipping fills in only the corners and the piece should
    // keep the tag of its face.
    part.tag = face.tag;
    if (!isFaceOnPlaneFrontside(origin_, orientation_.getNormal(), face, &part)) return false;
    out->push_back(part);
    return true;
}

bool CPSimple::isFaceOnBackside(const CPFace& face, CPFaceList* out) const {
    CPFace part;
    part.tag = face.tag;
    if (!isFaceOnPlaneFrontside(origin_, -orientation_.getNormal(), face, &part)) return false;
    out->push_back(part);
    return true;
}

bool CPSimple::isFaceOnSurface(const CPFace& face, CPEdgeList* out) const {
    CPEdge e;
    if (!isFaceOnPlane(origin_, orientation_.getNormal(), face, &e)) return false;
    out->push_back(e);
    return true;
}

bool CPSimple::isSolidOnSurface(const CPFaceList& solid, CPFaceList* caps) const {
    CPEdgeList edges;
    if (!isFaceListOnPlane(origin_, orientation_.getNormal(), solid, &edges)) return false;
    // The answer is true as soon as the plane cuts a face, even if the segments do not join into a
    // polygon and no cap is added.
    createFacesFromEdges(edges, orientation_.getNormal(), caps);
    return true;
}

// ---------------------------------------------------------------- two or three planes

CPMultiPlane::CPMultiPlane(int k) : k_(k) {}

kavoro::Orientation3& CPMultiPlane::orientation(int index) {
    // An index outside the range falls back to the first plane instead of reading past the ones in
    // use.
    return orientations_[index >= 1 && index < k_ ? index : 0];
}

const kavoro::Orientation3& CPMultiPlane::orientation(int index) const {
    return orientations_[index >= 1 && index < k_ ? index : 0];
}

void CPMultiPlane::update() {
    for (int i = 0; i < k_; ++i)
        for (int j = i + 1; j < k_; ++j) {
            // e runs along the line where the two planes meet. With normals (1,0,0) and (0,1,0) it
            // is (0,0,-1), which gives sides_[i][j] = (0,1,0) and sides_[j][i] = (1,0,0). Each
            // lies within its own plane and points to the front of the other, so it can trim a
            // section to the part that bounds the region.
            const DVect ni = orientations_[i].getNormal();
            const DVect nj = orientations_[j].getNormal();
            const DVect e = nj.cross(ni).unit();
            edges_[i][j] = edges_[j][i] = e;
            sides_[i][j] = ni.cross(e);  // in plane i, toward the front of plane j
            sides_[j][i] = e.cross(nj);  // in plane j, toward the front of plane i
        }
}

void CPMultiPlane::copy(const CPPlane* other) {
    CPPlane::copy(other);
    const auto* multi = dynamic_cast<const CPMultiPlane*>(other);
    // Orientations are taken only from the same class with the same number of planes. A wedge
    // copied into an octant passes on no more than CPPlane::copy takes.
    if (multi != nullptr && multi->k_ == k_ && typeid(*multi) == typeid(*this)) {
        for (int i = 0; i < k_; ++i) orientations_[i] = multi->orientations_[i];
        update();
    }
}

bool CPMultiPlane::inside(const DVect& p) const {
    for (int i = 0; i < k_; ++i)
        if (distance(i, p) < 0.0) return false;
    return true;
}

double CPMultiPlane::clearance(const DVect& p) const {
    // The distance to the nearest plane without its sign: 3, -0.5 and 2 give 0.5. The edge cuts
    // use it to find the end whose side is least in doubt.
    double c = std::abs(distance(0, p));
    for (int i = 1; i < k_; ++i) c = std::min(c, std::abs(distance(i, p)));
    return c;
}

bool CPMultiPlane::isVertexOnFrontside(const CPVertex& vertex) const { return inside(vertex.position); }

double CPMultiPlane::shortestDistance(const CPVertex& vertex) const {
    // The smallest signed distance, so it is negative as soon as the point is behind one plane: 3
    // and -0.5 give -0.5.
    double d = distance(0, vertex.position);
    for (int i = 1; i < k_; ++i) d = std::min(d, distance(i, vertex.position));
    return d;
}

bool CPMultiPlane::doesVertexListCrossSurface(const CPVertexList& vertices) const {
    if (vertices.size() < 2) return false;
    for (int i = 0; i < k_; ++i) {
        // Each plane is tested over its full extent, so a list that changes sides beyond the
        // region's border counts as crossing as well.
        const bool firstBehind = distance(i, vertices[0].position) < 0.0;
        for (std::size_t v = 1; v < vertices.size(); ++v)
            if ((distance(i, vertices[v].position) < 0.0) != firstBehind) return true;
    }
    return false;
}

bool CPMultiPlane::isFaceOnFrontside(const CPFace& face, CPFaceList* out) const {
    CPFace part = face;
    // The face is cut by one plane after another, each working on what the last one left. The
    // front region is convex, so one piece at most remains.
    for (int i = 0; i < k_; ++i) {
        CPFace next;
        next.tag = face.tag;
        if (!isFaceOnPlaneFrontside(origin_, orientations_[i].getNormal(), part, &next)) return false;
        part = next;
    }
    out->push_back(part);
    return true;
}

void CPMultiPlane::clipPattern(const CPFace& face, int plane, unsigned pattern, CPFaceList* out) const {
    if (plane == k_) {
        // The pattern holds one bit for each plane, 1 for behind. Zero means in front of them all,
        // which is the piece isFaceOnFrontside returns, so it is dropped here.
        if (pattern != 0) out->push_back(face);
        return;
    }
    const DVect n = orientations_[plane].getNormal();
    CPFace front;
    front.tag = face.tag;
    // Both halves are followed through the remaining planes, so two planes can leave up to three
    // back pieces and three planes up to seven. Splitting at each plane keeps the pieces convex.
    if (isFaceOnPlaneFrontside(origin_, n, face, &front)) clipPattern(front, plane + 1, pattern << 1, out);
    CPFace back;
    back.tag = face.tag;
    if (isFaceOnPlaneFrontside(origin_, -n, face, &back)) clipPattern(back, plane + 1, (pattern << 1) | 1u, out);
}

bool CPMultiPlane::isFaceOnBackside(const CPFace& face, CPFaceList* out) const {
    // Starts at the first plane with an empty pattern.
    clipPattern(face, 0, 0u, out);
    return true;
}

bool CPMultiPlane::isFaceOnSurface(const CPFace& face, CPEdgeList* out) const {
    bool any = false;
    for (int i = 0; i < k_; ++i) {
        CPEdge piece;
        if (!isFaceOnPlane(origin_, orientations_[i].getNormal(), face, &piece)) continue;
        bool kept = true;
        for (int j = 0; j < k_ && kept; ++j) {
            if (j == i) continue;
            CPEdge next;
            // The section with plane i is cut back to the front of each other plane, leaving what
            // lies on the border of the region. The part of plane i that runs on behind another
            // plane is no border.
            kept = isEdgeOnPlaneFrontside(origin_, sides_[i][j], piece, &next);
            if (kept) piece = next;
        }
        if (kept) {
            out->push_back(piece);
            any = true;
        }
    }
    return any;
}

bool CPMultiPlane::isEdgeOnSurface(const CPEdge& edge, CPVertexList* out) const {
    bool any = false;
    for (int i = 0; i < k_; ++i) {
        CPVertex x;
        if (!isEdgeOnPlane(origin_, orientations_[i].getNormal(), edge, &x)) continue;
        bool onPiece = true;
        // The same trimming as for faces, done as a point test. Each plane adds one point at most,
        // and a point on the line shared by two planes is accepted for both.
        for (int j = 0; j < k_; ++j)
            if (j != i && (x.position - origin_).dot(sides_[i][j]) < 0.0) onPiece = false;
        if (onPiece) {
            out->push_back(x);
            any = true;
        }
    }
    return any;
}

bool CPMultiPlane::isSolidOnSurface(const CPFaceList& solid, CPFaceList* caps) const {
    bool any = false;
    for (int i = 0; i < k_; ++i) {
        CPEdgeList edges;
        const DVect n = orientations_[i].getNormal();
        if (!isFaceListOnPlane(origin_, n, solid, &edges)) continue;
        CPFaceList faces;
        // The outline is closed over the whole plane first and trimmed afterwards. Segments
        // trimmed one by one would leave gaps where the other planes cut them off and would not
        // join up.
        createFacesFromEdges(edges, n, &faces);
        for (const CPFace& face : faces) {
            CPFace part = face;
            bool kept = true;
            for (int j = 0; j < k_ && kept; ++j) {
                if (j == i) continue;
                CPFace next;
                kept = isFaceOnPlaneFrontside(origin_, sides_[i][j], part, &next);
                if (kept) part = next;
            }
            if (kept) {
                // The pieces made in the trimming loop do not carry the tag, so it is put back.
                part.tag = face.tag;
                caps->push_back(part);
                any = true;
            }
        }
    }
    return any;
}

namespace {
CPEdge joined(const CPVertex& a, const CPVertex& b) {
    CPEdge e;
    e.start = a;
    e.end = b;
    // The piece ends at a cut, so it is not passed on as a marked edge, in line with
    // isEdgeOnPlaneFrontside.
    e.mark = false;
    return e;
}
} // namespace

bool CPMultiPlane::isEdgeOnFrontside(const CPEdge& edge, CPEdgeList* out) const {
    const CPVertex& a = edge.start;
    const CPVertex& b = edge.end;
    // The front region is convex, so an edge with both ends inside lies inside completely.
    if (inside(a.position) && inside(b.position)) {
        out->push_back(edge);
        return true;
    }
    // With both ends behind the same plane, no point between them can be in front of it.
    for (int i = 0; i < k_; ++i)
        if (distance(i, a.position) < 0.0 && distance(i, b.position) < 0.0) return false;
    CPVertexList x;
    isEdgeOnSurface(edge, &x);
    switch (x.size()) {
    case 0:
        // No crossing with the border: the edge may pass beside the region or run just along it,
        // and the middle point decides for the whole edge.
        if (!inside((a.position + b.position) * 0.5)) return false;
        out->push_back(edge);
        return true;
    case 1: {
        // One crossing should leave one end inside and one outside. The end farther from the
        // planes is asked, because rounding can tip the side of an end that nearly touches one. If
        // it is outside, the other end is taken as the inner one without a test.
        const CPVertex& decisive = clearance(a.position) > clearance(b.position) ? a : b;
        const CPVertex& other = &decisive == &a ? b : a;
        const CPVertex& in = inside(decisive.position) ? decisive : other;
        out->push_back(joined(in, x[0]));
        return true;
    }
    // The edge enters and leaves the region, so the stretch between the two crossings is the front
    // part.
    case 2: out->push_back(joined(x[0], x[1])); return true;
    default: return false;
    }
}

bool CPMultiPlane::isEdgeOnBackside(const CPEdge& edge, CPEdgeList* out) const {
    const CPVertex& a = edge.start;
    const CPVertex& b = edge.end;
    // Being behind one plane is enough to be outside, so such an edge is kept whole.
    for (int i = 0; i < k_; ++i)
        if (distance(i, a.position) < 0.0 && distance(i, b.position) < 0.0) {
            out->push_back(edge);
            return true;
        }
    // The convex region holds the whole edge, so nothing of it is behind.
    if (inside(a.position) && inside(b.position)) return false;
    CPVertexList x;
    isEdgeOnSurface(edge, &x);
    switch (x.size()) {
    case 0:
        if (inside((a.position + b.position) * 0.5)) return false;
        out->push_back(edge);
        return true;
    case 1: {
        // The inner end is chosen as in isEdgeOnFrontside, so the two parts meet at the crossing
        // without overlapping; here the other end is kept.
        const CPVertex& decisive = clearance(a.position) > clearance(b.position) ? a : b;
        const CPVertex& other = &decisive == &a ? b : a;
        const CPVertex& in = inside(decisive.position) ? decisive : other;
        const CPVertex& out1 = &in == &a ? b : a;
        out->push_back(joined(out1, x[0]));
        return true;
    }
    case 2:
        // The crossings come in the order of the planes, not along the edge, so each end is paired
        // with its nearer one. On an edge from 0 to 10 with crossings at 7 and 3, the pieces are
        // 10 to 7 and 0 to 3.
        if ((a.position - x[1].position).mag() > (a.position - x[0].position).mag()) {
            out->push_back(joined(a, x[0]));
            out->push_back(joined(b, x[1]));
        } else {
            out->push_back(joined(b, x[0]));
            out->push_back(joined(a, x[1]));
        }
        return true;
    default: return false;
    }
}

CPWedge::CPWedge() : CPMultiPlane(2) {
    orientations_[0].setNormal(DVect(1.0, 0.0, 0.0));
    orientations_[1].setNormal(DVect(0.0, 1.0, 0.0));
    update();
}

void CPWedge::initialize(const DVect& origin, const DVect& a, const DVect& b) {
    origin_ = origin;
    update();
    // The first plane takes the normal a x b and the second takes a, so directions along x and y
    // give the normals z and x. The update after the last setNormal is the one that derives the
    // trimming directions from both new planes.
    orientations_[0].setNormal(a.cross(b));
    update();
    orientations_[1].setNormal(a);
    update();
}

CPOctant::CPOctant() : CPMultiPlane(3) {
    orientations_[0].setNormal(DVect(1.0, 0.0, 0.0));
    orientations_[1].setNormal(DVect(0.0, 1.0, 0.0));
    orientations_[2].setNormal(DVect(0.0, 0.0, 1.0));
    update();
}

void CPOctant::initialize(const DVect& origin, const DVect& a, const DVect& b) {
    origin_ = origin;
    update();
    orientations_[0].setNormal(a);
    update();
    orientations_[1].setNormal(b);
    update();
    // The third normal is perpendicular to the first two; directions along x and y give it along
    // z, as in the constructor.
    orientations_[2].setNormal(a.cross(b));
    update();
}

} // namespace didodave
