// The wellbore flow network in the model-state file: the container's proppant values and
// tables, then per borehole its values, its node chain (each node with its schedule and its
// cluster's fluid-joint lists), its segment chain and its current stage.
//
// Chains are rebuilt in file order; nodes are found again by their stored ids and clusters by
// their ids among the lattice's clusters, which the lattice block restored before.  A
// restore checks every count and id before use and refuses what the running flow could not
// follow (a node naming a cluster the lattice lacks, a segment naming a node the borehole
// lacks), since the rest of the block could not be read or run correctly after it.

#include "facade/archive.h"
#include "lattice/lattice.h"
#include "mpi/mpicheck.h"
#include "wellbore/archivecounts.h"
#include "wellbore/clust.h"
#include "wellbore/fluidbhcontainer.h"

#include <QHash>

#include <exception>
#include <memory>

namespace voduzavavedur {

namespace {

// Smallest stored sizes, for refusing counts the rest of the file cannot hold.
constexpr std::uint64_t kPairBytes = 16;
// An empty curve still takes 12 bytes, its concentration (8) and its point count (4), so a count
// of 10 curves needs at least 120 bytes of file left.
constexpr std::uint64_t kCurveBytes = 8 + 4;
// Two counts, three doubles, the node and segment counts and the stage name, 48 bytes in all. A
// string enters these sizes with 8 bytes.
constexpr std::uint64_t kBoreholeBytes = 4 + 4 + 3 * 8 + 4 + 4 + 8;
// The sum of what archiveNode handles for a node with no schedule rows and no cluster joints:
// twelve doubles (the position is three of them), one flag, nine integers, which include the two
// joint list counts, and the name at 8, so 96 + 1 + 36 + 8 = 141, plus the two reserved integers,
// 149. It has to change with archiveNode.
constexpr std::uint64_t kNodeBytes = 149;
// In the order of archiveScheduleRow: seven doubles, four strings, a flag, a double and two flags,
// 99 bytes.
constexpr std::uint64_t kScheduleRowBytes = 7 * 8 + 4 * 8 + 1 + 8 + 1 + 1;
// Four ids (the segment's own, its two nodes' and the next segment's) and two doubles, 32 bytes.
constexpr std::uint64_t kSegmentBytes = 4 * 4 + 2 * 8;

// Does not return, so code after a failed check may rely on the condition it tested.
[[noreturn]] void refuse(const QString& message) {
    throw kavoro::Exception(QStringLiteral("Unable to restore the model state: %1").arg(message));
}

// Saves or restores a table as a row count and then its pairs. A restore fills a separate vector
// and swaps it in at the end, so a read that throws halfway leaves the caller's table as it was.
void archivePairs(Archive& ar, QVector<QPair<double, double>>& pairs, const char* what) {
    std::int32_t count = static_cast<std::int32_t>(pairs.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (QPair<double, double>& pair : pairs) {
            Archive::archiveDouble(ar, pair.first);
            Archive::archiveDouble(ar, pair.second);
        }
        return;
    }
    // Has to come before the vector is sized, since a damaged count would otherwise decide how
    // much memory is requested.
    archivecounts::check(ar, count, kPairBytes, what);
    QVector<QPair<double, double>> restored(count);
    for (QPair<double, double>& pair : restored) {
        Archive::archiveDouble(ar, pair.first);
        Archive::archiveDouble(ar, pair.second);
    }
    pairs.swap(restored);
}

// One call sequence serves both directions, so the order of these lines is the file layout. The
// reserved values are carried through to keep later fields in place, and a field added or dropped
// here also changes kScheduleRowBytes.
void archiveScheduleRow(Archive& ar, InjectionRate& row) {
    Archive::archiveDouble(ar, row.startTime);
    Archive::archiveDouble(ar, row.finishTime);
    Archive::archiveDouble(ar, row.initialRate);
    Archive::archiveDouble(ar, row.finalRate);
    Archive::archiveDouble(ar, row.initialProppantConcentration);
    Archive::archiveDouble(ar, row.finalProppantConcentration);
    Archive::archiveDouble(ar, row.fluidVolume);
    Archive::archiveQString(ar, row.fluidType);
    Archive::archiveQString(ar, row.proppantType);
    Archive::archiveQString(ar, row.proppantSize);
    Archive::archiveQString(ar, row.stageName);
    Archive::archiveBool(ar, row.reservedFlag1);
    Archive::archiveDouble(ar, row.reservedFactor);
    Archive::archiveBool(ar, row.reservedFlag2);
    Archive::archiveBool(ar, row.reservedFlag3);
}

} // namespace

// Has the friend access to the container's and boreholes' chains.
class WellboreArchive {
public:
    static void archive(FluidBHContainer& container, Archive& ar, const Lattice& lattice);

private:
    // The cluster map is filled for a restore only; in a save it is empty, because the nodes
    // already point at their clusters.
    static void archiveBlock(FluidBHContainer& c, Archive& ar, const QHash<int, Clust*>& clusters,
                             const Lattice& lattice);
    static void archiveProppant(ProppantProperties& p, Archive& ar);
    // network: the lattice's fluid network (null without one), whose save map a decomposed
    // save writes the clusters' joints with.
    static void archiveBorehole(FluidBorehole& borehole, Archive& ar, const QHash<int, Clust*>& clusters,
                                const FluidJoint* network);
    // Writes node, or reads it over a node just created.
    static void archiveNode(FluidBHNode& node, Archive& ar, const QHash<int, Clust*>& clusters,
                            const FluidJoint* network);
};

void FluidBHContainer::archive(Archive& ar, const Lattice& lattice) { WellboreArchive::archive(*this, ar, lattice); }

void WellboreArchive::archive(FluidBHContainer& c, Archive& ar, const Lattice& lattice) {
    // If two clusters share an id, the first in the lattice's order is the one the nodes find.
    QHash<int, Clust*> clusters;
    if (!ar.storing())
        for (const std::unique_ptr<Clust>& cluster : lattice.ownedClusters())
            if (!clusters.contains(cluster->id())) clusters.insert(cluster->id(), cluster.get());
    // A decomposed save gathers every cluster's joint lists before it writes anything, and
    // ends with every process learning whether writing failed on rank 0: no process may be
    // left waiting in a gather.
    const bool decomposed = ar.storing() && LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn();
    if (decomposed) {
        // Each process makes these calls in borehole and node order, so the processes must hold
        // matching chains for the gathers to pair up.
        for (FluidBorehole* borehole : c.boreholes_)
            for (FluidBHNode* node = borehole->firstNode_; node != nullptr; node = node->next)
                if (node->cluster != nullptr) node->cluster->gatherFluidJointsForSave(lattice.fluidNetwork());
        // An error is kept here rather than thrown at once, because this process must still take
        // part in everyRankSucceeded below; leaving early would strand the others in that call.
        std::exception_ptr failure;
        try {
            archiveBlock(c, ar, clusters, lattice);
        } catch (...) {
            failure = std::current_exception();
        }
        const bool everyone =
            didodave::everyRankSucceeded(!failure, QStringLiteral("saving the wellbore flow container"));
        // A process that failed reports its own cause; the others only know that the save did not
        // succeed and throw the general message.
        if (failure) std::rethrow_exception(failure);
        if (!everyone) throw kavoro::Exception(QStringLiteral("Unable to save the wellbore block: writing failed on rank 0"));
        return;
    }
    archiveBlock(c, ar, clusters, lattice);
}

// Runs the block in file order for both directions. A restore replaces the container's boreholes
// instead of adding to them.
void WellboreArchive::archiveBlock(FluidBHContainer& c, Archive& ar, const QHash<int, Clust*>& clusters,
                                   const Lattice& lattice) {
    try {
        Archive::archiveDouble(ar, c.specificWeight_);
        archiveProppant(c.proppant, ar);
        std::int32_t count = static_cast<std::int32_t>(c.boreholes_.size());
        Archive::archiveInt(ar, count);
        if (ar.storing()) {
            for (FluidBorehole* borehole : c.boreholes_) archiveBorehole(*borehole, ar, clusters, lattice.fluidNetwork());
        } else {
            archivecounts::check(ar, count, kBoreholeBytes, "the wellbore borehole count");
            for (FluidBorehole* borehole : c.boreholes_) delete borehole;
            c.boreholes_.clear();
            for (std::int32_t i = 0; i < count; ++i) {
                FluidBorehole* borehole = c.addBorehole(0.0);
                // Only a starting value: archiveBorehole reads the stored factor over it.
                borehole->relaxationFactor_ = 0.005;
                archiveBorehole(*borehole, ar, clusters, lattice.fluidNetwork());
            }
        }
        // Files up to minor version 8 end the block after the boreholes. Reading the flag from one
        // would consume a byte that belongs to whatever follows, so fullFlow then keeps the value
        // it already has.
        if (archivecounts::fileMinorVersion() > 8) Archive::archiveBool(ar, c.fullFlow);
    } catch (...) {
        // A failed restore leaves no boreholes, neither the old ones nor a partly linked chain
        // that the flow step could walk. The specific weight and proppant values read before the
        // failure stay, so the container is not back in its earlier state. A failed save removes
        // nothing.
        if (!ar.storing()) {
            for (FluidBorehole* borehole : c.boreholes_) delete borehole;
            c.boreholes_.clear();
        }
        throw;
    }
}

void WellboreArchive::archiveProppant(ProppantProperties& p, Archive& ar) {
    Archive::archiveDouble(ar, p.proppantDensity);
    Archive::archiveDouble(ar, p.confinedModulus);
    Archive::archiveDouble(ar, p.particleDiameter);
    archivePairs(ar, p.permeabilityTable, "the permeability table row count");
    archivePairs(ar, p.settlingTable, "the settling table row count");
    Archive::archiveDouble(ar, p.screenOutRatio);
    std::int32_t curves = static_cast<std::int32_t>(p.conductivityCurves.size());
    Archive::archiveInt(ar, curves);
    if (ar.storing()) {
        for (ConductivityCurve& curve : p.conductivityCurves) {
            Archive::archiveDouble(ar, curve.concentration);
            archivePairs(ar, curve.points, "the conductivity curve point count");
        }
    } else {
        archivecounts::check(ar, curves, kCurveBytes, "the conductivity curve count");
        QVector<ConductivityCurve> restored(curves);
        for (ConductivityCurve& curve : restored) {
            Archive::archiveDouble(ar, curve.concentration);
            archivePairs(ar, curve.points, "the conductivity curve point count");
        }
        p.conductivityCurves.swap(restored);
    }
    // Passed through a 32-bit local so that the width in the file does not depend on the member's
    // type.
    std::int32_t law = p.slurryViscosityLaw;
    Archive::archiveInt(ar, law);
    p.slurryViscosityLaw = law;
}

// Nodes must come before segments, because a segment stores its ends as node ids and a restore
// resolves them through the map filled while the nodes are read.
void WellboreArchive::archiveBorehole(FluidBorehole& b, Archive& ar, const QHash<int, Clust*>& clusters,
                                      const FluidJoint* network) {
    Archive::archiveInt(ar, b.segmentCount_);
    Archive::archiveInt(ar, b.clusterCount_);
    Archive::archiveDouble(ar, b.frictionCoefficient_);
    Archive::archiveDouble(ar, b.relaxationFactor_);
    Archive::archiveDouble(ar, b.radius_);

    // In a save the chain is counted, head included. In a restore the borehole has no nodes yet,
    // so this is 0 until the stored count is read over it.
    std::int32_t nodeCount = 0;
    for (FluidBHNode* node = b.firstNode_; node != nullptr; node = node->next) ++nodeCount;
    Archive::archiveInt(ar, nodeCount);
    QHash<std::int32_t, FluidBHNode*> nodesById;
    if (ar.storing()) {
        for (FluidBHNode* node = b.firstNode_; node != nullptr; node = node->next) archiveNode(*node, ar, clusters, network);
    } else {
        archivecounts::check(ar, nodeCount, kNodeBytes, "the wellbore node count");
        for (std::int32_t i = 0; i < nodeCount; ++i) {
            // The id, position and name given here are placeholders that archiveNode overwrites
            // with the stored ones.
            auto* node = new FluidBHNode(b.nodeIds_.fetch_add(1), kavoro::DVect(0.0), nullptr, QString());
            // Linked before it is read, so that the borehole deletes it if the read fails.
            if (b.lastNode_ != nullptr)
                b.lastNode_->next = node;
            else
                b.firstNode_ = node;
            b.lastNode_ = node;
            archiveNode(*node, ar, clusters, network);
            // Inserting a repeated id would replace the first node in the map, and segments meant
            // for that node would silently be joined to the second.
            if (nodesById.contains(node->id))
                refuse(QStringLiteral("the wellbore node id %1 occurs twice in a borehole; the file is damaged.")
                           .arg(node->id));
            nodesById.insert(node->id, node);
        }
        // These work vectors are not in the file, but their size matters. relaxStep zeroes the
        // flows when the targets are too few for the open nodes, and calcWellboreFlowRate restarts
        // a fixed-rate borehole when the drops are empty, which would discard the restored
        // outflows.
        b.targetPressures_.assign(static_cast<std::size_t>(nodeCount), 0.0);
        b.pressureDrops_.assign(static_cast<std::size_t>(nodeCount), 0.0);
    }

    std::int32_t segmentCount = 0;
    for (FluidBHSegment* s = b.firstSegment_; s != nullptr; s = s->next) ++segmentCount;
    Archive::archiveInt(ar, segmentCount);
    if (ar.storing()) {
        for (FluidBHSegment* s = b.firstSegment_; s != nullptr; s = s->next) {
            // An end that is not set is written as 0.
            std::int32_t node1 = s->node1 != nullptr ? s->node1->id : 0;
            std::int32_t node2 = s->node2 != nullptr ? s->node2->id : 0;
            std::int32_t next = s->next != nullptr ? s->next->id : 0;
            Archive::archiveInt(ar, s->id);
            Archive::archiveInt(ar, node1);
            Archive::archiveInt(ar, node2);
            Archive::archiveInt(ar, next);
            Archive::archiveDouble(ar, s->resistance);
            Archive::archiveDouble(ar, s->elevationDrop);
        }
    } else {
        archivecounts::check(ar, segmentCount, kSegmentBytes, "the wellbore segment count");
        for (std::int32_t i = 0; i < segmentCount; ++i) {
            auto* s = new FluidBHSegment;
            s->id = b.segmentIds_.fetch_add(1);
            // File order is kept because relaxStep walks the segment and node chains side by side,
            // adding each segment's resistance and elevation as it reaches the node at the same
            // position.
            if (b.lastSegment_ != nullptr)
                b.lastSegment_->next = s;
            else
                b.firstSegment_ = s;
            b.lastSegment_ = s;
            // The next id is read only to move past it, as the links come from file order.
            std::int32_t node1 = 0, node2 = 0, next = 0;
            Archive::archiveInt(ar, s->id);
            Archive::archiveInt(ar, node1);
            Archive::archiveInt(ar, node2);
            Archive::archiveInt(ar, next);
            Archive::archiveDouble(ar, s->resistance);
            Archive::archiveDouble(ar, s->elevationDrop);
            // An id that no node of this borehole has gives null, which the check below refuses.
            s->node1 = nodesById.value(node1, nullptr);
            s->node2 = nodesById.value(node2, nullptr);
            // The flow step reads both ends of every segment.
            if (s->node1 == nullptr || s->node2 == nullptr)
                refuse(QStringLiteral("wellbore segment %1 joins nodes %2 and %3, which its borehole does not both "
                                      "hold; the file is damaged.")
                           .arg(s->id)
                           .arg(node1)
                           .arg(node2));
        }
    }
    // Restoring the stage name lets the run go on where it stopped: calcWellboreFlowRate calls
    // initializeFlow when the name differs from the current row's, and that would reset the
    // outflows to equal shares.
    Archive::archiveQString(ar, b.currentStage_);
}

void WellboreArchive::archiveNode(FluidBHNode& n, Archive& ar, const QHash<int, Clust*>& clusters,
                                  const FluidJoint* network) {
    // Fills two integer slots of the layout: 0 is written, and what is read back is dropped.
    std::int32_t reserved = 0;
    Archive::archiveInt(ar, n.id);
    Archive::archiveVector3(ar, n.position);
    Archive::archiveBool(ar, n.rateControlled);
    Archive::archiveDouble(ar, n.initialPressure);
    Archive::archiveDouble(ar, n.inflow);
    Archive::archiveDouble(ar, n.fixedRate);
    // The flow step only moves this index forward through the schedule, so the stored value is
    // where pumping resumes.
    Archive::archiveInt(ar, n.rowIndex);
    Archive::archiveDouble(ar, n.pressure);
    Archive::archiveDouble(ar, n.outflow);
    Archive::archiveInt(ar, reserved);
    Archive::archiveInt(ar, reserved);
    Archive::archiveDouble(ar, n.proppantConcentration);
    Archive::archiveDouble(ar, n.proppantIncrement);
    Archive::archiveDouble(ar, n.lumpedVolume);
    std::int32_t next = n.next != nullptr ? n.next->id : 0;
    Archive::archiveInt(ar, next);  // the chain is rebuilt in file order
    Archive::archiveDouble(ar, n.reserved1);
    Archive::archiveDouble(ar, n.reserved2);

    // A missing schedule and an empty one are both stored as 0 rows, and both come back as no
    // schedule.
    std::int32_t rows = n.schedule ? static_cast<std::int32_t>(n.schedule->size()) : 0;
    Archive::archiveInt(ar, rows);
    if (ar.storing()) {
        if (n.schedule)
            for (InjectionRate& row : *n.schedule) archiveScheduleRow(ar, row);
    } else {
        archivecounts::check(ar, rows, kScheduleRowBytes, "the injection schedule row count");
        n.schedule.reset();
        if (rows > 0) {
            // Filled before the node takes it, so a read that throws frees the rows and leaves the
            // node without a half-read schedule.
            auto schedule = std::make_unique<QVector<InjectionRate>>(rows);
            for (InjectionRate& row : *schedule) archiveScheduleRow(ar, row);
            n.schedule = std::move(schedule);
        }
    }

    // 0 means no cluster, so a cluster must have a nonzero id for its node to find it again.
    std::int32_t clusterId = n.cluster != nullptr ? n.cluster->id() : 0;
    Archive::archiveInt(ar, clusterId);
    if (!ar.storing()) {
        n.cluster = nullptr;
        if (clusterId != 0) {
            n.cluster = clusters.value(clusterId, nullptr);
            // Without the cluster the reader could not tell how long its joint lists are.
            if (n.cluster == nullptr)
                refuse(QStringLiteral("wellbore node %1 belongs to cluster %2, which the lattice does not hold; the "
                                      "file is damaged.")
                           .arg(n.id)
                           .arg(clusterId));
        }
    }
    // In a restore this tests the cluster just looked up, so the lookup has to stay above it. The
    // joint lists are read into the lattice's cluster, not into the node.
    if (n.cluster != nullptr) {
        n.cluster->archiveFluidJoints(ar, network);
    } else {
        // Two zero counts stand in for the joint lists, so that the name follows at the expected
        // place with or without a cluster.
        std::int32_t none = 0;
        Archive::archiveInt(ar, none);
        Archive::archiveInt(ar, none);
    }
    Archive::archiveQString(ar, n.name);
}

} // namespace voduzavavedur
