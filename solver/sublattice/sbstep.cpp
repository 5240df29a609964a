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
#include "mpi/idomainintercomm.h"
#include "mpi/mpicheck.h"
#include "pelmar005_64/timer.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"
#include "wellbore/icluster.h"

#include <algorithm>
#include <set>
#include <vector>

#include <mpi.h>

namespace voduzavavedur {

namespace {

// A fluid joint asks for the zones within this many spring lengths of its spring's midpoint.
constexpr double kRequestReach = 1.5;
// The activation pass lets the user interface in after this many zones.
constexpr int kEventCheckZones = 100;
// Chunk sizes of the spring collector: before and once a zone was switched on.
using sublattice::kCollectorChunk;
constexpr std::uint64_t kActivatedCollectorChunk = 200;
// Call site of the exchange that follows a switch-on, for the facade's failure report.
constexpr int kActivationExchangeSite = 4001;


} // namespace

void SBLattice::requestZones() {
    if (!active_) return;
    Global* global = Global::instance;
    std::vector<int> requested;
    if (global != nullptr && global->fluidNetwork() != nullptr && global->lattice() != nullptr)
        requestZones(global->fluidNetwork()->fjoints(), global->lattice()->getNodes(), &requested);
    if (LatticeInterface::distributed()) shareZoneRequests(requested);
}

void SBLattice::shareZoneRequests(const std::vector<int>& requested) {
    static const QString commTimer = QStringLiteral("SB comm time");
    static const QString mpiTimer = QStringLiteral("SB MPI comm time");
    const QString context = QStringLiteral("sharing the sub-lattice zone requests");
    kavoro::TimerScope whole(commTimer);
    std::vector<int> all;
    {
        kavoro::TimerScope messages(mpiTimer);
        all = didodave::allGathered(requested, context);
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    ZoneVector& zones = grid_->zones();
    for (int index : all)
        if (index >= 0 && index < zones.size()) zones[index]->addStrainedSpringRequest();
}

int SBLattice::requestZones(FJointList& joints, const NodeArray& latticeNodes, std::vector<int>* requestedZones) {
    std::set<ZoneSB*> requested;
    int requestLock = 0;
    const GridSB& grid = *grid_;
    joints.runParallel([&](FJointList::Position first, FJointList::Position end) {
        for (FJointList::Position p = first; p < end; ++p) {
            if (joints.isGhost(p)) continue;
            const FJoint* joint = joints[p];
            if (joint == nullptr || joint->cluster == nullptr || !joint->cluster->isActive()) continue;
            const SpringML* spring = joint->spring;
            // A joint set may keep its springs out of the sub-lattice: they switch no zone on.
            if (spring == nullptr || spring->hasFlag(springflags::kExcludeFromSubLattice)) continue;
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
    if (requestedZones != nullptr) {
        requestedZones->clear();
        for (const ZoneSB* zone : requested) requestedZones->push_back(zone->index());
        std::sort(requestedZones->begin(), requestedZones->end());
    }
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
    const int before = activeZones();
    bool any = activateRequestedZones(context, [] {
        return LatticeInterface::me_ == nullptr || LatticeInterface::me_->checkGuiEvents();
    });
    // The pass only switches zones on: more active zones afterwards means some were.
    int activated = activeZones() - before;
    const bool mpi = LatticeInterface::distributed();
    if (mpi) {
        // The requests were shared, so every process switched the same zones on; both answers
        // are agreed all the same, since what follows here and the rest of the sub-step
        // (which runs while some zone is active) are collective.
        int mine[2] = {activated, any ? 1 : 0};
        int everywhere[2] = {0, 0};
        didodave::checkMpi(MPI_Allreduce(mine, everywhere, 2, MPI_INT, MPI_MAX, MPI_COMM_WORLD), "MPI_Allreduce",
                           QStringLiteral("agreeing whether sub-lattice zones were switched on"));
        activated = everywhere[0];
        any = everywhere[1] != 0;
    }
    if (activated > 0) {
        voduzavavedur::IDomainInterComm* comm = mpi ? LatticeInterface::me_->MPIDomainCommunicator() : nullptr;
        if (comm != nullptr) comm->updateSBMultiMaps();
        if (global != nullptr) updateSubLatticeTimestep(*global, global->values().useVoronoi);
        // The new springs' first forces were added on both sides of a box face; the ghosts
        // take their owners' sums.
        if (comm != nullptr) LatticeInterface::me_->mpiCommunicateSB(kActivationExchangeSite);
    }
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
