// The sub-lattice's share of a mechanical sub-step that decides where it runs: the request
// pass, in which the fluid joints of active perforation clusters ask for the zones around
// them, the activation pass that switches the requested zones on, and the interface marks of
// the nodes that tie an active zone to the main lattice.

#include "sublattice/sblattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fluidjoint.h"
#include "fluid/fluidlists.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"
#include "wellbore/icluster.h"

#include <algorithm>
#include <set>
#include <vector>

namespace voduzavavedur {

namespace {

// A fluid joint asks for the zones within this many spring lengths of its spring's midpoint.
constexpr double kRequestReach = 1.5;
// The activation pass lets the user interface in after this many zones.
constexpr int kEventCheckZones = 100;
// Chunk sizes of the spring collector: before and once a zone was switched on.
constexpr std::uint64_t kCollectorChunk = 1000;
constexpr std::uint64_t kActivatedCollectorChunk = 200;

} // namespace

void SBLattice::requestZones() {
    if (!active_) return;
    Global* global = Global::instance;
    if (global == nullptr || global->fluidNetwork() == nullptr || global->lattice() == nullptr) return;
    requestZones(global->fluidNetwork()->fjoints(), global->lattice()->getNodes());
}

int SBLattice::requestZones(FJointList& joints, const NodeArray& latticeNodes) {
    std::set<ZoneSB*> requested;
    int requestLock = 0;
    const GridSB& grid = *grid_;
    joints.runParallel([&](FJointList::Position first, FJointList::Position end) {
        for (FJointList::Position p = first; p < end; ++p) {
            if (joints.isGhost(p)) continue;
            const FJoint* joint = joints[p];
            if (joint == nullptr || joint->cluster == nullptr || !joint->cluster->isActive()) continue;
            const SpringML* spring = joint->spring;
            if (spring == nullptr) continue;
            const std::int64_t a = spring->end1();
            const std::int64_t b = spring->end2();
            if (a < 0 || b < 0 || a >= latticeNodes.size() || b >= latticeNodes.size()) continue;
            const Node* n1 = latticeNodes[static_cast<NodeArray::Position>(a)];
            const Node* n2 = latticeNodes[static_cast<NodeArray::Position>(b)];
            if (n1 == nullptr || n2 == nullptr) continue;
            const kavoro::DVect m = (n1->position() + n2->position()) / 2.0;
            const double h = kRequestReach * (n1->position() - n2->position()).mag();
            const kavoro::Cube<double> box(m.x() - h, m.x() + h, m.y() - h, m.y() + h, m.z() - h, m.z() + h);
            for (ZoneSB* zone : grid.findZonesInBox(box)) {
                zone->addStrainedSpringRequest();
                if (zone->isActive()) continue;
                SpinLockGuard guard(requestLock);
                requested.insert(zone);
            }
        }
    });
    return static_cast<int>(requested.size());
}

bool SBLattice::activateRequestedZones() {
    ZoneActivation context;
    context.resolution = resolution_;
    context.initialSpringUpdate = initialSpringUpdate_;
    Global* global = Global::instance;
    if (global != nullptr) context = activationContext(*global);
    const auto activeZones = [this] {
        int n = 0;
        for (const ZoneSB* zone : grid_->zones()) n += zone->isActive() ? 1 : 0;
        return n;
    };
    // The pass only switches zones on: more active zones afterwards means some were.
    const int before = activeZones();
    const bool any = activateRequestedZones(context, [] {
        return LatticeInterface::me_ == nullptr || LatticeInterface::me_->checkGuiEvents();
    });
    if (global != nullptr && activeZones() > before) updateSubLatticeTimestep(*global, global->values().useVoronoi);
    return any;
}

bool SBLattice::activateRequestedZones(const ZoneActivation& context, const std::function<bool()>& checkEvents) {
    SpringVectorSB collector;
    collector.setChunkSize(kCollectorChunk);
    int activated = 0;
    int activeCount = 0;
    bool cancelled = false;
    ZoneVector& zones = grid_->zones();
    const auto count = zones.size();
    for (ZoneVector::Position p = 0; p < count; ++p) {
        ZoneSB& zone = *zones[p];
        if (zone.strainedSpringCount() >= 1 && !zone.isActive()) {
            collector.setChunkSize(kActivatedCollectorChunk);
            zone.setActive(true, &collector, context);
            if (!checkEvents()) cancelled = true;
            ++activated;
        }
        if (zone.isActive()) ++activeCount;
        zone.setStrainedSpringCount(0);
        zone.setTotalSpringCount(0);
        if (cancelled) break;
        if ((p + 1) % kEventCheckZones == 0 && !checkEvents()) break;
    }
    if (activated > 0) markInterfaceNodes();
    return activeCount > 0;
}

void SBLattice::markInterfaceNodes() {
    runZoneLoop([](ZoneSB& zone) {
        if (!zone.isActive()) return;
        // The zone's nodes listed on its own side of a boundary face, sorted for the look-up.
        std::vector<int> onBoundary;
        for (int f = 0; f < 6; ++f) {
            const Face* face = zone.face(f);
            if (face == nullptr || !face->isBoundary()) continue;
            if (const QVector<int>* side = face->findSide(zone))
                onBoundary.insert(onBoundary.end(), side->begin(), side->end());
        }
        std::sort(onBoundary.begin(), onBoundary.end());
        for (int index : zone.nodeIndices()) {
            NodeSB* node = zone.gridNode(static_cast<unsigned>(index));
            if (node == nullptr) continue;
            if (std::binary_search(onBoundary.begin(), onBoundary.end(), index))
                node->addFlags(sublatticenodeflags::kInterface);
            else
                node->removeFlags(sublatticenodeflags::kInterface);
        }
    });
}

void SBLattice::runZoneLoop(const std::function<void(ZoneSB&)>& f) {
    ZoneVector& zones = grid_->zones();
    if (zones.size() == 0) return;
    zones.forEachZone([&f](ZoneVector& z, ZoneVector::Position p, int, int) { f(*z[p]); }, 0, 0);
}

} // namespace voduzavavedur
