#include "fluid/clusterkernels.h"

#include "fluid/fjointspring.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "wellbore/clust.h"
#include "wellbore/simplifiedlogic.h"

#include "pelmar005_64/threadpool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

namespace voduzavavedur {

namespace {

// Below this margin of cluster pressure over its pressure drop no pressure reaches the
// joints beyond the path.
constexpr double kMinimumDrivingPressure = 100.0;  // Pa
// An upstream joint is chosen only where the cluster's pressure front has reached enough of
// the joint's neighbours.
constexpr double kUpstreamShare = 0.3;
// A plugged joint passes fluid through its fines with this much more loss.
constexpr double kFinesLossFactor = 50.0;
// A propagated pressure keeps at least this share of the upstream pressure.
constexpr double kLeastPressureShare = 0.01;

inline bool owned(const FJoint& j, const FlowContext& c) {
    return !j.ghost && (c.domain == nullptr || c.domain->isIn(&j, nullptr, nullptr) == 1);
}

const Node& nodeOf(Node* const* nodes, qsizetype count, std::int64_t index) {
    if (nodes == nullptr || index < 0 || index >= count) throw std::out_of_range("invalid vector<T> subscript");
    return *nodes[index];
}

double pathIndexOf(const FJoint& j, Node* const* nodes, qsizetype count) {
    return 0.5 * (nodeOf(nodes, count, j.spring->end1()).getPathIndex() +
                  nodeOf(nodes, count, j.spring->end2()).getPathIndex());
}

// What the search sees of a neighbour that the pressure walk may have changed: its activity and
// its pressure.
struct SeenState {
    bool active;
    double pressure;
};

// Every neighbour as it is now.
struct SeenNow {
    SeenState operator()(const FJoint& x) const { return {x.activeCache, x.pressure}; }
};

// The search of findUpstreamFJoint, seeing the activity and pressure of neighbour x as seen(x).
template <class Seen>
FJoint* upstreamSearch(const FJoint& joint, const Clust& cluster, bool& front, Node* const* nodes, qsizetype count,
                       const Seen& seen) {
    const double drive = cluster.pressure - cluster.pressureDrop;
    if (drive < kMinimumDrivingPressure) return nullptr;
    front = true;
    // The path indices cost two node reads each: only candidates need them, but a spring
    // outside the node array is refused at once.
    for (const std::int64_t index : {joint.spring->end1(), joint.spring->end2()})
        if (nodes == nullptr || index < 0 || index >= count) throw std::out_of_range("invalid vector<T> subscript");
    double ownPathIndex = 0.0;
    bool ownPathIndexKnown = false;
    FJoint* candidate = nullptr;
    double best = drive;
    int withUpstream = 0;
    for (const Pipe* pipe : joint.pipes) {
        FJoint* x = pipe->joint1 == &joint ? pipe->joint2 : pipe->joint1;
        const SeenState state = seen(*x);
        if (!state.active) continue;  // as the last joint pass saw it: no virtual call per pipe
        if (x->pathCluster == &cluster) return x;
        if (x->upstream != nullptr) ++withUpstream;
        if (x->cluster != &cluster) continue;
        if (!x->finesPlugged && state.pressure < joint.pressure) front = false;
        const double e = drive - state.pressure;
        if (!(e > 0.0 && e < best && x->upstream != nullptr && x->upstream != &joint)) continue;
        if (!ownPathIndexKnown) {
            ownPathIndex = pathIndexOf(joint, nodes, count);
            ownPathIndexKnown = true;
        }
        if (ownPathIndex >= pathIndexOf(*x, nodes, count)) {
            candidate = x;
            best = e;
        }
    }
    const auto k = static_cast<double>(joint.pipes.size());
    if (k > 0.0 && withUpstream / k > kUpstreamShare) return candidate;
    return nullptr;
}

} // namespace

FJoint* FJoint::findUpstreamFJoint(Clust* c, bool& front) const {
    const Global* global = Global::instance;
    Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (c == nullptr || lattice == nullptr) return nullptr;
    const NodeArray& nodes = lattice->getNodes();
    return upstreamSearch(*this, *c, front, nodes.constData(), nodes.size(), SeenNow{});
}

double FJoint::setPressureIfOpen(const double& value, bool copyToSpring) {
    if (aperture > 0.0) {
        pressure = value;
        saturation = 1.0;
        if (copyToSpring && spring != nullptr) spring->setPorePressure(value);
    }
    return aperture;
}

namespace clusterkernels {

FJoint* findUpstream(const FJoint& joint, const Clust& cluster, bool& front, const FlowContext& c) {
    return upstreamSearch(joint, cluster, front, c.nodes, c.nodeCount, SeenNow{});
}

bool upstreamSearchMayLink(const Clust& cluster) {
    // As the search tests it: a pressure that is not a number searches.
    return !(cluster.pressure - cluster.pressureDrop < kMinimumDrivingPressure);
}

bool listUpstreamSearches(const UpstreamSearches& searches, qsizetype count) {
    std::vector<qsizetype>& order = *searches.positions;
    const std::uint8_t* marks = searches.marks;
    order.clear();
    if (!searches.anyMarked.load(std::memory_order_relaxed)) return false;
    for (qsizetype i = 0; i < count; ++i)
        if (marks[i] != 0) order.push_back(i);
    return !order.empty();
}

void runUpstreamSearches(FJoint* const* joints, qsizetype count, const FlowContext& c,
                         const UpstreamSearches& searches) {
    std::vector<qsizetype>& order = *searches.positions;
    const double* pressureBefore = searches.pressureBefore;
    std::uint8_t* marks = searches.marks;
    if (pressureBefore == nullptr) {
        // Nothing kept from before the walk: a cluster outside the lattice's list may link.
        for (const qsizetype at : order) {
            FJoint& j = *joints[at];
            bool front = false;
            j.upstream = upstreamSearch(j, *static_cast<const Clust*>(j.springPath), front, c.nodes, c.nodeCount,
                                        SeenNow{});
            marks[at] = 0;
        }
        order.clear();
        return;
    }
    const std::uint8_t* activeBefore = searches.activeBefore;
    const auto positionOf = [joints, count](const FJoint& x) -> qsizetype {
        const std::int64_t p = x.listPosition;
        return p >= 0 && p < count && joints[p] == &x ? p : -1;
    };
    // Joint at (a list position) searching sees a neighbour later in the list as it was.
    const auto searchAt = [&](qsizetype at) {
        const FJoint& j = *joints[at];
        const auto seen = [&](const FJoint& x) -> SeenState {
            const qsizetype p = positionOf(x);
            if (p <= at) return {x.activeCache, x.pressure};
            return {activeBefore != nullptr ? activeBefore[p] != 0 : x.activeCache, pressureBefore[p]};
        };
        bool front = false;
        return upstreamSearch(j, *static_cast<const Clust*>(j.springPath), front, c.nodes, c.nodeCount, seen);
    };
    const auto n = static_cast<std::size_t>(order.size());
    std::vector<FJoint*>& found = *searches.found;
    std::vector<std::uint8_t>& again = *searches.again;
    found.assign(n, nullptr);
    again.assign(n, 0);
    // On one thread each search sees the links that the searches before it made.  The searches
    // run first all at once, each seeing no searching neighbour linked (as none is yet); a
    // search whose searching neighbour before it in the list is linked in the end runs again,
    // in list order, with the links as they are then.  Every other search saw what it would
    // have seen on one thread.
    std::atomic<bool> anyFound{false};
    kavoro::parallelFor(n, 0, [&](std::size_t begin, std::size_t end, unsigned) {
        bool linked = false;
        for (std::size_t k = begin; k < end; ++k) {
            found[k] = searchAt(order[k]);
            if (found[k] != nullptr) {
                marks[order[k]] |= kUpstreamFound;
                linked = true;
            }
        }
        if (linked) anyFound.store(true, std::memory_order_relaxed);
    });
    if (!anyFound.load(std::memory_order_relaxed)) {
        // No search linked its joint: none saw a link it would not have seen on one thread.
        for (const qsizetype at : order) marks[at] = 0;
        order.clear();
        return;
    }
    kavoro::parallelFor(n, 0, [&](std::size_t begin, std::size_t end, unsigned) {
        for (std::size_t k = begin; k < end; ++k) {
            const qsizetype at = order[k];
            for (const Pipe* pipe : joints[at]->pipes) {
                const FJoint* x = pipe->joint1 == joints[at] ? pipe->joint2 : pipe->joint1;
                const qsizetype p = positionOf(*x);
                if (p >= 0 && p < at && (marks[p] & kUpstreamFound) != 0) {
                    again[k] = 1;
                    break;
                }
            }
        }
    });
    for (std::size_t k = 0; k < n; ++k) {
        const qsizetype at = order[k];
        FJoint& j = *joints[at];
        FJoint* u = found[k];
        if (again[k] != 0 || (marks[at] & kUpstreamSearchAgain) != 0) {
            u = searchAt(at);
            // A link the first search did not make: the searching neighbours after the joint
            // saw it unlinked.
            if (u != nullptr)
                for (const Pipe* pipe : j.pipes) {
                    const FJoint* x = pipe->joint1 == &j ? pipe->joint2 : pipe->joint1;
                    const qsizetype p = positionOf(*x);
                    if (p > at && marks[p] != 0) marks[p] |= kUpstreamSearchAgain;
                }
        }
        if (j.upstream != u) j.upstream = u;
        marks[at] = 0;
    }
    order.clear();
}

void sumJointTotals(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c, JointTotalSums& t) {
    for (qsizetype i = first; i < end; ++i) {
        const FJoint& j = *joints[i];
        if (!owned(j, c)) continue;
        if (j.pipeCount > 1 && j.pressure > 0.0 && j.pressure < 2e7) t.x.accumulate(j.volume);
        if (!j.state) {
            const double q = j.flowRate.toDouble();
            if (q > 0.0)
                t.z.accumulate(q);
            else
                t.y.accumulate(q);
        }
    }
}

void setClusterProppantIncrements(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                                  double apertureThreshold) {
    for (qsizetype i = first; i < end; ++i) {
        FJoint& j = *joints[i];
        if (!owned(j, c) || !j.refreshSpringState()) continue;
        const auto* cluster = static_cast<const Clust*>(j.cluster);
        if (cluster != nullptr && cluster->isActive() && j.aperture >= apertureThreshold) {
            // The spring's end nodes must exist, as in every pass that reads them.
            nodeOf(c.nodes, c.nodeCount, j.spring->end1());
            nodeOf(c.nodes, c.nodeCount, j.spring->end2());
            j.proppantChange.fromDouble(cluster->stagePropConcInc);
        } else {
            j.proppantChange.fromDouble(0.0);
        }
    }
}

void setClusterJointPressures(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c) {
    for (qsizetype i = first; i < end; ++i) {
        FJoint& j = *joints[i];
        if (j.cluster == nullptr || !owned(j, c) || !j.refreshSpringState()) continue;
        const auto* cluster = static_cast<const Clust*>(j.cluster);
        if (!cluster->isActive()) continue;
        nodeOf(c.nodes, c.nodeCount, j.spring->end1());
        nodeOf(c.nodes, c.nodeCount, j.spring->end2());
        if (j.pathCluster == cluster) {
            j.pressure = cluster->pressure;
            continue;
        }
        const int perforations = cluster->perforationCount();
        if (perforations > 0 && cluster->ballsPlugged == perforations) continue;
        j.pressure = rampInValue(c.simulationTime, c.dt, *j.spring, -cluster->pressureDrop);
    }
}

void propagateClusterPressure(FJoint* const* joints, qsizetype first, qsizetype end, const FlowContext& c,
                              const PropagationRecord& record, int threadIndex) {
    const Clust& cluster = *record.cluster;
    std::vector<PropagationMove>& moves = record.threadMoves[threadIndex];
    for (qsizetype i = first; i < end; ++i) {
        FJoint& j = *joints[i];
        if (j.cluster != &cluster || !owned(j, c)) continue;
        // The spring state changes between fluid steps only: the neighbours' cached states
        // are those of the last joint pass, as the search expects.
        if (!j.refreshSpringState()) continue;
        if (j.pathCluster == &cluster) {
            record.threadVolumes[threadIndex].accumulate(j.volume);
            continue;
        }
        PropagationMove move;
        move.id = j.id;
        move.joint = &j;
        FJoint* u = j.upstream;
        if (u == nullptr) {
            bool front = false;
            u = findUpstream(j, cluster, front, c);
            if (front) {
                move.front = true;
                move.demoted = u;
            }
        }
        if (u == nullptr || (u->upstream == nullptr && u->pathCluster != &cluster)) {
            move.kind = PropagationMove::Clear;
            moves.push_back(move);
            continue;
        }
        move.upstream = u;
        const double pu = u->pressure;
        if (pu == 0.0) {
            move.kind = PropagationMove::Wait;
            moves.push_back(move);
            continue;
        }
        const double w = 0.5 * (u->aperture + j.aperture);
        const double g = w != 0.0 ? 12.0 * record.q * c.model->viscosity / (w * w) : 0.0;
        double drop = g > 0.0 ? g * (j.position - u->position).mag() : 0.0;
        if (j.finesPlugged) drop *= kFinesLossFactor;
        if (u->pathCluster == &cluster) drop += cluster.pressureDrop;
        const double target = pu - std::min(drop, (1.0 - kLeastPressureShare) * pu);
        move.kind = PropagationMove::Set;
        move.pressure = rampInValue(c.simulationTime, c.dt, *j.spring, target);
        moves.push_back(move);
    }
}

std::int64_t applyPropagation(std::vector<PropagationMove>& moves, Clust& cluster) {
    // The fines front moves and the fines run out in this order, whatever thread saw a joint.
    const auto byId = [](const PropagationMove& a, const PropagationMove& b) { return a.id < b.id; };
    // One thread's moves come in list order, which is id order: nothing to sort then.
    if (!std::is_sorted(moves.begin(), moves.end(), byId)) std::sort(moves.begin(), moves.end(), byId);
    std::int64_t waiting = 0;
    for (const PropagationMove& move : moves) {
        FJoint& j = *move.joint;
        if (move.front) {
            j.pathFront = true;
            if (move.demoted != nullptr) move.demoted->pathFront = false;
        }
        switch (move.kind) {
        case PropagationMove::Clear:
            j.upstream = nullptr;
            j.pressure = 0.0;
            continue;
        case PropagationMove::Wait:
            j.upstream = move.upstream;
            ++waiting;
            continue;
        case PropagationMove::Set:
            j.upstream = move.upstream;
            j.pressure = move.pressure;
            break;
        }
        if (cluster.finesDropped && j.pathFront && !j.finesPlugged && cluster.finesVolume > 0.0) {
            j.finesPlugged = true;
            move.upstream->pathFront = true;
            cluster.finesVolume -= j.volume;
            if (cluster.finesVolume < 0.0) cluster.finesVolume = 0.0;
        }
    }
    return waiting;
}

} // namespace clusterkernels

} // namespace voduzavavedur
