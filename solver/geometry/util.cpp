#include "util.h"

#include "ostrel005_64/orientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace voduzavavedur {

using kavoro::Cube;
using kavoro::DVect;
using kavoro::Orientation3;

namespace {

// Tolerance of the ray tests against closed facet surfaces (single-precision epsilon × 10).
constexpr double kSurfaceTol = 1.1920928955078125e-6;
// Below this |direction · normal| a line counts as parallel to a plane.
constexpr double kParallelTol = 1e-7;
// Dip directions at or below this are treated as zero by the box and rectangle builders.
using geometry::kNoRotation;

struct Frame {
    DVect strike; // s
    DVect dip;    // d, down the slope
    DVect normal; // n = s × d
};

Frame frameOf(double dip, double dipDirection) {
    return {Orientation3::getStrikeFromDipDD(dipDirection), Orientation3::getDipVectFromDipDD(dip, dipDirection),
            Orientation3::getNormFromDipDD(dip, dipDirection)};
}

// The box of calculateCubeVertices, written into a fixed array so that the inside test
// of the box allocates nothing per point.
std::array<DVect, 8> cubeCorners(double width, double height, double thickness, const DVect& c, double dip,
                                 double dipDirection) {
    // A negative dip direction (a set in global coordinates less the model's azimuth) turns the
    // other way: the faces stay in the planes the same dip and dip direction give a normal.
    const Frame f = frameOf(dip, std::abs(dipDirection) > kNoRotation ? dipDirection : 0.0);
    const double hw = width / 2.0;
    const double ht = thickness / 2.0;
    const double xs[8] = {-hw, hw, hw, -hw, -hw, hw, hw, -hw};
    const double ys[8] = {0.0, 0.0, height, height, 0.0, 0.0, height, height};
    const double zs[8] = {-ht, -ht, -ht, -ht, ht, ht, ht, ht};
    std::array<DVect, 8> out;
    for (int k = 0; k < 8; ++k) out[k] = c + f.strike * xs[k] + f.dip * ys[k] + f.normal * zs[k];
    return out;
}

// Crossings of one ray that count, with those closer together than |H| · tolerance merged
// so that a ray through a shared edge or vertex counts once.  Small surfaces stay in the
// inline slots; only rays with many crossings reach the heap.
class CrossingSet {
public:
    void add(const DVect& h) {
        const double tol = h.mag() * kSurfaceTol;
        for (int i = 0; i < size_; ++i)
            if ((at(i) - h).mag() < tol) return;
        if (size_ < kInline)
            inline_[size_] = h;
        else
            spill_.push_back(h);
        ++size_;
    }
    int size() const { return size_; }

private:
    static constexpr int kInline = 16;
    const DVect& at(int i) const { return i < kInline ? inline_[i] : spill_[i - kInline]; }

    DVect inline_[kInline];
    std::vector<DVect> spill_;
    int size_ = 0;
};

// True when the crossing H of the facet's plane lies on the triangle.  Each c_i points to
// the same side for a point inside, whichever way round the corners go, so only their
// pairwise signs matter; a near-zero c_i means H is on an edge line or a corner.
bool onTriangle(const StlFacet& f, const DVect& h) {
    const DVect* corners[3] = {&f.v1, &f.v2, &f.v3};
    const DVect* edges[3] = {&f.e1, &f.e2, &f.e3};
    DVect c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = (h - *corners[i]).unit().cross(*edges[i]);
        if (c[i].mag() < kSurfaceTol) return true;
    }
    return c[0].dot(c[1]) >= 0.0 && c[0].dot(c[2]) >= 0.0 && c[1].dot(c[2]) >= 0.0;
}

// Number of distinct crossings of the facets by the ray from p along axis k (0 x, 1 y, 2 z),
// counting crossings at or beyond p.
int countCrossings(const QList<StlFacet>& facets, const DVect& p, int k) {
    const int i = (k + 1) % 3;
    const int j = (k + 2) % 3;
    CrossingSet kept;
    for (const StlFacet& f : facets) {
        const DVect& n = f.normal;
        if (std::fabs(n[k]) < kSurfaceTol) continue;
        const Cube<double>& b = f.bounds;
        if (p[i] < b[2 * i] || p[j] < b[2 * j] || p[i] > b[2 * i + 1] || p[j] > b[2 * j + 1]) continue;
        const double h = (f.d - n[i] * p[i] - n[j] * p[j]) / n[k];
        // Relative tolerance that keeps the sign of the larger coordinate.
        if (p[k] - h > std::max(h, p[k]) * kSurfaceTol) continue;
        if (h < b[2 * k] || h > b[2 * k + 1]) continue;
        DVect hit = p;
        hit[k] = h;
        if (onTriangle(f, hit)) kept.add(hit);
    }
    return kept.size();
}

// First unit direction in the plane of the normal, built against an axis that is far from
// parallel to it so that the cross product is well conditioned.
void planeAxes(const DVect& normal, DVect& u, DVect& w) {
    const DVect axis = std::fabs(normal.x()) > 0.9 ? DVect(0.0, 0.0, 1.0) : DVect(1.0, 0.0, 0.0);
    u = normal.cross(axis).unit();
    w = u.cross(normal).unit();
}
} // namespace

// ---------------------------------------------------------------- corner builders

void Util::calculateCubeVertices(const double& width, const double& height, const double& thickness,
                                 const DVect& centre, const double& dip, const double& dipDirection,
                                 std::vector<DVect>& out) {
    const std::array<DVect, 8> c = cubeCorners(width, height, thickness, centre, dip, dipDirection);
    out.insert(out.end(), c.begin(), c.end());
}

void Util::calculateCubeVerticesInfPlaneSeam(const double& width, const double& height, const double& thickness,
                                             const DVect& centre, const double& dip, const double& dipDirection,
                                             std::vector<DVect>& out) {
    const Frame f = frameOf(dip, dipDirection);
    const DVect u(std::sin(dipDirection), std::cos(dipDirection), 0.0);
    const DVect up(0.0, 0.0, 1.0);
    const double sd = std::sin(dip);
    const double cd = std::cos(dip);
    // The two faces differ by exactly n: ((1 − 2 sin δ) u − cos δ z)/2 below, (u + cos δ z)/2 above.
    const DVect lower = (u * (1.0 - 2.0 * sd) - up * cd) / 2.0;
    const DVect upper = (u + up * cd) / 2.0;
    const DVect halfStrike = f.strike / 2.0;
    out.reserve(out.size() + 8);
    for (int k = 0; k < 8; ++k) {
        const int r = k % 4;
        const DVect w = (r == 1 || r == 2) ? f.dip : DVect();
        const DVect h = r < 2 ? -halfStrike : halfStrike;
        const DVect t = k < 4 ? lower : upper;
        out.push_back(centre + w * width + h * height + t * thickness);
    }
}

std::vector<DVect> Util::calculateRectangleVertices(const double& width, const double& height, const DVect& centre,
                                                    const double& dip, const double& dipDirection) {
    const Frame f = frameOf(dip, std::abs(dipDirection) > kNoRotation ? dipDirection : 0.0);
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    return {centre - f.strike * hw - f.dip * hh, centre + f.strike * hw - f.dip * hh,
            centre + f.strike * hw + f.dip * hh, centre - f.strike * hw + f.dip * hh};
}

void Util::calculateTriangulePrismVertices(const double& thickness, DVect a, DVect b, DVect c, const double& dip,
                                           const double& dipDirection, std::vector<DVect>& out) {
    const DVect sweep = Orientation3::getDipVectFromDipDD(dip, dipDirection) * thickness;
    out.reserve(out.size() + 6);
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
    out.push_back(a + sweep);
    out.push_back(b + sweep);
    out.push_back(c + sweep);
}

void Util::getDipDDVect(const double& length, const double& dip, const double& dipDirection, const DVect& centre,
                        const double& angleDegrees, DVect& start, DVect& end) {
    const double theta = angleDegrees * std::numbers::pi / 180.0;
    DVect turned = centre;
    rotateZ(std::sin(theta), std::cos(theta), turned, false);
    start = centre;
    end = turned + Orientation3::getDipVectFromDipDD(dip, dipDirection) * length;
}

// ---------------------------------------------------------------- inside tests

bool Util::IsInVolume(const Cube<double>& box, const QList<StlFacet>& facets, const DVect& p) {
    if (!box.contains(p)) return false;
    const int nx = countCrossings(facets, p, 0);
    const int ny = countCrossings(facets, p, 1);
    // Rays that graze an edge or pass a vertex can disagree; the vertical ray then decides.
    if ((nx % 2) == (ny % 2)) return nx % 2 == 1;
    return IsInVolumeZ(facets, p);
}

bool Util::IsInVolumeZ(const QList<StlFacet>& facets, const DVect& p) { return countCrossings(facets, p, 2) % 2 == 1; }

int Util::checkInsideCylinder(const DVect& p, const DVect& a, const DVect& b, const double& radius,
                              const double& margin) {
    const DVect axis = b - a;
    const DVect rel = p - a;
    const double len = axis.mag();
    const double t = rel.dot(axis) / len;
    const DVect q = rel - axis * (t / len);
    if (q.mag2() >= radius * radius) return 0;
    if (t <= 0.0) return t >= -margin ? 2 : 0;
    if (t >= len) return t <= len + margin ? 2 : 0;
    return 1;
}

int Util::checkInsideConicalCylinder(const DVect& p, const DVect& a, const DVect& b, const double& ra,
                                     const double& rb, const double& margin) {
    const DVect axis = (b - a).unit();
    const double len = (b - a).mag();
    const DVect rel = p - a;
    const double t = rel.dot(axis);
    const double r = margin + ra - (ra - rb) * t / len;
    if ((rel - axis * t).mag2() >= r * r) return 0;
    if (t <= 0.0) return t >= -margin ? 2 : 0;
    if (t >= len) return t <= len + margin ? 2 : 0;
    return 1;
}

bool Util::checkInsideSphere(const DVect& p, const DVect& centre, const double& radius) {
    return (p - centre).mag2() <= radius * radius;
}

bool Util::checkInsideTriangularVolume(const DVect& p, const double& dip, const double& dipDirection,
                                       const DVect& v1, const DVect& v2, const DVect& v3, const double& thickness) {
    const DVect sweep = Orientation3::getDipVectFromDipDD(dip, dipDirection) * thickness;
    // The five face tests below assume the triangle turns clockwise when seen along the
    // sweep.  Swapping two corners describes the same prism, so the other order (or a
    // negative thickness) is brought to that one instead of answering "outside" everywhere.
    DVect b = v2;
    DVect c = v3;
    if (sweep.dot((v2 - v1).cross(v3 - v1)) > 0.0) std::swap(b, c);
    const DVect P[6] = {v1, b, c, v1 + sweep, b + sweep, c + sweep};
    if ((p - P[2]).dot((P[2] - P[1]).cross(P[2] - P[0])) < 0.0) return false;
    if ((p - P[4]).dot((P[4] - P[5]).cross(P[4] - P[3])) < 0.0) return false;
    if ((p - P[5]).dot((P[5] - P[2]).cross(P[5] - P[0])) < 0.0) return false;
    if ((p - P[0]).dot((P[0] - P[1]).cross(P[0] - P[3])) < 0.0) return false;
    if ((p - P[1]).dot((P[1] - P[2]).cross(P[1] - P[5])) < 0.0) return false;
    return true;
}

bool Util::checkInsideCylinder(const DVect& p, const double& dip, const double& dipDirection, const DVect& centre,
                               const double& length, const double& sectorAngle, const double& radius) {
    const DVect axis = Orientation3::getDipVectFromDipDD(dip, dipDirection) * length;
    const double axisLen = axis.mag();
    const DVect rel = p - centre;
    const double t = axisLen > 0.0 ? axis.dot(rel) / axisLen : 0.0;
    if (t < 0.0 || t > axisLen) return false;
    if ((rel - axis.unit() * t).mag() > radius) return false;
    const DVect ref = Orientation3::getNormFromDipDD(dip, dipDirection) * radius;
    const DVect side = axis.cross(ref);
    const double refLen = ref.mag();
    const double sideLen = side.mag();
    const double y = refLen > 0.0 ? rel.dot(ref) / refLen : 0.0;
    const double x = sideLen > 0.0 ? rel.dot(side) / sideLen : 0.0;
    double phi = std::atan2(y, x);
    if (phi < 0.0) phi += 2.0 * std::numbers::pi;
    return phi <= sectorAngle;
}

bool Util::checkInsideRectangularVolume(const DVect& p, const double& dip, const double& dipDirection,
                                        const DVect& centre, const double& width, const double& height,
                                        const double& thickness) {
    const std::array<DVect, 8> c = cubeCorners(width, height, thickness, centre, dip, dipDirection);
    // Corner 3 touches corners 0, 2 and 7 along the three box edges.
    const DVect& origin = c[3];
    const DVect rel = p - origin;
    for (int k : {0, 2, 7}) {
        const DVect e = c[k] - origin;
        const double len = e.mag();
        const double s = len > 0.0 ? rel.dot(e) / len : 0.0;
        if (s < 0.0 || s > len) return false;
    }
    return true;
}

bool Util::checkInsideInfinitePlaneSeam(const DVect& p, const double& dip, const double& dipDirection,
                                        const DVect& centre, const double& halfThickness) {
    return std::fabs((centre - p).dot(Orientation3::getNormFromDipDD(dip, dipDirection))) < halfThickness;
}

bool Util::checkPlane(const DVect& p, const DVect& a, const DVect& b, const DVect& n) {
    return (p - a).cross(p - b).dot(n) >= 0.0;
}

bool Util::pointRectangleIntersect(const DVect& p, const std::vector<DVect>& corners) {
    if (corners.size() < 4) return false;
    const DVect mid = (corners[0] + corners[2]) / 2.0;
    const DVect alongO = corners[1] - corners[0];
    const DVect alongH = corners[3] - corners[0];
    const DVect o = alongO.unit();
    const DVect h = alongH.unit();
    const DVect rel = p - mid;
    const double distFromH = (rel - h * rel.dot(h)).mag();
    const double distFromO = (rel - o * rel.dot(o)).mag();
    return distFromH <= alongO.mag() / 2.0 && distFromO <= alongH.mag() / 2.0;
}

// ---------------------------------------------------------------- intersections and rotations

bool Util::linePlaneIntersect(const DVect& P0, const DVect& n, const DVect& L0, const DVect& u, double& t) {
    const double k = u.dot(n);
    if (std::fabs(k) < kParallelTol) return false;
    t = (P0 - L0).dot(n) / k;
    return true;
}

bool Util::linePlaneIntersection(const DVect& P0, const DVect& n, const DVect& p1, const DVect& p2) {
    return (p1 - P0).dot(n) * (p2 - P0).dot(n) <= 0.0;
}

bool Util::lineLineIntersect(const DVect* A, const DVect* B, DVect& out) {
    const DVect dA = A[0] - A[1];
    const DVect dB = B[0] - B[1];
    const DVect k = dA.cross(dB);
    const double k2 = k.mag2();
    if (k2 == 0.0) return false;
    // s runs from 0 at A[0] to −1 at A[1], since dA points from A[1] to A[0].
    const double s = (B[0] - A[0]).cross(dB).dot(k) / k2;
    if (s < -1.0 || s > 0.0) return false;
    out = A[0] + dA * s;
    return true;
}

void Util::findIntersectCubePoints(const DVect& P0, const DVect& n, const Cube<double>& box, QVector<DVect>& out) {
    const double x1 = box.x1(), x2 = box.x2(), y1 = box.y1(), y2 = box.y2(), z1 = box.z1(), z2 = box.z2();
    const DVect ex(1.0, 0.0, 0.0), ey(0.0, 1.0, 0.0), ez(0.0, 0.0, 1.0);
    struct Edge {
        DVect point;
        DVect dir;
    };
    const Edge edges[12] = {
        {{x1, y1, z1}, ex}, {{x1, y1, z1}, ez}, {{x2, y1, z1}, ey}, {{x2, y1, z1}, ez},
        {{x1, y2, z1}, ex}, {{x2, y2, z1}, ez}, {{x1, y1, z1}, ey}, {{x1, y2, z1}, ez},
        {{x1, y1, z2}, ex}, {{x2, y1, z2}, ey}, {{x1, y2, z2}, ex}, {{x1, y1, z2}, ey},
    };
    for (int e = 0; e < 12; ++e) {
        // A plane meets a box in at most six edges, so the last six need not be tried once six were found.
        if (e >= 6 && out.size() >= 6) continue;
        double t = 0.0;
        if (!linePlaneIntersect(P0, n, edges[e].point, edges[e].dir, t)) continue;
        const DVect x = edges[e].point + edges[e].dir * t;
        if (box.contains(x)) out.append(x);
    }
    if (out.isEmpty()) return;
    // Insertion pass around the first point f: a precedes b when ((a − f) × (b − f)) · n < 0.
    const DVect f = out.first();
    auto precedes = [&](const DVect& a, const DVect& b) { return (a - f).cross(b - f).dot(n) < 0.0; };
    for (qsizetype i = 1; i < out.size(); ++i) {
        const DVect moving = out[i];
        qsizetype j = i;
        while (j > 0 && precedes(moving, out[j - 1])) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = moving;
    }
}

bool Util::segmentDiskIntersect(const DVect& centre, const DVect& n, const double& radius, DVect a, DVect b,
                                const double& extension) {
    const DVect e = (b - a).unit();
    a -= e * extension;
    b += e * extension;
    const double k = e.dot(n);
    if (std::fabs(k) < kParallelTol) return false;
    const DVect x = a + e * ((centre - a).dot(n) / k);
    if ((a - centre).dot(n) * (b - centre).dot(n) > 0.0) return false;
    return (x - centre).mag() <= radius;
}

double Util::segmentPointDistance2(const DVect& p, DVect a, DVect b) {
    const DVect e = (b - a).unit();
    const double len = (b - a).mag();
    const double s = e.dot(p - a);
    if (s > len) return (p - b).mag2();
    if (s < 0.0) return (p - a).mag2();
    return (p - (a + e * s)).mag2();
}

double Util::distanceToPlane(const DVect& n, const DVect& P0, const DVect& p) { return (p - P0).dot(n); }

DVect Util::projectPointOnLine(const DVect& a, const DVect& u, const DVect& p) { return a + u * (p - a).dot(u); }

DVect Util::findPerp(const DVect& v) {
    DVect u, w;
    planeAxes(v, u, w);
    return w;
}

void Util::rotateZ(const double& sine, const double& cosine, DVect& v, bool inverse) {
    const double x = v.x();
    const double y = v.y();
    if (inverse) {
        v.x() = x * cosine + y * sine;
        v.y() = y * cosine - x * sine;
    } else {
        v.x() = x * cosine - y * sine;
        v.y() = y * cosine + x * sine;
    }
}

void Util::rotateX(const double& sine, const double& cosine, DVect& v, bool inverse) {
    const double y = v.y();
    const double z = v.z();
    if (inverse) {
        v.y() = y * cosine + z * sine;
        v.z() = z * cosine - y * sine;
    } else {
        v.y() = y * cosine - z * sine;
        v.z() = z * cosine + y * sine;
    }
}

void Util::createPoligon(QVector<DVect>& out, const DVect& centre, const DVect& normal, double radius, int count) {
    out.clear();
    if (count <= 0) return;
    DVect u, w;
    planeAxes(normal, u, w);
    out.reserve(count);
    for (int k = 0; k < count; ++k) {
        const double theta = (2.0 * k) * std::numbers::pi / count;
        out.append(centre + (u * std::sin(theta) + w * std::cos(theta)) * radius);
    }
}

} // namespace voduzavavedur
