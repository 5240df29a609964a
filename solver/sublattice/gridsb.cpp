#include "sublattice/gridsb.h"

#include "lattice/node.h"
#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/nodesb.h"
#include "sublattice/zonesb.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace voduzavavedur {

namespace {

// The cell of coordinate v on an axis of n cells of edge d from lo, or -1 outside; the upper
// end of the axis belongs to the last cell.
int cellOf(double v, double lo, double d, int n) {
    const double hi = lo + d * n;
    if (!(v >= lo && v <= hi)) return -1;
    const int i = static_cast<int>(std::floor((v - lo) / d));
    return std::clamp(i, 0, n - 1);
}

} // namespace

GridSB::~GridSB() { clearAll(); }

void GridSB::deleteZonesAndFaces() {
    for (ZoneSB* zone : zones_) delete zone;
    zones_.clear();
    zones_.firstChangeHook();
    qDeleteAll(faces_);
    faces_.clear();
    nx_ = ny_ = nz_ = 0;
}

void GridSB::clearAll() {
    deleteZonesAndFaces();
    for (Node* node : nodes_) delete node;
    nodes_.clear();
    nodes_.firstChangeHook();
}

void GridSB::buildZones(const kavoro::DVect& origin, double dx, double dy, double dz, int nx, int ny, int nz) {
    deleteZonesAndFaces();
    if (nx < 1 || ny < 1 || nz < 1 || !(dx > 0.0) || !(dy > 0.0) || !(dz > 0.0)) return;
    origin_ = origin;
    dx_ = dx;
    dy_ = dy;
    dz_ = dz;
    nx_ = nx;
    ny_ = ny;
    nz_ = nz;

    auto x = [&](int i) { return origin.x() + dx * i; };
    auto y = [&](int j) { return origin.y() + dy * j; };
    auto z = [&](int k) { return origin.z() + dz * k; };
    auto newFace = [&](const kavoro::DVect& c0, const kavoro::DVect& c1, const kavoro::DVect& c2,
                       const kavoro::DVect& c3) {
        auto* face = new Face(this);
        face->setCorners(c0, c1, c2, c3);
        faces_.append(face);
        return face;
    };

    // Faces normal to x at i = 0..nx, to y at j = 0..ny, to z at k = 0..nz.
    std::vector<Face*> xFaces, yFaces, zFaces;
    xFaces.reserve(static_cast<std::size_t>((nx + 1) * ny * nz));
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i <= nx; ++i)
                xFaces.push_back(newFace({x(i), y(j), z(k)}, {x(i), y(j + 1), z(k)}, {x(i), y(j + 1), z(k + 1)},
                                         {x(i), y(j), z(k + 1)}));
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j <= ny; ++j)
            for (int i = 0; i < nx; ++i)
                yFaces.push_back(newFace({x(i), y(j), z(k)}, {x(i), y(j), z(k + 1)}, {x(i + 1), y(j), z(k + 1)},
                                         {x(i + 1), y(j), z(k)}));
    for (int k = 0; k <= nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                zFaces.push_back(newFace({x(i), y(j), z(k)}, {x(i + 1), y(j), z(k)}, {x(i + 1), y(j + 1), z(k)},
                                         {x(i), y(j + 1), z(k)}));
    auto xFace = [&](int i, int j, int k) { return xFaces[static_cast<std::size_t>(i + (nx + 1) * (j + ny * k))]; };
    auto yFace = [&](int i, int j, int k) { return yFaces[static_cast<std::size_t>(i + nx * (j + (ny + 1) * k))]; };
    auto zFace = [&](int i, int j, int k) { return zFaces[static_cast<std::size_t>(i + nx * (j + ny * k))]; };

    zones_.reserve(static_cast<ZoneVector::Position>(nx) * ny * nz);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                auto* zone = new ZoneSB(this);
                zone->setIndex(i + nx * (j + ny * k));
                zone->setExtent(kavoro::Cube<double>(x(i), x(i + 1), y(j), y(j + 1), z(k), z(k + 1)));
                Face* faces[6] = {xFace(i, j, k),     yFace(i, j, k),     zFace(i, j, k),
                                  xFace(i + 1, j, k), yFace(i, j + 1, k), zFace(i, j, k + 1)};
                for (int f = 0; f < 6; ++f) {
                    zone->setFace(f, faces[f]);
                    faces[f]->addSide(*zone);
                }
                zones_.append(zone);
            }
    zones_.firstChangeHook();
}

int GridSB::addNode(NodeSB* node) {
    nodes_.append(node);
    nodes_.firstChangeHook();
    return static_cast<int>(nodes_.size() - 1);
}

const Node& GridSB::nodeAt(std::int64_t gridIndex) const {
    if (gridIndex < 0 || gridIndex >= nodes_.size()) throw std::out_of_range("invalid vector<T> subscript");
    const Node* node = nodes_[static_cast<NodeArray::Position>(gridIndex)];
    if (node == nullptr)
        throw kavoro::Exception(QStringLiteral("sub-lattice node %1 has been removed from the grid"), qint64(gridIndex));
    return *node;
}

INode* GridSB::nodeInterfaceAt(std::int64_t gridIndex) const {
    if (gridIndex < 0 || gridIndex >= nodes_.size()) throw std::out_of_range("invalid vector<T> subscript");
    return nodes_[static_cast<NodeArray::Position>(gridIndex)];
}

void GridSB::fillFaceSide(Face& face, const FaceSide& record) { face.fillSide(record); }

IZone* GridSB::getZone(int index) const {
    if (index < 0 || index >= zones_.size()) return nullptr;
    return zones_[index];
}

int GridSB::findZone(const kavoro::DVect& p) const {
    if (nx_ < 1) return -1;
    const int i = cellOf(p.x(), origin_.x(), dx_, nx_);
    const int j = cellOf(p.y(), origin_.y(), dy_, ny_);
    const int k = cellOf(p.z(), origin_.z(), dz_, nz_);
    if (i < 0 || j < 0 || k < 0) return -1;
    return i + nx_ * (j + ny_ * k);
}

} // namespace voduzavavedur
