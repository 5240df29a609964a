#include "shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace didodave {

using kavoro::DVect;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two unit vectors that, with the unit of axis, form a right-handed frame; a zero axis counts
// as the z axis.
void perpendiculars(const DVect& axis, DVect* u, DVect* v) {
    const DVect n = axis.mag2() > 0.0 ? axis.unit() : DVect(0, 0, 1);
    // Cross with the coordinate axis least aligned with n, so the result is never short.
    const DVect helper = std::abs(n.x()) < 0.9 ? DVect(1, 0, 0) : DVect(0, 1, 0);
    *u = n.cross(helper).unit();
    *v = n.cross(*u);
}

} // namespace

void addMarker(DisplayItem& display, const DVect& p, double size, const QColor& color) {
    display.addLine(p - DVect(size, 0, 0), p + DVect(size, 0, 0), color);
    display.addLine(p - DVect(0, size, 0), p + DVect(0, size, 0), color);
    display.addLine(p - DVect(0, 0, size), p + DVect(0, 0, size), color);
}

void addDisk(DisplayItem& display, const DVect& centre, const DVect& normal, double r, const QColor& color,
             int segments) {
    segments = std::max(3, segments);
    DVect u, v;
    perpendiculars(normal, &u, &v);
    const auto rim = [&](int i) {
        const double a = 2.0 * kPi * i / segments;
        return centre + u * (r * std::cos(a)) + v * (r * std::sin(a));
    };
    for (int i = 0; i < segments; ++i) display.addTriangle(centre, rim(i), rim(i + 1), color);
}

void addSphere(DisplayItem& display, const DVect& centre, double r, const QColor& color, int level) {
    level = std::clamp(level, 0, 3);
    // The unit icosahedron: twelve corners on three golden rectangles.
    const double t = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<DVect> corners = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                  {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    for (DVect& c : corners) c = c.unit();
    static const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                     {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                     {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                     {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    std::vector<std::array<DVect, 3>> tris;
    for (const auto& f : faces) tris.push_back({corners[f[0]], corners[f[1]], corners[f[2]]});
    // Each refinement splits a triangle into four at its edge midpoints pushed out to the sphere.
    for (int k = 0; k < level; ++k) {
        std::vector<std::array<DVect, 3>> finer;
        finer.reserve(tris.size() * 4);
        for (const auto& tr : tris) {
            const DVect ab = (tr[0] + tr[1]).unit(), bc = (tr[1] + tr[2]).unit(), ca = (tr[2] + tr[0]).unit();
            finer.push_back({tr[0], ab, ca});
            finer.push_back({ab, tr[1], bc});
            finer.push_back({ca, bc, tr[2]});
            finer.push_back({ab, bc, ca});
        }
        tris.swap(finer);
    }
    for (const auto& tr : tris) display.addTriangle(centre + tr[0] * r, centre + tr[1] * r, centre + tr[2] * r, color);
}

void addCylinder(DisplayItem& display, const DVect& a, const DVect& b, double r, const QColor& color, int segments) {
    segments = std::max(3, segments);
    DVect u, v;
    perpendiculars(b - a, &u, &v);
    const auto offset = [&](int i) {
        const double angle = 2.0 * kPi * i / segments;
        return u * (r * std::cos(angle)) + v * (r * std::sin(angle));
    };
    for (int i = 0; i < segments; ++i) {
        const DVect o0 = offset(i), o1 = offset(i + 1);
        display.addQuad(a + o0, a + o1, b + o1, b + o0, color);
    }
}

void addArrow(DisplayItem& display, const DVect& tail, const DVect& head, const QColor& color, double headFraction) {
    display.addLine(tail, head, color);
    const DVect d = head - tail;
    if (d.mag2() == 0.0) return;
    DVect u, v;
    perpendiculars(d, &u, &v);
    // Two barbs back from the head, spread half as wide as they are long.
    const double len = d.mag() * headFraction;
    const DVect back = head - d.unit() * len;
    display.addLine(head, back + u * (0.5 * len), color);
    display.addLine(head, back - u * (0.5 * len), color);
}

} // namespace didodave
