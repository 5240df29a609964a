#pragma once
// Static geometry operations of the solver: corner builders for the dipping shapes of
// seams and excavations, inside tests, intersections, projections and rotations.
//
// Frame: x east, y north, z up, lengths in metres.  Dip δ and dip direction α are in
// radians (α clockwise from north) unless an argument says degrees.  From them:
//   strike s = (cos α, −sin α, 0), dip d = (sin α cos δ, cos α cos δ, −sin δ),
//   normal n = (sin α sin δ, cos α sin δ, cos δ) = s × d, horizontal dip u = (sin α, cos α, 0).
// Every operation is a pure function of its arguments and safe to call from several threads.

#include "surfaceset.h"

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QList>
#include <QVector>

#include <vector>

namespace voduzavavedur {

namespace geometry {
// Angles (rad) up to this are taken as no rotation at all.
inline constexpr double kNoRotation = 1e-14;
} // namespace geometry

class Util {
public:
    Util() = delete;

    // ---- corner builders (they append to the list they are given) ----

    // Eight corners of the box spanning ±width/2 along s, 0..height along d and
    // ±thickness/2 along n from the centre; corners 0–3 are the face at −thickness/2 in
    // order, corner k + 4 lies opposite corner k.  α ≤ 1e-14 is taken as 0.
    static void calculateCubeVertices(const double& width, const double& height, const double& thickness,
                                      const kavoro::DVect& centre, const double& dip, const double& dipDirection,
                                      std::vector<kavoro::DVect>& out);
    // Eight corners of the slab that holds an infinite-plane seam: width down the dip from
    // the centre, height centred along the strike, the upper face thickness · n above the lower.
    static void calculateCubeVerticesInfPlaneSeam(const double& width, const double& height, const double& thickness,
                                                  const kavoro::DVect& centre, const double& dip,
                                                  const double& dipDirection, std::vector<kavoro::DVect>& out);
    // Four corners, in order around it, of the rectangle centred on the centre in the plane
    // (dip, dip direction): width along s, height along d.  α ≤ 1e-14 is taken as 0.
    static std::vector<kavoro::DVect> calculateRectangleVertices(const double& width, const double& height,
                                                                 const kavoro::DVect& centre, const double& dip,
                                                                 const double& dipDirection);
    // Six corners: a, b, c, then each of them moved by thickness along the dip vector.
    static void calculateTriangulePrismVertices(const double& thickness, kavoro::DVect a, kavoro::DVect b,
                                                kavoro::DVect c, const double& dip, const double& dipDirection,
                                                std::vector<kavoro::DVect>& out);
    // start = centre; end = centre turned about the vertical axis through the origin by
    // angleDegrees, plus length along the dip vector.
    static void getDipDDVect(const double& length, const double& dip, const double& dipDirection,
                             const kavoro::DVect& centre, const double& angleDegrees, kavoro::DVect& start,
                             kavoro::DVect& end);

    // ---- inside tests ----

    // True when the point lies in the box (bounds included) and inside the closed surface
    // of the facets, by the parity of ray crossings; corner order of the facets is free.
    static bool IsInVolume(const kavoro::Cube<double>& box, const QList<StlFacet>& facets, const kavoro::DVect& p);
    // Parity of the crossings of the vertical ray from the point alone; no box test.
    static bool IsInVolumeZ(const QList<StlFacet>& facets, const kavoro::DVect& p);
    // Cylinder on the axis a–b: 0 outside, 1 inside, 2 radially inside but at or beyond an
    // end plane by at most margin.  a and b must differ.
    static int checkInsideCylinder(const kavoro::DVect& p, const kavoro::DVect& a, const kavoro::DVect& b,
                                   const double& radius, const double& margin);
    // Cone frustum on the axis a–b with radius ra at a and rb at b, widened by margin and
    // extended by margin past both ends: 0, 1 or 2 as for the cylinder.
    static int checkInsideConicalCylinder(const kavoro::DVect& p, const kavoro::DVect& a, const kavoro::DVect& b,
                                          const double& ra, const double& rb, const double& margin);
    // True when the point lies in the ball (surface included).
    static bool checkInsideSphere(const kavoro::DVect& p, const kavoro::DVect& centre, const double& radius);
    // True when the point lies in the prism swept from the triangle v1 v2 v3 by thickness
    // along the dip vector (faces included), whichever way round the corners are given.
    static bool checkInsideTriangularVolume(const kavoro::DVect& p, const double& dip, const double& dipDirection,
                                            const kavoro::DVect& v1, const kavoro::DVect& v2,
                                            const kavoro::DVect& v3, const double& thickness);
    // True when the point lies in the sector of the cylinder whose axis runs length down the
    // dip from the centre; the angle (radians) is measured from A × n towards n.
    static bool checkInsideCylinder(const kavoro::DVect& p, const double& dip, const double& dipDirection,
                                    const kavoro::DVect& centre, const double& length, const double& sectorAngle,
                                    const double& radius);
    // True when the point lies in the box of calculateCubeVertices for the same arguments (faces included).
    static bool checkInsideRectangularVolume(const kavoro::DVect& p, const double& dip, const double& dipDirection,
                                             const kavoro::DVect& centre, const double& width, const double& height,
                                             const double& thickness);
    // True when the point lies strictly closer than halfThickness to the plane through the centre.
    static bool checkInsideInfinitePlaneSeam(const kavoro::DVect& p, const double& dip, const double& dipDirection,
                                             const kavoro::DVect& centre, const double& halfThickness);
    // True when ((p − a) × (p − b)) · n ≥ 0: p on the non-negative side of the plane through
    // a and b containing n, or on it.
    static bool checkPlane(const kavoro::DVect& p, const kavoro::DVect& a, const kavoro::DVect& b,
                           const kavoro::DVect& n);
    // True when the point lies within the half extents of the rectangle c0 c1 c2 c3 (c2
    // opposite c0) across both centre lines; false for fewer than four corners.
    static bool pointRectangleIntersect(const kavoro::DVect& p, const std::vector<kavoro::DVect>& corners);

    // ---- intersections, projections, rotations ----

    // False when |u · n| < 1e-7 (t untouched); else t with L0 + t·u on the plane (P0, n).
    static bool linePlaneIntersect(const kavoro::DVect& P0, const kavoro::DVect& n, const kavoro::DVect& L0,
                                   const kavoro::DVect& u, double& t);
    // True when p1 and p2 lie on opposite sides of the plane (P0, n) or on it.
    static bool linePlaneIntersection(const kavoro::DVect& P0, const kavoro::DVect& n, const kavoro::DVect& p1,
                                      const kavoro::DVect& p2);
    // The point of segment A[0]–A[1] nearest to the line through B[0], B[1]; false (out
    // untouched) for parallel lines or when that point lies beyond the segment.
    static bool lineLineIntersect(const kavoro::DVect* A, const kavoro::DVect* B, kavoro::DVect& out);
    // Appends the polygon in which the plane (P0, n) cuts the box, ordered clockwise around
    // its first point as seen from the side n points to (at most six distinct corners).
    static void findIntersectCubePoints(const kavoro::DVect& P0, const kavoro::DVect& n,
                                        const kavoro::Cube<double>& box, QVector<kavoro::DVect>& out);
    // True when segment a–b, lengthened by extension at both ends, crosses the disc.
    static bool segmentDiskIntersect(const kavoro::DVect& centre, const kavoro::DVect& n, const double& radius,
                                     kavoro::DVect a, kavoro::DVect b, const double& extension = 0.0);
    // Squared distance from p to the segment a–b.
    static double segmentPointDistance2(const kavoro::DVect& p, kavoro::DVect a, kavoro::DVect b);
    // (p − P0) · n: the signed distance when n has unit length.
    static double distanceToPlane(const kavoro::DVect& n, const kavoro::DVect& P0, const kavoro::DVect& p);
    // a + u ((p − a) · u): the foot of the perpendicular when u has unit length.
    static kavoro::DVect projectPointOnLine(const kavoro::DVect& a, const kavoro::DVect& u, const kavoro::DVect& p);
    // A unit vector perpendicular to v (the first in-plane direction of createPoligon).
    static kavoro::DVect findPerp(const kavoro::DVect& v);
    // Turns v about the z axis by θ (inverse: by −θ), given sin θ and cos θ.
    static void rotateZ(const double& sine, const double& cosine, kavoro::DVect& v, bool inverse);
    // Turns v about the x axis by θ (inverse: by −θ), given sin θ and cos θ.
    static void rotateX(const double& sine, const double& cosine, kavoro::DVect& v, bool inverse);
    // Replaces out by the count corners of the regular polygon of the given radius around
    // the centre in the plane of the normal; the first corner lies on findPerp(normal).
    static void createPoligon(QVector<kavoro::DVect>& out, const kavoro::DVect& centre, const kavoro::DVect& normal,
                              double radius, int count);
};

} // namespace voduzavavedur
