/*
 * Sizes the block grid of a Voronoi container and turns a computed cell into parallel lists of
 * neighbours, areas and face centroids. CellFaces::read walks the packed face list with one cursor
 * that faceCentroid advances face by face.
 */
#include "lattice-build/voronoicells.h"

#include <voro++.hh>

#include <cmath>

namespace voduzavavedur::voronoicells {

namespace {

// Particles per container block the block grid aims at.
constexpr int kNodesPerBlock = 6;

} // namespace

kavoro::IVect blockCounts(const kavoro::DVect& lo, const kavoro::DVect& hi, std::int64_t count) {
    const kavoro::DVect extent = hi - lo;
    // Fewer particles than one block's worth give an infinite block size: one block per axis.
    const double blockSize =
        std::cbrt(extent.x() * extent.y() * extent.z() / static_cast<double>(count / kNodesPerBlock));
    kavoro::IVect blocks;
    // Adding 1 before truncation guarantees at least one block. A 10 m cube with 6000 particles
    // has block size 1 and gets 11 blocks per axis.
    for (int a = 0; a < 3; ++a) blocks[a] = static_cast<int>(extent[a] / blockSize + 1);
    return blocks;
}

kavoro::DVect faceCentroid(const std::vector<int>& faceVertices, const std::vector<double>& vertices,
                           std::size_t& cursor) {
    using kavoro::DVect;
    const int count = faceVertices[cursor];
    const int* ids = &faceVertices[cursor + 1];
    // Moved before any result is known, so a degenerate face also leaves the cursor on the next
    // entry: a face of 4 vertices at 0 moves it to 5.
    cursor += static_cast<std::size_t>(count) + 1;
    auto vertex = [&](int i) {
        const std::size_t k = 3 * static_cast<std::size_t>(ids[i]);
        return DVect(vertices[k], vertices[k + 1], vertices[k + 2]);
    };
    const DVect v0 = vertex(0);
    DVect weighted(0, 0, 0);
    double total = 0.0;
    for (int i = 1; i + 1 < count; ++i) {
        const DVect v1 = vertex(i);
        const DVect v2 = vertex(i + 1);
        const DVect e1 = v1 - v0;
        const DVect e2 = v2 - v0;
        const DVect cross(e1.y() * e2.z() - e1.z() * e2.y(), e1.z() * e2.x() - e1.x() * e2.z(),
                          e1.x() * e2.y() - e1.y() * e2.x());
        const double area = 0.5 * cross.mag();
        weighted += (v0 + v1 + v2) * (area / 3.0);
        total += area;
    }
    // Fewer than three vertices leave total at 0 and end here too, as does a NaN area.
    if (!(total > kDegenerateFaceArea)) return DVect(0, 0, 0);
    return weighted / total;
}

// The faces must be visited in order, because an entry's start is known only from the entries
// before it.
void CellFaces::read(voro::voronoicell_neighbor& cell) {
    cell.neighbors(neighbours_);
    cell.face_areas(areas_);
    cell.face_vertices(faceVertices_);
    cell.vertices(vertices_);
    centroids_.clear();
    std::size_t cursor = 0;
    for (std::size_t f = 0; f < neighbours_.size(); ++f)
        centroids_.push_back(faceCentroid(faceVertices_, vertices_, cursor));
}

} // namespace voduzavavedur::voronoicells
