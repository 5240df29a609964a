#pragma once
// Perforation tunnels of a borehole segment: the holes that perforating charges shoot from the
// borehole into the rock.  A tunnel runs from a point on the borehole axis to its tip and
// narrows from the radius at the borehole to the radius at the tip.  In the Vorstal design two
// inclined tunnels run from the borehole to a point on each central tunnel, and the rock
// between the central tunnel and each inclined tunnel can be removed as a wedge, held as the
// inclined tunnel's excavation.  Plain values; lengths in metres.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QVector>

namespace voduzavavedur {

struct Segment;

// One planar face of an excavation solid.
class PerfTunnelFace {
public:
    // No points: size 0, points and normal zero.
    PerfTunnelFace() = default;
    // A quadrilateral face (size 4).
    PerfTunnelFace(const kavoro::DVect& p0, const kavoro::DVect& p1, const kavoro::DVect& p2,
                   const kavoro::DVect& p3, const kavoro::DVect& normal);
    // A triangular face (size 3); the fourth point stays (0, 0, 0) and belongs to no face.
    PerfTunnelFace(const kavoro::DVect& p0, const kavoro::DVect& p1, const kavoro::DVect& p2,
                   const kavoro::DVect& normal);

    // The four point slots; only the first size() belong to the face.
    const kavoro::DVect* points() const { return points_; }
    // Not normalised; it points into the solid.
    const kavoro::DVect& normal() const { return normal_; }
    // 3 or 4 for a face, 0 for a default one.
    const int& size() const { return size_; }

private:
    kavoro::DVect points_[4];
    kavoro::DVect normal_;
    int size_ = 0;
};

class PerfTunnelGeo;

// The faces of the wedges removed around an inclined tunnel; the solid is the points on the
// inner side of every face.
class VorstalFullExcavation {
public:
    // The faces in the order they were built, five per wedge.
    const QVector<PerfTunnelFace>& faces() const { return faces_; }

    // Appends the five faces of the wedge between the inclined tunnel and its central tunnel:
    // the base at the borehole, one side along each tunnel and the two end triangles.  normal
    // is the unit normal of the plane of both tunnels; the sign (exactly +1.0, or anything
    // else) says on which side of the central tunnel the inclined one lies, so that the face
    // normals point into the wedge.
    void buildFaces(const PerfTunnelGeo* inclined, const PerfTunnelGeo* central, const kavoro::DVect& normal,
                    const double& sign);

private:
    QVector<PerfTunnelFace> faces_;
};

// One perforation tunnel.
class PerfTunnelGeo {
public:
    enum TunnelType : int {
        FirstInPlane = 0,     // first tunnel of a plane: starts a new perforation group
        NextInPlane = 1,      // every further tunnel of that plane
        VorstalInclined = 2   // an inclined tunnel of the Vorstal design
    };

    // Points and radii zero, type FirstInPlane, no faces.
    PerfTunnelGeo() = default;
    PerfTunnelGeo(const kavoro::DVect& start, const kavoro::DVect& end, TunnelType type, const double& radius,
                  const double& radiusTip);

    // On the borehole axis.
    const kavoro::DVect& start() const { return start_; }
    // The tip.
    const kavoro::DVect& end() const { return end_; }
    // What the tunnel is to its readers (perforation groups, inclined-tunnel volume).
    TunnelType type() const { return type_; }
    // At the start.
    const double& radius() const { return radius_; }
    // At the end.
    const double& radiusTip() const { return radiusTip_; }
    // The removed wedge; empty except for inclined tunnels with material removal.
    const VorstalFullExcavation& vorstalExc() const { return excavation_; }
    VorstalFullExcavation& vorstalExc() { return excavation_; }

    // Bounding box of the face points of the excavation; without faces the empty box (every
    // minimum the largest double, every maximum its negative).
    kavoro::Cube<double> extent() const;
    // True when the point lies in the excavation solid, its faces and a margin of 1e-7 (in
    // units of each face's normal) included; true for every point when there are no faces.
    bool isInside(const kavoro::DVect& p) const;

private:
    kavoro::DVect start_;
    kavoro::DVect end_;
    TunnelType type_ = FirstInPlane;
    double radius_ = 0.0;
    double radiusTip_ = 0.0;
    VorstalFullExcavation excavation_;
};

// Places the perforation tunnels of a segment.  Holds no data.
class PerfTunnelDesign {
public:
    // The tunnels of a perforation-tunnel segment, in metres: planes spaced evenly from the
    // segment's start towards its end (the first half a spacing in), each with its tunnels
    // spread evenly around the axis and turned by the phasing from plane to plane; in the
    // Vorstal design each central tunnel is followed by its two inclined tunnels.  fieldUnits
    // says that the segment's lengths are in feet and its tunnel density per foot.  The
    // segment's type is not looked at and the segment is not changed.
    static QVector<PerfTunnelGeo> calculatePerforatedTunnels(const Segment* segment, bool fieldUnits);
};

} // namespace voduzavavedur
