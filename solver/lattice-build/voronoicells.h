#pragma once
// What the two Voronoi tessellations of the solver share (the lattice's springs and the
// sub-lattice's connectivity graph): the block grid of the particle container and the
// centroid of one face of a computed cell.

#include "ostrel005_64/vect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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

} // namespace voronoicells

} // namespace voduzavavedur
