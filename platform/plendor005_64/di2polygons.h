#pragma once
// Flat convex polygons that an item builds vertex by vertex, each closed with a colour index
// into its colour list and an object number, and draws in batches.  In index mode the colour
// list is a fixed palette addressed by that index (opposite faces of a box may share one
// entry); a palette entry switched off hides its polygons.  With back-face culling only the
// polygons whose outer side is turned away from the viewer are drawn; the outer side is the
// one from which the vertices run counter-clockwise in a right-handed frame, clockwise in a
// left-handed one.  The item's look (colours, culling, outline) is kept in its plot-file block;
// the polygons themselves are rebuilt on regeneration.

#include "attlist.h"
#include "attpolygons.h"
#include "rendertarget.h"

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QDataStream>

#include <vector>

namespace didodave {

class View;

class DI2Polygons {
public:
    struct Polygon {
        int first = 0;  // index of the first vertex
        int count = 0;  // number of vertices
        int colorIndex = 0;
        int object = 0;
        kavoro::DVect normal;  // outer side, not made unit length
    };

    DI2Polygons();

    // The colour list (owned; its changed() tells the item that the look changed).
    AttList& colors() { return colors_; }
    const AttList& colors() const { return colors_; }
    const AttPolygons& polygonAttribute() const { return attribute_; }
    void setPolygonAttribute(const AttPolygons& attribute);
    // Whether the vertices of a polygon run clockwise seen from its outer side.
    bool leftHanded() const { return leftHanded_; }
    void setLeftHanded(bool on) { leftHanded_ = on; }

    // Forgets every polygon (the colours stay).
    void clear();
    // Appends a vertex to the open polygon; edge says whether the side from it to the next
    // vertex belongs to the outline.
    void addVertex(const kavoro::DVect& p, bool edge);
    // Closes the open polygon with the colour index and the object number.  An open polygon of
    // fewer than three vertices is dropped.
    void markObject(int colorIndex, int object);

    const std::vector<Polygon>& polygons() const { return polygons_; }
    const std::vector<kavoro::DVect>& vertices() const { return vertices_; }
    // Whether polygon i is drawn for that view (null: seen along -z): its colour entry is on
    // and, under culling, its outer side is turned away from the viewer.
    bool shown(int i, const View* view) const;
    // The box of every vertex (empty when there is none).
    kavoro::Cube<double> extent() const;

    // Draws the polygons shown for the target's view in one batch of triangles with the
    // opacity alpha (0 to 255), then their outlines with the attribute's outline opacity (none
    // at 0).  Answers how many polygons were drawn.
    int render(RenderTarget& target, int alpha) const;
    // The picking pass: the polygons shown, flat in the colour of pick index.
    void renderPicking(RenderTarget& target, unsigned index) const;

    // The polygon attribute, then the colour list.  restore reads everything first and throws
    // kavoro::Exception on a damaged stream; the look is then unchanged.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

private:
    // Fills the scratch batches with the triangles (and outline lines) of the polygons shown;
    // answers how many were.
    int collect(const View* view, bool outlines) const;

    AttList colors_;
    AttPolygons attribute_;
    bool leftHanded_ = false;
    std::vector<kavoro::DVect> vertices_;
    std::vector<bool> edges_;
    std::vector<Polygon> polygons_;
    int openFirst_ = 0;  // first vertex of the open polygon
    // Scratch of the last drawing, kept so that a redraw does not reallocate.
    mutable std::vector<float> triangleXyz_, lineXyz_;
    mutable std::vector<unsigned char> triangleRgba_, lineRgba_;
};

} // namespace didodave
