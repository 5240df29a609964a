#include "common/boxsections.h"

namespace plotitems {

namespace {

// The faces where the plane's cut surface passes through the box; none when it does not cross.
didodave::CPFaceList boxCaps(const didodave::CPPlane& plane, const kavoro::DVect (&corners)[8],
                             const int (&faces)[6][4]) {
    didodave::CPVertexList vertices;
    for (const kavoro::DVect& p : corners) {
        didodave::CPVertex v;
        v.position = p;
        vertices.push_back(v);
    }
    didodave::CPFaceList caps;
    // Most boxes lie wholly on one side: only those the surface crosses are cut.
    if (!plane.doesVertexListCrossSurface(vertices)) return caps;
    didodave::CPFaceList solid;
    for (const auto& face : faces) {
        didodave::CPFace f;
        for (int k : face) f.vertices.push_back(vertices[std::size_t(k)]);
        solid.push_back(f);
    }
    if (!plane.isSolidOnSurface(solid, &caps)) caps.clear();
    return caps;
}

} // namespace

void addBoxSections(const didodave::CPPlane& plane, const kavoro::DVect (&corners)[8], const int (&faces)[6][4],
                    const QColor& color, didodave::DisplayItem& sections) {
    for (const didodave::CPFace& cap : boxCaps(plane, corners, faces)) {
        // A section of a box is convex: a fan about its first corner.
        const std::size_t n = cap.vertices.size();
        for (std::size_t k = 1; k + 1 < n; ++k)
            sections.addTriangle(cap.vertices[0].position, cap.vertices[k].position, cap.vertices[k + 1].position,
                                 color);
    }
}

void addBoxSectionOutlines(const didodave::CPPlane& plane, const kavoro::DVect (&corners)[8],
                           const int (&faces)[6][4], const QColor& color, didodave::DisplayItem& sections) {
    for (const didodave::CPFace& cap : boxCaps(plane, corners, faces)) {
        const std::size_t n = cap.vertices.size();
        for (std::size_t k = 0; k < n; ++k)
            sections.addLine(cap.vertices[k].position, cap.vertices[(k + 1) % n].position, color);
    }
}

} // namespace plotitems
