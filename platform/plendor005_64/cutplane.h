#pragma once
// Clipping geometry of cut planes.  A shape divides space into the region in front of the cut
// (the intersection of the front half-spaces of its planes), the region behind it (everything
// else) and the cut surface between them (one piece per plane: the part of that plane in front
// of every other plane of the shape).  Plot items and render targets ask a shape which parts
// of their vertices, edges, faces and closed solids lie on either side or on the surface, and
// for the cap faces where the surface passes through a solid.
//
// Side rule of one plane through origin with normal n: d(p) = (p - origin) . n; a point is in
// front when d >= 0 (on the plane counts as in front) and behind when d < 0.  Every test is
// const, appends what it finds to the list it is given and answers whether the tested thing
// meets the tested side.

#include "ostrel005_64/farray.h"
#include "ostrel005_64/orientation.h"
#include "ostrel005_64/vect.h"

#include <QVariant>

#include <vector>

namespace didodave {

using kavoro::DVect;

struct CPVertex {
    DVect position{0.0, 0.0, 0.0};
    // Values carried with the point (the first is the scalar that contour items colour by);
    // crossing points get them interpolated along the edge.
    double data[3] = {0.0, 0.0, 0.0};
};

struct CPEdge {
    CPVertex start;
    CPVertex end;
    bool mark = false;
};

struct CPFace {
    QVariant tag;  // carried by every part cut from this face
    kavoro::FArray<CPVertex, 32> vertices;
};

using CPVertexList = kavoro::FArray<CPVertex, 32>;
using CPEdgeList = kavoro::FArray<CPEdge, 32>;
using CPFaceList = kavoro::FArray<CPFace, 32>;

// One plane of a shape as a half-space: the kept side is n . p + d >= 0.
struct ClipHalfSpace {
    DVect normal{0.0, 0.0, 1.0};
    double offset = 0.0;
};

class CPPlane {
public:
    explicit CPPlane(const DVect& origin = DVect(0.0, 0.0, 0.0)) : origin_(origin) {}
    virtual ~CPPlane();

    const DVect& origin() const { return origin_; }
    void setOrigin(const DVect& origin) { origin_ = origin; }
    // Number of planes of the shape (1, 2 or 3).
    virtual int planeCount() const = 0;

    virtual kavoro::Orientation3& orientation(int index) = 0;
    virtual const kavoro::Orientation3& orientation(int index) const = 0;
    // Recomputes what the shape derives from its normals; follows every change through orientation.
    virtual void update() {}
    // Sets the origin and the normals from two vectors (each shape says how).
    virtual void initialize(const DVect& origin, const DVect& a, const DVect& b) = 0;
    // Takes over the other shape's origin, and its orientations when it is of the same kind.
    virtual void copy(const CPPlane* other) { origin_ = other->origin_; }
    // A new shape of the same kind and state.
    virtual CPPlane* duplicate() const = 0;

    // ---- solids and face lists ----
    virtual bool isSolidOnFrontside(const CPFaceList& solid, CPFaceList* out) const;
    virtual bool isSolidOnBackside(const CPFaceList& solid, CPFaceList* out) const;
    virtual bool isSolidOnSurface(const CPFaceList& solid, CPFaceList* caps) const = 0;
    virtual bool doesVertexListCrossSurface(const CPVertexList& vertices) const = 0;
    virtual bool isFaceListOnFrontside(const CPFaceList& faces, CPFaceList* out) const;
    virtual bool isFaceListOnBackside(const CPFaceList& faces, CPFaceList* out) const;
    virtual bool isFaceListOnSurface(const CPFaceList& faces, CPEdgeList* out) const;
    // ---- faces ----
    virtual bool isFaceOnFrontside(const CPFace& face, CPFaceList* out) const = 0;
    virtual bool isFaceOnBackside(const CPFace& face, CPFaceList* out) const = 0;
    virtual bool isFaceOnSurface(const CPFace& face, CPEdgeList* out) const = 0;
    // ---- open faces (their outline as edges) ----
    virtual bool isOpenFaceOnFrontside(const CPFace& face, CPEdgeList* out) const;
    virtual bool isOpenFaceOnBackside(const CPFace& face, CPEdgeList* out) const;
    virtual bool isOpenFaceOnSurface(const CPFace& face, CPVertexList* out) const;
    // ---- edges and vertices ----
    virtual bool isEdgeOnFrontside(const CPEdge& edge, CPEdgeList* out) const = 0;
    virtual bool isEdgeOnBackside(const CPEdge& edge, CPEdgeList* out) const = 0;
    virtual bool isEdgeOnSurface(const CPEdge& edge, CPVertexList* out) const = 0;
    virtual bool isVertexOnFrontside(const CPVertex& vertex) const = 0;
    virtual bool isVertexOnBackside(const CPVertex& vertex) const { return !isVertexOnFrontside(vertex); }
    // Signed distance to the front region's boundary (negative behind).
    virtual double shortestDistance(const CPVertex& vertex) const = 0;

    // The region in front as one set of half-spaces (all must hold), and the region behind as
    // disjoint sets (any one set holding puts a point behind).  Render targets clip with these.
    std::vector<ClipHalfSpace> frontRegion() const;
    std::vector<std::vector<ClipHalfSpace>> backRegions() const;

    // ---- primitives against the single plane through origin with the given normal ----
    // Some of the face lies in front: part's vertices become that part.
    static bool isFaceOnPlaneFrontside(const DVect& origin, const DVect& normal, const CPFace& face, CPFace* part);
    // Some of the edge lies in front: part becomes that piece.
    static bool isEdgeOnPlaneFrontside(const DVect& origin, const DVect& normal, const CPEdge& edge, CPEdge* part);
    // The plane cuts the face: edge becomes the segment along which it does.
    static bool isFaceOnPlane(const DVect& origin, const DVect& normal, const CPFace& face, CPEdge* edge);
    // The edge crosses the plane: vertex becomes the crossing point with its data.
    static bool isEdgeOnPlane(const DVect& origin, const DVect& normal, const CPEdge& edge, CPVertex* vertex);
    // The plane cuts the solid: edges receives the cut segments.
    static bool isFaceListOnPlane(const DVect& origin, const DVect& normal, const CPFaceList& solid, CPEdgeList* edges);
    // Joins cut segments into closed faces lying in the plane with that normal and appends them.
    static void createFacesFromEdges(CPEdgeList& edges, const DVect& normal, CPFaceList* faces);

protected:
    DVect origin_;
};

// One plane.
class CPSimple : public CPPlane {
public:
    CPSimple() = default;
    int planeCount() const override { return 1; }
    kavoro::Orientation3& orientation(int) override { return orientation_; }
    const kavoro::Orientation3& orientation(int) const override { return orientation_; }
    void initialize(const DVect& origin, const DVect& a, const DVect& b) override;
    void copy(const CPPlane* other) override;
    CPPlane* duplicate() const override { return new CPSimple(*this); }

    bool isSolidOnSurface(const CPFaceList& solid, CPFaceList* caps) const override;
    bool doesVertexListCrossSurface(const CPVertexList& vertices) const override;
    bool isFaceOnFrontside(const CPFace& face, CPFaceList* out) const override;
    bool isFaceOnBackside(const CPFace& face, CPFaceList* out) const override;
    bool isFaceOnSurface(const CPFace& face, CPEdgeList* out) const override;
    bool isEdgeOnFrontside(const CPEdge& edge, CPEdgeList* out) const override;
    bool isEdgeOnBackside(const CPEdge& edge, CPEdgeList* out) const override;
    bool isEdgeOnSurface(const CPEdge& edge, CPVertexList* out) const override;
    bool isVertexOnFrontside(const CPVertex& vertex) const override;
    double shortestDistance(const CPVertex& vertex) const override;

private:
    double distance(const DVect& p) const { return (p - origin_).dot(orientation_.getNormal()); }
    kavoro::Orientation3 orientation_;
};

// Two or three planes through one origin: the wedge (k = 2) and the octant (k = 3) share
// every test; they differ in how initialize turns two vectors into normals.
class CPMultiPlane : public CPPlane {
public:
    explicit CPMultiPlane(int k);
    int planeCount() const override { return k_; }
    kavoro::Orientation3& orientation(int index) override;
    const kavoro::Orientation3& orientation(int index) const override;
    void update() override;
    void copy(const CPPlane* other) override;

    // Unit direction of the line shared by planes i and j (N_j x N_i), and the direction in
    // plane i across that line toward the front of plane j.
    DVect edge(int i, int j) const { return edges_[i][j]; }
    DVect side(int i, int j) const { return sides_[i][j]; }

    bool isSolidOnSurface(const CPFaceList& solid, CPFaceList* caps) const override;
    bool doesVertexListCrossSurface(const CPVertexList& vertices) const override;
    bool isFaceOnFrontside(const CPFace& face, CPFaceList* out) const override;
    bool isFaceOnBackside(const CPFace& face, CPFaceList* out) const override;
    bool isFaceOnSurface(const CPFace& face, CPEdgeList* out) const override;
    bool isEdgeOnFrontside(const CPEdge& edge, CPEdgeList* out) const override;
    bool isEdgeOnBackside(const CPEdge& edge, CPEdgeList* out) const override;
    bool isEdgeOnSurface(const CPEdge& edge, CPVertexList* out) const override;
    bool isVertexOnFrontside(const CPVertex& vertex) const override;
    double shortestDistance(const CPVertex& vertex) const override;

protected:
    double distance(int i, const DVect& p) const { return (p - origin_).dot(orientations_[i].getNormal()); }
    bool inside(const DVect& p) const;
    double clearance(const DVect& p) const;
    // Clips the face to the back-side pattern given by signs (bit i set: behind plane i).
    void clipPattern(const CPFace& face, int plane, unsigned pattern, CPFaceList* out) const;

    int k_;
    kavoro::Orientation3 orientations_[3];
    DVect edges_[3][3];
    DVect sides_[3][3];
};

class CPWedge : public CPMultiPlane {
public:
    // Normals (1, 0, 0) and (0, 1, 0): in front is x >= 0 and y >= 0.
    CPWedge();
    // N1 := a x b, N2 := a.
    void initialize(const DVect& origin, const DVect& a, const DVect& b) override;
    CPPlane* duplicate() const override { return new CPWedge(*this); }
};

class CPOctant : public CPMultiPlane {
public:
    // Normals along x, y and z: in front is x, y, z >= 0.
    CPOctant();
    // N1 := a, N2 := b, N3 := a x b.
    void initialize(const DVect& origin, const DVect& a, const DVect& b) override;
    CPPlane* duplicate() const override { return new CPOctant(*this); }
};

} // namespace didodave
