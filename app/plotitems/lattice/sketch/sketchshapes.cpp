#include "sketchshapes.h"

#include <array>
#include <cmath>
#include <numbers>

namespace plotitems {

using kavoro::DVect;

namespace {

// The unit vector, or the vector unchanged when it has no length.
DVect normalized(const DVect& v) { return v.unit(); }

// Corners of the box faces: corner k takes the upper x for bit 0, upper y for bit 1, upper z
// for bit 2.
constexpr int kBoxFaces[6][4] = {{0, 1, 5, 4}, {2, 6, 7, 3}, {1, 3, 7, 5}, {0, 4, 6, 2}, {0, 2, 3, 1}, {4, 5, 7, 6}};

constexpr int kSphereSteps = 12;

// The faces of the unit sphere, built once: 24 south triangles, 240 quads, 24 north triangles.
struct UnitSphere {
    std::vector<DVect> vertices;
    std::vector<int> ends;

    UnitSphere() {
        const DVect south(0.0, 0.0, -1.0), north(0.0, 0.0, 1.0);
        const int n = 2 * kSphereSteps;
        auto p = [](int i, int j) { return pointOnSphere(kSphereSteps, i, j); };
        auto close = [this] { ends.push_back(int(vertices.size())); };
        for (int i = n - 1; i >= 0; --i) {
            vertices.insert(vertices.end(), {p(i, 1), p(i + 1, 1), south});
            close();
        }
        for (int e = 1; e <= kSphereSteps - 2; ++e) {
            for (int i = 0; i < n; ++i) {
                vertices.insert(vertices.end(), {p(i + 1, e + 1), p(i + 1, e), p(i, e), p(i, e + 1)});
                close();
            }
        }
        for (int i = 0; i < n; ++i) {
            vertices.insert(vertices.end(), {p(i + 1, kSphereSteps - 1), p(i, kSphereSteps - 1), north});
            close();
        }
    }
};

const UnitSphere& unitSphere() {
    static const UnitSphere sphere;
    return sphere;
}

} // namespace

DVect SketchShapes::centroid(int polygon) const {
    const int b = begin(polygon), e = end(polygon);
    DVect sum(0.0, 0.0, 0.0);
    if (e == b) return sum;
    for (int i = b; i < e; ++i) sum += vertices_[i];
    return sum / double(e - b);
}

DVect pointOnSphere(int steps, int i, int j) {
    const double longitude = std::numbers::pi * double(i % (2 * steps)) / double(steps);
    const double latitude = -std::numbers::pi / 2.0 + std::numbers::pi * double(j) / double(steps);
    const double c = std::cos(latitude);
    return {c * std::cos(longitude), c * std::sin(longitude), std::sin(latitude)};
}

void addBox(SketchShapes& shapes, int entry, const DVect& c, const DVect& s) {
    const double lo[3] = {c.x() - s.x(), c.y() - s.y() / 2.0, c.z() - s.z()};
    const double hi[3] = {c.x(), c.y() + s.y() / 2.0, c.z()};
    std::array<DVect, 8> corners;
    for (int k = 0; k < 8; ++k)
        corners[k] = DVect((k & 1) != 0 ? hi[0] : lo[0], (k & 2) != 0 ? hi[1] : lo[1], (k & 4) != 0 ? hi[2] : lo[2]);
    for (const auto& face : kBoxFaces) {
        for (int k : face) shapes.addVertex(corners[k]);
        shapes.close(entry);
    }
}

void addDisk(SketchShapes& shapes, int entry, const DVect& c, const DVect& normal, double r, int sides) {
    const DVect n = normalized(normal);
    // e1 = n x reference axis: the z axis for normals near x, the x axis otherwise.
    const DVect e1 = normalized(n.x() > 0.9 ? DVect(n.y(), -n.x(), 0.0) : DVect(0.0, n.z(), -n.y()));
    const DVect e2 = normalized(e1.cross(n));
    for (int i = 0; i < sides; ++i) {
        const double theta = 2.0 * std::numbers::pi * i / sides;
        shapes.addVertex(c + e2 * (r * std::cos(theta)) + e1 * (r * std::sin(theta)));
    }
    shapes.close(entry);
}

void addTube(SketchShapes& shapes, int entry, const DVect& start, const DVect& end, double startRadius,
             double endRadius, int sides) {
    const DVect d = normalized(end - start);
    // A direction off the axis: d with two of its components exchanged.
    const int a = d.x() > d.y() ? 0 : (d.y() > d.z() ? 1 : 2);
    const int b = d.y() > d.x() ? 0 : (d.z() > d.y() ? 1 : 2);
    DVect h = d;
    std::swap(h[a], h[b]);
    DVect e1 = h.cross(d);
    // With all components equal the exchange leaves d itself and the tube would collapse onto
    // its axis: take an axis direction that d is furthest from instead.
    if (e1.mag2() < 1e-24 && d.mag2() > 0.0) {
        const DVect axis = std::abs(d.x()) <= std::abs(d.y()) && std::abs(d.x()) <= std::abs(d.z())
                               ? DVect(1.0, 0.0, 0.0)
                               : (std::abs(d.y()) <= std::abs(d.z()) ? DVect(0.0, 1.0, 0.0) : DVect(0.0, 0.0, 1.0));
        e1 = axis.cross(d);
    }
    e1 = normalized(e1);
    const DVect e2 = normalized(e1.cross(d));
    if (sides < 1) return;
    auto ring = [&](double theta) { return e2 * std::cos(theta) + e1 * std::sin(theta); };
    DVect previous = ring(0.0);
    for (int i = 1; i <= sides; ++i) {
        const DVect o = ring(2.0 * std::numbers::pi * i / sides);
        shapes.addVertex(start + o * startRadius);
        shapes.addVertex(start + previous * startRadius);
        shapes.addVertex(end + previous * endRadius);
        shapes.addVertex(end + o * endRadius);
        shapes.close(entry);
        previous = o;
    }
}

void addSphereFaces(SketchShapes& shapes, const DVect& centre, double radius, int entry) {
    const UnitSphere& sphere = unitSphere();
    int b = 0;
    for (int e : sphere.ends) {
        for (int i = b; i < e; ++i) shapes.addVertex(centre + sphere.vertices[i] * radius);
        shapes.close(entry);
        b = e;
    }
}

} // namespace plotitems
