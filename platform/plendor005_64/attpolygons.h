#pragma once
// How a polygons display item draws its faces: whether faces whose outer side is turned
// towards the viewer are left out (back-face culling, so of a closed surface only the far
// walls stay, seen from inside), and how transparent the outline drawn around each face is
// (a percentage: 0 opaque, 100 no outline).

#include <QDataStream>

namespace didodave {

struct AttPolygons {
    bool cullBackFaces = false;
    int wireframeTransparency = 100;

    // The transparency kept in 0..100.
    void setWireframeTransparency(int percent);
    // The opacity (0 to 255) of the outlines: 255 x (100 - transparency) / 100, rounded.
    int wireframeAlpha() const;

    bool operator==(const AttPolygons& other) const = default;

    // Layout: the culling switch (bool), the transparency (qint32).  restore throws
    // kavoro::Exception on a damaged stream and then leaves the attribute unchanged.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);
};

} // namespace didodave
