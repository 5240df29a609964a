#pragma once
// The shapes of the model sketch: flat polygons, each tagged with the index of its legend entry,
// and texts anchored at a point.  Polygons are kept in flat arrays (one vertex list, one end
// offset and one entry per polygon) so that a sketch of thousands of shapes fills without an
// allocation per shape.  The generic solids that several sketch steps share (corner box, disk,
// tube, sphere) are appended by the free functions below.

#include "ostrel005_64/vect.h"

#include <QString>

#include <vector>

namespace plotitems {

class SketchShapes {
public:
    struct Text {
        kavoro::DVect position;
        QString text;
        int entry = -1;
    };

    // Appends a vertex to the open polygon.
    void addVertex(const kavoro::DVect& v) { vertices_.push_back(v); }
    // Closes the polygon of the vertices added since the last close, with its legend entry
    // (-1: no entry).  A polygon without vertices is kept as an empty polygon.
    void close(int entry) {
        ends_.push_back(int(vertices_.size()));
        entries_.push_back(entry);
    }
    void addText(const kavoro::DVect& position, const QString& text, int entry) {
        texts_.push_back({position, text, entry});
    }
    void clear() {
        vertices_.clear();
        ends_.clear();
        entries_.clear();
        texts_.clear();
    }

    int polygonCount() const { return int(ends_.size()); }
    int begin(int polygon) const { return polygon == 0 ? 0 : ends_[polygon - 1]; }
    int end(int polygon) const { return ends_[polygon]; }
    int size(int polygon) const { return end(polygon) - begin(polygon); }
    const kavoro::DVect& vertex(int index) const { return vertices_[index]; }
    int entry(int polygon) const { return entries_[polygon]; }
    // The polygon's vertices in order.
    std::vector<kavoro::DVect> polygon(int polygon) const {
        return {vertices_.begin() + begin(polygon), vertices_.begin() + end(polygon)};
    }
    // The mean of the polygon's vertices (the origin for an empty polygon).
    kavoro::DVect centroid(int polygon) const;
    const std::vector<Text>& texts() const { return texts_; }

private:
    std::vector<kavoro::DVect> vertices_;
    std::vector<int> ends_;     // one past the last vertex of each polygon
    std::vector<int> entries_;  // legend entry of each polygon
    std::vector<Text> texts_;
};

// A box hanging from its top corner of largest x: x from c.x - s.x to c.x, y from c.y - s.y/2 to
// c.y + s.y/2, z from c.z - s.z to c.z; six quads.
void addBox(SketchShapes& shapes, int entry, const kavoro::DVect& corner, const kavoro::DVect& size);
// A flat polygon of sides corners on the circle of radius r around centre, facing normal.
void addDisk(SketchShapes& shapes, int entry, const kavoro::DVect& centre, const kavoro::DVect& normal,
             double radius, int sides);
// An open frustum from start (radius startRadius) to end (radius endRadius): sides quads.
void addTube(SketchShapes& shapes, int entry, const kavoro::DVect& start, const kavoro::DVect& end,
             double startRadius, double endRadius, int sides);
// A sphere of 24 longitude steps and 12 latitude steps: 48 triangles at the poles and 240 quads.
void addSphereFaces(SketchShapes& shapes, const kavoro::DVect& centre, double radius, int entry);
// The unit-sphere point of longitude step i (0..24, 24 equal to 0) and latitude ring j (0 the
// south pole, 12 the north pole) of a sphere of 2 x steps longitude steps.
kavoro::DVect pointOnSphere(int steps, int i, int j);

} // namespace plotitems
