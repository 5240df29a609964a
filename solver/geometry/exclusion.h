#pragma once
// Exclusion regions: shapes that every candidate lattice node is offered to before it is made.
// A region either keeps the node out or lets it in with flag bits (excavated, inside a seam
// region, velocity fixed, on a free CAD boundary).  The running model keeps its regions in an
// ExcludeContainer and asks them through ExcludeContainer::isExcluded.
//
// Angles are in radians unless an argument says degrees; lengths in metres; the frame is that
// of Util (x east, y north, z up, dip direction clockwise from north).

#include "ostrel005_64/vect.h"

#include <QtGlobal>

#include <vector>

namespace voduzavavedur {

// Base of the regions.  On its own it excludes nothing and marks nothing.
class Exclude {
public:
    // Shape codes held in kind.
    enum Kind : int {
        KindNone = -1,
        KindInfinitePlane = 0,
        KindModelFace = 1,
        KindBox = 3,
        KindCylinderSector = 4,
        KindTriangularPrism = 5
    };

    // Bits of the 64-bit node flag word that regions report.
    static constexpr quint64 FixedX = 0x10000;
    static constexpr quint64 FixedY = 0x20000;
    static constexpr quint64 FixedZ = 0x40000;
    static constexpr quint64 FixedAll = FixedX | FixedY | FixedZ;
    static constexpr quint64 Excavated = 0x40000000;
    static constexpr quint64 FreeBoundary = 0x100000000;
    static constexpr quint64 InSeam = 0x8000000000;

    Exclude() = default;
    Exclude(const Exclude&) = delete;
    Exclude& operator=(const Exclude&) = delete;
    virtual ~Exclude() = default;

    // True when no node may be made at the point; the region's bits go to flags.  scale
    // multiplies the region's band width or tolerance.  The base answers false, flags untouched.
    virtual bool isInside(const kavoro::DVect& point, quint64& flags, double scale) const;

    int kind = KindNone;
    // Box, cylinder sector and infinite plane: mark inside points as in a seam (InSeam) and let
    // them in, instead of marking them excavated.
    bool markOnly = false;
    const void* owner = nullptr;   // the model record the region was made for; compared, never used
    Exclude* next = nullptr;       // next region of the container's list; not owned here
};

// A dipping box.  Points on its faces count as inside.
class RectExclude : public Exclude {
public:
    // The box of Util::calculateCubeVertices: width along strike, height down the dip from the
    // centre, thickness across the plane.
    void init(double dip, double dipDirection, const kavoro::DVect& centre, double width, double height,
              double thickness, bool markOnly, const void* owner);
    // Inside, mark-only off: true with Excavated.  Inside, mark-only on: false with InSeam.
    // Outside: false with no bits.  flags is overwritten.
    bool isInside(const kavoro::DVect& point, quint64& flags, double scale) const override;

    kavoro::DVect edge1, edge2, edge3;  // three edges of the box from its corner origin
    kavoro::DVect origin;
};

// A triangular prism swept from a triangle along the dip vector.  It never keeps a node out:
// points inside (faces included) are marked Excavated.
class TriangExclude : public Exclude {
public:
    // The prism of Util::calculateTriangulePrismVertices; the corners may wind either way.
    void init(double dip, double dipDirection, const kavoro::DVect& a, const kavoro::DVect& b,
              const kavoro::DVect& c, double thickness, const void* owner);
    // Always false; adds Excavated to flags for a point inside, leaves them alone otherwise.
    bool isInside(const kavoro::DVect& point, quint64& flags, double scale) const override;

    // Corners 0–2 the triangle, 3–5 the swept copy, stored so that the triangle turns
    // clockwise seen along the sweep, the order the face tests rely on.
    std::vector<kavoro::DVect> corners;
    double thickness = 0.0;
};

// A sector of a cylinder whose axis runs down the dip from the centre.  It never keeps a node
// out; points inside are marked Excavated, or InSeam with mark-only on.
class ArcExclude : public Exclude {
public:
    // rotationDegrees turns the axis end about the vertical through the origin
    // (Util::getDipDDVect); the sector angle is in degrees and the diameter sets the radius.
    void init(double dip, double dipDirection, const kavoro::DVect& centre, double rotationDegrees, double length,
              double sectorDegrees, double diameter, bool markOnly, const void* owner);
    // Always false; for a point inside (sector measured from axis × reference towards the
    // reference vector) flags becomes Excavated or InSeam.
    bool isInside(const kavoro::DVect& point, quint64& flags, double scale) const override;

    double length = 0.0;
    double sectorAngle = 0.0;       // radians
    double radius = 0.0;
    kavoro::DVect axisStart, axisEnd;
    kavoro::DVect reference;        // radius × the plane normal: where the sector opens towards
};

// A slab of given half thickness about an infinite plane.  It only ever marks: with mark-only
// on, points strictly closer to the plane than the half thickness get InSeam.
class InfinitePlaneExclude : public Exclude {
public:
    void init(double dip, double dipDirection, const kavoro::DVect& point, double halfThickness, bool markOnly,
              const void* owner);
    // Always false; see the class comment.
    bool isInside(const kavoro::DVect& point, quint64& flags, double scale) const override;

    kavoro::DVect point;
    kavoro::DVect normal;
    double halfThickness = 0.0;
};

// One face of the model box: it keeps out the half-space beyond the face and fixes the
// velocity of nodes in a band inside it.
class InfiniteRollerExclude : public Exclude {
public:
    InfiniteRollerExclude() { kind = KindModelFace; }
    // The face across axis (0 x, 1 y, 2 z) at position; upper selects the face that bounds
    // the box from above; the two roller switches turn a fixed band into a roller.
    InfiniteRollerExclude(int axis, double position, double bandWidth, bool upper, bool roller, bool farFieldRoller);
    // True beyond the face (strictly).  Otherwise, in the band of scale × bandWidth inside the
    // face, flags becomes the face's axis bit when a roller switch is on, else FixedAll; 0
    // elsewhere.  An axis other than 0, 1, 2 answers false with no bits.
    bool isInside(const kavoro::DVect& point, quint64& flags, double scale) const override;

    int axis = 0;
    double position = 0.0;
    double bandWidth = 0.0;
    bool upper = false;
    bool roller = false;
    bool farFieldRoller = false;
};

// The regions of a running model as a list, newest first.  Owns its regions.
class ExcludeContainer {
public:
    ExcludeContainer() = default;
    ExcludeContainer(const ExcludeContainer&) = delete;
    ExcludeContainer& operator=(const ExcludeContainer&) = delete;
    // Deletes every region.
    ~ExcludeContainer();

    // Takes the region and puts it at the front, so that it is asked first.
    void add(Exclude* region);
    // Unlinks and deletes the first region made for owner; nothing when none is.
    void removeByOwner(const void* owner);
    // Deletes every region; the list is empty afterwards.
    void clear();
    // The first region, or null; follow Exclude::next for the others.
    const Exclude* head() const { return head_; }
    // Number of regions.
    int count() const;

    // Asks the regions from the front: each reports into a fresh word that is ORed into flags.
    // True at the first region that answers true, or whose word holds InSeam while no owner is
    // given or the region belongs to another owner; so a seam's own mark-only region does not
    // keep out the nodes that the seam's lattice places in it.  The model box is the caller's.
    bool isExcluded(const kavoro::DVect& point, quint64& flags, double scale, const void* owner) const;

private:
    Exclude* head_ = nullptr;      // owned, with the whole list behind it
};

} // namespace voduzavavedur
