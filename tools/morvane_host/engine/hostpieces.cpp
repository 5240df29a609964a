/*
 * Gives the model's geometry queries the ball of one stored piece. Nothing numeric is kept here:
 * every query reads the store anew through the index, so an answer follows the motion without any
 * update call, and the store must outlive the object.
 */
#include "hostpieces.h"

#include "hostmodel.h"

#include "geometry/sphere.h"

namespace morvanehost {

HostPiece::HostPiece(const PieceStore& store, std::size_t index) : Body(index + 1), store_(store), index_(index) {}

HostPiece::~HostPiece() = default;

void HostPiece::archive(kavoro::IArchive& archive) {
    Body::archive(archive);
    PieceMechanical::archive(archive);
}

kavoro::Vector3<double> HostPiece::centre() const {
    return {store_.x(index_), store_.y(index_), store_.z(index_)};
}

// Bounds run low, high for each axis: centre (1, 2, 3) with radius 0.5 gives 0.5, 1.5, 1.5, 2.5,
// 2.5, 3.5.
kavoro::Cube<double> HostPiece::getExtent() const {
    const kavoro::Vector3<double> c = centre();
    const double r = store_.radius(index_);
    return {c.x() - r, c.x() + r, c.y() - r, c.y() + r, c.z() - r, c.z() + r};
}

bool HostPiece::isBoxIn(const kavoro::Cube<double>& box, const double& tol) const {
    return kavoro3d::Sphere(centre(), store_.radius(index_)).boxIsIn(box, tol);
}

bool HostPiece::intersectsBox(const kavoro::Cube<double>& box, const double& tol) const {
    return kavoro3d::Sphere(centre(), store_.radius(index_)).intersects(box, tol);
}

} // namespace morvanehost
