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

namespace {
// Zone passes vary too much in cost per zone for the node-sized chunks.
constexpr std::uint64_t kZoneChunkSize = 8;
} // namespace

GridSB::GridSB() { zones_.setChunkSize(kZoneChunkSize); }

GridSB::~GridSB() { clearAll(); }

void GridSB::deleteZonesAndFaces() {
    for (ZoneSB* zone : zones_) delete zone;
    zones_.clear();
    zones_.firstChangeHook();
    qDeleteAll(faces_);
    faces_.clear();
    nx_ = ny_ = nz_ = 0;
    extent_.reset();
}

void GridSB::clearAll() {
    deleteZonesAndFaces();
    for (Node* node : nodes_) delete node;
    nodes_.clear();
    nodes_.firstChangeHook();
    connections_.clear();
    nodeBucket_.clear();
    mapLists_.clear();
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

    // Zone by zone, x fastest: a zone shares its lower faces with the zones below it on each
    // axis and makes the others, so faces_ lists every face once in the order the zones made
    // them (within a zone -x, -y, -z when new, then +x, +y, +z).
    zones_.reserve(static_cast<ZoneVector::Position>(nx) * ny * nz);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                auto* zone = new ZoneSB(this);
                zone->setIndex(i + nx * (j + ny * k));
                const kavoro::Cube<double> box(x(i), x(i + 1), y(j), y(j + 1), z(k), z(k + 1));
                zone->setExtent(box);
                extent_.expandToInclude(box);
                const double x0 = x(i), x1 = x(i + 1), y0 = y(j), y1 = y(j + 1), z0 = z(k), z1 = z(k + 1);
                auto below = [&](int di, int dj, int dk, int faceSlot) {
                    return zones_[(i - di) + nx * ((j - dj) + ny * (k - dk))]->face(faceSlot);
                };
                Face* faces[6];
                faces[0] = i == 0 ? newFace({x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}) : below(1, 0, 0, 3);
                faces[1] = j == 0 ? newFace({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}) : below(0, 1, 0, 4);
                faces[2] = k == 0 ? newFace({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}) : below(0, 0, 1, 5);
                faces[3] = newFace({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1});
                faces[4] = newFace({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1});
                faces[5] = newFace({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1});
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

INode* GridSB::getNode(unsigned index) const { return nodes_[static_cast<NodeArray::Position>(index)]; }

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

std::vector<ZoneSB*> GridSB::findZonesInBox(const kavoro::Cube<double>& box) const {
    std::vector<ZoneSB*> found;
    if (nx_ < 1 || ny_ < 1 || nz_ < 1 || box.isEmpty()) return found;
    // Index range per axis that can meet [lo, hi], one cell wider on each side so that a box
    // touching a zone boundary is settled by the closed test on the zone box below.
    auto range = [](double lo, double hi, double origin, double d, int n, int& first, int& last) {
        const double a = std::floor((lo - origin) / d) - 1.0;
        const double b = std::floor((hi - origin) / d) + 1.0;
        first = static_cast<int>(std::clamp(a, 0.0, static_cast<double>(n - 1)));
        last = static_cast<int>(std::clamp(b, 0.0, static_cast<double>(n - 1)));
        return !(b < 0.0 || a > static_cast<double>(n - 1));
    };
    int i0, i1, j0, j1, k0, k1;
    if (!range(box.x1(), box.x2(), origin_.x(), dx_, nx_, i0, i1)) return found;
    if (!range(box.y1(), box.y2(), origin_.y(), dy_, ny_, j0, j1)) return found;
    if (!range(box.z1(), box.z2(), origin_.z(), dz_, nz_, k0, k1)) return found;
    for (int k = k0; k <= k1; ++k)
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                ZoneSB* zone = zones_[i + nx_ * (j + ny_ * k)];
                if (zone != nullptr && zone->getExtent().intersects(box)) found.push_back(zone);
            }
    return found;
}

} // namespace voduzavavedur
