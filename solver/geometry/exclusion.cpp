/*
 * Answers, for a candidate point, whether a region keeps it out or only adds flag bits. Each
 * shape's init turns angles and sizes into corners, edges or an axis once, so the isInside tests
 * are left with vector arithmetic per point, and init has to run before a shape is asked.
 * ExcludeContainer::isExcluded walks the linked regions, collects their bits and stops at the
 * first refusal, so regions further down are then not asked. The links live in the regions
 * themselves, so a region can be in one container at a time.
 */
#include "geometry/exclusion.h"

#include "geometry/util.h"

#include "ostrel005_64/orientation.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace voduzavavedur {

using kavoro::DVect;
using kavoro::Orientation3;

namespace {


// The side test of one prism face: ((a − b) × (a − c)) · v ≥ 0, with v taken from a corner of
// that face to the point.
bool onInnerSide(const DVect& a, const DVect& b, const DVect& c, const DVect& v) {
    // Only the sign matters, so the cross product is not normalised; zero passes, which puts
    // points in the face plane inside.
    return (a - b).cross(a - c).dot(v) >= 0.0;
}

} // namespace

bool Exclude::isInside(const DVect&, quint64&, double) const { return false; }

// ---------------------------------------------------------------- box

void RectExclude::init(double dip, double dipDirection, const DVect& centre, double width, double height,
                       double thickness, bool mark, const void* ownerRecord) {
    kind = KindBox;
    std::vector<DVect> c;
    Util::calculateCubeVertices(width, height, thickness, centre, dip, dipDirection, c);
    origin = c[3];
    // Corner 3 differs from corners 0, 2 and 7 in one box direction each (down the dip, strike,
    // normal), so these edges are perpendicular.
    edge1 = c[0] - c[3];
    edge2 = c[2] - c[3];
    edge3 = c[7] - c[3];
    markOnly = mark;
    owner = ownerRecord;
}

bool RectExclude::isInside(const DVect& point, quint64& flags, double) const {
    flags = 0;
    const DVect r = point - origin;
    for (const DVect* e : {&edge1, &edge2, &edge3}) {
        const double len = e->mag();
        // t is the distance along the edge: for an edge of length 4, t = 4 is inside and t = 4.1
        // outside.
        const double t = len > 0.0 ? r.dot(*e) / len : 0.0;
        // Written so that a NaN projection counts as outside.
        if (!(t >= 0.0 && t <= len)) return false;
    }
    // The answer is false, yet isExcluded still refuses the point on seeing InSeam, unless it was
    // asked on behalf of this region's owner.
    if (markOnly) {
        flags = InSeam;
        return false;
    }
    flags = Excavated;
    return true;
}

// ---------------------------------------------------------------- triangular prism

void TriangExclude::init(double dip, double dipDirection, const DVect& a, const DVect& b, const DVect& c,
                         double prismThickness, const void* ownerRecord) {
    kind = KindTriangularPrism;
    // The vertex builder appends, so corners left from an earlier init would keep places 0 to 5.
    corners.clear();
    Util::calculateTriangulePrismVertices(prismThickness, a, b, c, dip, dipDirection, corners);
    // The face tests need the triangle to turn clockwise seen along the sweep.  Swapping two
    // corners describes the same prism, so the other winding (or a negative thickness) is
    // brought to that order here, once, rather than leaving such a prism empty.
    const DVect sweep = corners[3] - corners[0];
    // Example: (0,0,0), (1,0,0), (0,1,0) swept along +z gives a product of +1, so the corners are
    // swapped. Both pairs must be swapped together to keep corner k + 3 the swept copy of corner
    // k.
    if ((corners[1] - corners[0]).cross(corners[2] - corners[0]).dot(sweep) > 0.0) {
        std::swap(corners[1], corners[2]);
        std::swap(corners[4], corners[5]);
    }
    thickness = prismThickness;
    owner = ownerRecord;
}

bool TriangExclude::isInside(const DVect& q, quint64& flags, double) const {
    if (corners.size() < 6) return false;
    const DVect* P = corners.data();
    // The two triangles, then the three side faces.
    if (!onInnerSide(P[2], P[1], P[0], q - P[2])) return false;
    if (!onInnerSide(P[4], P[5], P[3], q - P[4])) return false;
    if (!onInnerSide(P[5], P[2], P[0], q - P[5])) return false;
    if (!onInnerSide(P[0], P[1], P[3], q - P[0])) return false;
    if (!onInnerSide(P[1], P[2], P[5], q - P[1])) return false;
    flags = Excavated;
    return false;
}

// ---------------------------------------------------------------- cylinder sector

void ArcExclude::init(double dip, double dipDirection, const DVect& centre, double rotationDegrees,
                      double axisLength, double sectorDegrees, double diameter, bool mark, const void* ownerRecord) {
    kind = KindCylinderSector;
    Util::getDipDDVect(axisLength, dip, dipDirection, centre, rotationDegrees, axisStart, axisEnd);
    length = axisLength;
    sectorAngle = sectorDegrees * std::numbers::pi / 180.0;
    radius = diameter * 0.5;
    // The length of this vector cancels in isInside, which divides by it; its direction sets the
    // angle.
    reference = Orientation3::getNormFromDipDD(dip, dipDirection) * radius;
    markOnly = mark;
    owner = ownerRecord;
}

bool ArcExclude::isInside(const DVect& point, quint64& flags, double) const {
    const DVect A = axisEnd - axisStart;
    const DVect r = point - axisStart;
    const double L = A.mag();
    // t is the distance along the axis; what remains of r after removing that part is the distance
    // from the axis, compared with the radius below.
    const double t = L > 0.0 ? A.dot(r) / L : 0.0;
    if (t < 0.0 || t > L) return false;
    const DVect along = L > 0.0 ? A / L : A;
    if ((r - along * t).mag() > radius) return false;
    // The angle runs from B = A × M (φ = 0) towards M; a degenerate axis or reference leaves
    // that component 0 rather than dividing by zero.
    const DVect B = A.cross(reference);
    const double mLen = reference.mag();
    const double bLen = B.mag();
    const double y = mLen > 0.0 ? r.dot(reference) / mLen : 0.0;
    const double x = bLen > 0.0 ? r.dot(B) / bLen : 0.0;
    // atan2 answers from −π to π, while the sector counts from 0 up. A point at −π/2 becomes 3π/2,
    // so a 300 degree sector takes it and a 180 degree one does not.
    double phi = std::atan2(y, x);
    if (phi < 0.0) phi += 2.0 * std::numbers::pi;
    if (phi > sectorAngle) return false;
    flags = markOnly ? InSeam : Excavated;
    return false;
}

// ---------------------------------------------------------------- infinite plane

void InfinitePlaneExclude::init(double dip, double dipDirection, const DVect& planePoint, double half, bool mark,
                                const void* ownerRecord) {
    kind = KindInfinitePlane;
    point = planePoint;
    // This has unit length, so the dot product in isInside is a true distance. Dip 0 gives (0, 0,
    // 1).
    normal = DVect(std::sin(dip) * std::sin(dipDirection), std::sin(dip) * std::cos(dipDirection), std::cos(dip));
    halfThickness = half;
    markOnly = mark;
    owner = ownerRecord;
}

bool InfinitePlaneExclude::isInside(const DVect& q, quint64& flags, double) const {
    // Otherwise flags stays as it came, so the caller should pass a cleared word, as isExcluded
    // does.
    if (markOnly && halfThickness > std::fabs((point - q).dot(normal))) flags = InSeam;
    return false;
}

// ---------------------------------------------------------------- face of the model box

InfiniteRollerExclude::InfiniteRollerExclude(int faceAxis, double facePosition, double band, bool upperFace,
                                             bool rollerSwitch, bool farField)
    : axis(faceAxis), position(facePosition), bandWidth(band), upper(upperFace), roller(rollerSwitch),
      farFieldRoller(farField) {
    // Set in the body because kind belongs to the base class and cannot stand in this initialiser
    // list.
    kind = KindModelFace;
}

bool InfiniteRollerExclude::isInside(const DVect& point, quint64& flags, double scale) const {
    flags = 0;
    if (axis < 0 || axis > 2) return false;
    const double c = point[static_cast<std::size_t>(axis)];
    // A point exactly on the face is not refused and goes on to the band test. With an upper face
    // at 10, bandWidth 0.5 and scale 2, 10.1 is refused, 9.5 is fixed and 9 is free.
    if (upper ? c > position : c < position) return true;
    if (bandWidth == 0.0) return false;
    const double band = scale * bandWidth;
    const bool inBand = upper ? c > position - band : c < position + band;
    // The shift relies on FixedX, FixedY and FixedZ being consecutive bits: axis 2 turns 0x10000
    // into 0x40000.
    if (inBand) flags = (roller || farFieldRoller) ? (FixedX << axis) : FixedAll;
    return false;
}

// ---------------------------------------------------------------- container

ExcludeContainer::~ExcludeContainer() { clear(); }

// The region must come from new, as the container deletes it, and must not be in a list already,
// because its next pointer is overwritten.
void ExcludeContainer::add(Exclude* region) {
    if (region == nullptr) return;
    region->next = head_;
    head_ = region;
}

void ExcludeContainer::removeByOwner(const void* owner) {
    // link is the address of the pointer that leads to the region, so the head needs no special
    // case.
    for (Exclude** link = &head_; *link != nullptr; link = &(*link)->next) {
        Exclude* region = *link;
        if (region->owner == owner) {
            *link = region->next;
            delete region;
            return;
        }
    }
}

void ExcludeContainer::clear() {
    while (head_ != nullptr) {
        Exclude* region = head_;
        // The head moves on before the delete, since next cannot be read afterwards.
        head_ = region->next;
        delete region;
    }
}

int ExcludeContainer::count() const {
    int n = 0;
    for (const Exclude* r = head_; r != nullptr; r = r->next) ++n;
    return n;
}

bool ExcludeContainer::isExcluded(const DVect& point, quint64& flags, double scale, const void* owner) const {
    for (const Exclude* region = head_; region != nullptr; region = region->next) {
        // A fresh word is needed because some shapes overwrite their flags, and because InSeam
        // from an earlier region must not count against this one.
        quint64 word = 0;
        const bool inside = region->isInside(point, word, scale);
        flags |= word;
        if (inside) return true;
        if ((word & Exclude::InSeam) != 0 && (owner == nullptr || region->owner != owner)) return true;
    }
    return false;
}

} // namespace voduzavavedur
