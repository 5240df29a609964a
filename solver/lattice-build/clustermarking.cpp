// Marking the nodes and springs inside a perforation cluster's volume: a conical cylinder, a
// ball or the excavation solid of an inclined tunnel.  Only the springs filed in the spring
// cells around the volume's bounding box are tested; the cell space's margin is at least the
// longest spring, so a spring with an end node in the box is always among them.

#include "driver/coordinates.h"
#include "geometry/util.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/perftunnel.h"

#include <algorithm>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

constexpr std::uint64_t kInside = nodeflags::kInsideCluster;
constexpr std::uint64_t kBoundary = nodeflags::kClusterBoundary;

// With selectFluidNodes only springs crossing a joint of one of the listed joint sets (by their
// item ids) count.
bool passesJointSetFilter(const SpringML& spring, bool selectFluidNodes, const QSet<int>& jointSets) {
    if (!selectFluidNodes) return true;
    const JointProp* joint = spring.joint();
    return joint != nullptr && jointSets.contains(joint->jointSetId);
}

// The spring's cluster reference is the first cluster that claims it.
bool claim(SpringML& spring, Clust& cluster) {
    if (spring.connectivityPath() != nullptr) return false;
    spring.setConnectivityPath(&cluster);
    return true;
}

// The excavation rule for one spring whose end nodes lie inside the solid as i1 and i2.
void markExcavationSpring(SpringML& spring, Node& n1, Node& n2, bool i1, bool i2, Clust& cluster) {
    if (i1 && i2) {
        n1.addFlags(kInside);
        n2.addFlags(kInside);
        if (claim(spring, cluster)) cluster.appendSpringInside(&spring);
    } else if (i1 != i2) {
        Node& in = i1 ? n1 : n2;
        Node& out = i1 ? n2 : n1;
        in.addFlags(kInside);
        // An outer node is a boundary only where no cluster holds it yet.
        if (!out.hasFlag(kInside)) out.addFlags(kBoundary);
        if (claim(spring, cluster)) cluster.appendSpringIntersecting(&spring);
    }
}

// Marks the springs of cells by the excavation rule.  Springs whose two nodes were inside
// clusters before this marking stay out of it; the nodes this marking sets do not make later
// springs of the same solid skip it.  With worldFrame the solid is in world coordinates and
// node positions are turned into them first.
void markExcavation(const std::set<std::int32_t>& cells, const LatticeCellSpace& space, const NodeArray& nodes,
                    Clust& cluster, const PerfTunnelGeo& tunnel, const ModelData* worldFrame) {
    std::vector<SpringML*> candidates;
    for (const std::int32_t c : cells)
        for (SpringML* spring : space.cell(c))
            if (!(nodes[spring->end1()]->hasFlag(kInside) && nodes[spring->end2()]->hasFlag(kInside)))
                candidates.push_back(spring);
    for (SpringML* spring : candidates) {
        Node* n1 = nodes[spring->end1()];
        Node* n2 = nodes[spring->end2()];
        DVect p1 = n1->position();
        DVect p2 = n2->position();
        if (worldFrame != nullptr) {
            modelToWorld(p1, *worldFrame, true);
            modelToWorld(p2, *worldFrame, true);
        }
        markExcavationSpring(*spring, *n1, *n2, tunnel.isInside(p1), tunnel.isInside(p2), cluster);
    }
}

} // namespace

void Lattice::collectCellsAround(std::set<std::int32_t>& cells, double r, const DVect& a, const DVect& b) const {
    LatticeCellSpace::CellIndex lo = LatticeCellSpace::kUntouchedLo;
    LatticeCellSpace::CellIndex hi = LatticeCellSpace::kUntouchedHi;
    const DVect d(r, r, r);
    springCells().cellRangeForBox(a + d, lo, hi);
    springCells().cellRangeForBox(a - d, lo, hi);
    springCells().cellRangeForBox(b + d, lo, hi);
    springCells().cellRangeForBox(b - d, lo, hi);
    springCells().forEachCellInRange(lo, hi, cells);
}

void Lattice::markClusterSpring(Clust& cluster, SpringML& spring, int s1, int s2, ClusterSpringSet& marked,
                                bool strict) {
    Node* n1 = nodes_[spring.end1()];
    Node* n2 = nodes_[spring.end2()];
    if (s1 == 1 && s2 == 1) {
        n1->addFlags(kInside);
        n2->addFlags(kInside);
        if (claim(spring, cluster)) cluster.appendSpringInside(&spring);
    } else if ((s1 == 1 && s2 == 0) || (s1 == 0 && s2 == 1)) {
        Node* in = s1 == 1 ? n1 : n2;
        Node* out = s1 == 1 ? n2 : n1;
        in->addFlags(kInside);
        // An outer node is a boundary only where another cluster already holds it.
        if (out->hasFlag(kInside)) out->addFlags(kBoundary);
        if (claim(spring, cluster)) cluster.appendSpringIntersecting(&spring);
    } else if ((s1 == 1 && s2 == 2) || (s1 == 2 && s2 == 1)) {
        // A loose marking (borehole sections) leaves alone what an earlier one of the set took.
        if (!strict && marked.contains(&spring)) return;
        n1->addFlags(kInside);
        n2->addFlags(kInside);
        if (claim(spring, cluster)) {
            cluster.appendSpringInside(&spring);
            marked.insert(&spring);
        }
    }
}

void Lattice::markClusterCylinder(Clust& cluster, double r0, double r1, const DVect& start, double length,
                                  const DVect& direction, ClusterSpringSet& marked, bool strict, bool selectFluidNodes,
                                  const QSet<int>& jointSets) {
    const DVect end = start + direction * length;
    std::set<std::int32_t> cells;
    collectCellsAround(cells, std::max(r0, r1), start, end);
    for (const std::int32_t c : cells) {
        for (SpringML* spring : springCells().cell(c)) {
            if (!passesJointSetFilter(*spring, selectFluidNodes, jointSets)) continue;
            const int s1 =
                Util::checkInsideConicalCylinder(nodes_[spring->end1()]->position(), start, end, r0, r1, 0.0);
            const int s2 =
                Util::checkInsideConicalCylinder(nodes_[spring->end2()]->position(), start, end, r0, r1, 0.0);
            markClusterSpring(cluster, *spring, s1, s2, marked, strict);
        }
    }
}

void Lattice::markClusterSphere(const std::set<std::int32_t>& cells, Clust& cluster, bool selectFluidNodes,
                                const QSet<int>& jointSets) {
    const DVect& centre = cluster.position();
    const double r = cluster.radius();
    for (const std::int32_t c : cells) {
        for (SpringML* spring : springCells().cell(c)) {
            if (spring->connectivityPath() != nullptr) continue;
            if (!passesJointSetFilter(*spring, selectFluidNodes, jointSets)) continue;
            Node* n1 = nodes_[spring->end1()];
            Node* n2 = nodes_[spring->end2()];
            const double d1 = (n1->position() - centre).mag();
            const double d2 = (n2->position() - centre).mag();
            if (d1 < r && d2 < r) {
                n1->addFlags(kInside);
                n2->addFlags(kInside);
                claim(*spring, cluster);
                cluster.appendSpringInside(spring);
            } else if ((d1 < r && r < d2) || (d2 < r && r < d1)) {
                Node* in = d1 < r ? n1 : n2;
                Node* out = d1 < r ? n2 : n1;
                in->addFlags(kInside);
                out->addFlags(kBoundary);
                claim(*spring, cluster);
                cluster.appendSpringIntersecting(spring);
            }
        }
    }
}

void Lattice::markTunnelExcavation(const ModelData& model, bool globalCoordinates, Clust& cluster,
                                   const PerfTunnelGeo& tunnel) {
    const kavoro::Cube<double> box = tunnel.extent();
    if (box.x1() > box.x2()) return; // no excavation faces
    LatticeCellSpace::CellIndex lo = LatticeCellSpace::kUntouchedLo;
    LatticeCellSpace::CellIndex hi = LatticeCellSpace::kUntouchedHi;
    if (globalCoordinates) {
        // A tunnel given in world coordinates is a turned solid: the cells cover its turned box.
        for (int i = 0; i < 8; ++i) {
            DVect corner((i & 1) != 0 ? box.x2() : box.x1(), (i & 2) != 0 ? box.y2() : box.y1(),
                         (i & 4) != 0 ? box.z2() : box.z1());
            worldToModel(corner, model, true);
            springCells().cellRangeForBox(corner, lo, hi);
        }
    } else {
        springCells().cellRangeForBox(DVect(box.x1(), box.y1(), box.z1()), lo, hi);
        springCells().cellRangeForBox(DVect(box.x2(), box.y2(), box.z2()), lo, hi);
    }
    std::set<std::int32_t> cells;
    springCells().forEachCellInRange(lo, hi, cells);
    markExcavation(cells, springCells(), nodes_, cluster, tunnel, globalCoordinates ? &model : nullptr);
}

void Lattice::markExcavationCells(const std::set<std::int32_t>& cells, Clust& cluster, const PerfTunnelGeo& tunnel) {
    markExcavation(cells, springCells(), nodes_, cluster, tunnel, nullptr);
}

} // namespace voduzavavedur
