#pragma once
// What the two Voronoi tessellations of the solver share (the lattice's springs and the
// sub-lattice's connectivity graph): the block grid of the particle container, the centroid
// of one face of a computed cell and the reading of a cell's faces.

#include "ostrel005_64/vect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voro {
class voronoicell_neighbor;
}

namespace voduzavavedur {

namespace voronoicells {

// Particles each container block has room for before the container grows it.
inline constexpr int kInitialBlockMemory = 8;
// A face whose fanned area is not above this (m2) has no meaningful centroid.
inline constexpr double kDegenerateFaceArea = 1e-22;

// Block counts along x, y, z of a container over the box [lo, hi] that holds count particles,
// for about six particles per block.  Fewer than six particles give one block per axis.
kavoro::IVect blockCounts(const kavoro::DVect& lo, const kavoro::DVect& hi, std::int64_t count);

// The centroid of one face of a cell relative to its particle: the face polygon is fanned into
// triangles from its first vertex and their centroids are averaged by area; a face of area
// not above kDegenerateFaceArea gives (0, 0, 0).  faceVertices and vertices are the cell's
// face-vertex list (per face its vertex count, then the vertex ids) and its vertex
// coordinates relative to the particle; cursor indexes the face's entry in faceVertices and is
// moved past it.
kavoro::DVect faceCentroid(const std::vector<int>& faceVertices, const std::vector<double>& vertices,
                           std::size_t& cursor);

// The faces of one computed cell, in the cell's face order: the neighbour across each face
// (negative for a container wall), its area (m2) and its centroid relative to the particle.
// One reader serves a whole loop over the cells: its lists keep their storage from cell to
// cell.
class CellFaces {
public:
    // Replaces the lists by the faces of cell.
    void read(voro::voronoicell_neighbor& cell);
    std::size_t size() const { return neighbours_.size(); }
    std::int64_t neighbour(std::size_t f) const { return neighbours_[f]; }
    double area(std::size_t f) const { return areas_[f]; }
    const kavoro::DVect& centroid(std::size_t f) const { return centroids_[f]; }

private:
    std::vector<int> neighbours_;
    std::vector<double> areas_;
    std::vector<int> faceVertices_;
    std::vector<double> vertices_;
    std::vector<kavoro::DVect> centroids_;
};

} // namespace voronoicells

} // namespace voduzavavedur
