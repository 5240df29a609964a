#pragma once
// Solid and line shapes made of a display item's primitives, for items that draw markers,
// disks, spheres, cylinders and arrows.  Every shape is appended in one call; its primitives
// carry the one colour given.

#include "displayitem.h"

namespace didodave {

// A three-axis cross of half-size size centred on p (3 lines).
void addMarker(DisplayItem& display, const kavoro::DVect& p, double size, const QColor& color);
// A flat disk of radius r around centre, facing normal, of segments triangles (at least 3).
void addDisk(DisplayItem& display, const kavoro::DVect& centre, const kavoro::DVect& normal, double r,
             const QColor& color, int segments = 16);
// A sphere of radius r (an icosahedron refined level times, level 0..3).
void addSphere(DisplayItem& display, const kavoro::DVect& centre, double r, const QColor& color, int level = 1);
// A cylinder of radius r from a to b, its side made of segments quads (at least 3), open ends.
void addCylinder(DisplayItem& display, const kavoro::DVect& a, const kavoro::DVect& b, double r,
                 const QColor& color, int segments = 8);
// A line from tail to head with a head of two short lines at a fraction headFraction of its length.
void addArrow(DisplayItem& display, const kavoro::DVect& tail, const kavoro::DVect& head, const QColor& color,
              double headFraction = 0.25);

} // namespace didodave
