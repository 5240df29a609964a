/*
 * Walks the joint and pipe lists of the fracture fluid network and rewrites proppant, permeability
 * marks and pressure state in place. When the network is split over a domain, ghost entries are
 * skipped, so a process changes just the joints and pipes it owns. The proppant and pipe passes
 * run in parallel chunks, and an iteration writes solely to its own joint or pipe; the state reset
 * runs serially. Proppant moves in two steps that share the joint's pending increment: one stores
 * it, the next folds it into the concentration.
 */
#include "wellbore/networkpasses.h"

#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <algorithm>
#include <stdexcept>

namespace voduzavavedur {

namespace {

// The two end nodes of spring, bounds-tested against the lattice's node list.
std::pair<const Node*, const Node*> endNodes(const SpringML& spring, const NodeArray& nodes) {
    // Node numbers are widened to signed 64 bits before the test, so a negative end is caught as
    // well as one past the list.
    const auto count = static_cast<std::int64_t>(nodes.size());
    const std::int64_t a = spring.end1();
    const std::int64_t b = spring.end2();
    if (a < 0 || a >= count || b < 0 || b >= count) throw std::out_of_range("invalid vector<T> subscript");
    return {nodes[static_cast<qsizetype>(a)], nodes[static_cast<qsizetype>(b)]};
}

// The null test comes first because a joint may have no cluster; callers rely on a true result
// before they cast and dereference the cluster.
bool clusterActive(const FJoint& j) { return j.cluster != nullptr && j.cluster->isActive(); }

} // namespace

void distributeInjection(FluidJoint& network, const Lattice& lattice, double apertureThreshold,
                         bool approximatePressureGradient, bool logicEnabled) {
    FJointList& list = network.fjoints();
    if (list.isEmpty()) return;
    const bool skipGhosts = list.domain() != nullptr;
    const NodeArray& nodes = lattice.getNodes();
    if (!approximatePressureGradient) {
        list.runParallel([joints = list.constData(), skipGhosts, &nodes, apertureThreshold](qsizetype first,
                                                                                          qsizetype end) {
            for (qsizetype i = first; i < end; ++i) {
                FJoint& j = *joints[i];
                if ((skipGhosts && j.ghost) || !j.isActive()) continue;
                // Called just for its bounds test: the returned nodes are dropped, but a bad
                // spring end throws before the joint's increment is written.
                endNodes(*j.spring, nodes);
                // A joint below the threshold gets 0 instead of keeping its old value, so no
                // increment from an earlier call survives in an active joint.
                const bool takes = clusterActive(j) && j.aperture >= apertureThreshold;
                j.proppantChange.fromDouble(takes ? static_cast<const Clust*>(j.cluster)->stagePropConcInc : 0.0);
            }
        });
    }
    // Stopping here leaves the increments pending and the concentrations unchanged.
    if (!logicEnabled) return;
    list.runParallel([joints = list.constData(), skipGhosts, approximatePressureGradient](qsizetype first,
                                                                                        qsizetype end) {
        for (qsizetype i = first; i < end; ++i) {
            FJoint& j = *joints[i];
            if ((skipGhosts && j.ghost) || !j.isActive() || !clusterActive(j)) continue;
            auto* cluster = static_cast<Clust*>(j.cluster);
            // Inner joints take the concentration of the cluster their spring's path points to,
            // which is looked up separately from the joint's own cluster; a null path gives 0.
            if (approximatePressureGradient && cluster->pathOneFJoints().contains(&j)) {
                const auto* bucket = static_cast<const Clust*>(j.spring->connectivityPath());
                j.proppantConcentration = std::max(0.0, bucket != nullptr ? bucket->bucketPropConc : 0.0);
            } else {
                // Increments may be negative: 0.1 with a change of -0.3 ends at 0, not -0.2.
                j.proppantConcentration = std::max(0.0, j.proppantConcentration + j.proppantChange.toDouble());
            }
            // Clearing the increment keeps a second call from adding the same amount twice.
            j.proppantChange.fromDouble(0.0);
        }
    });
}

void refreshImpermeablePipes(FluidJoint& network) {
    PipeList& list = network.pipes();
    if (list.isEmpty()) return;
    const bool skipGhosts = list.domain() != nullptr;
    list.runParallel([pipes = list.constData(), skipGhosts](qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i) {
            Pipe& p = *pipes[i];
            if ((skipGhosts && p.ghost) || !p.impermeable || !p.isActive()) continue;
            const bool first = p.joint1->spring->hasFlag(springflags::kImpermeableJoint);
            const bool second = p.joint2->spring->hasFlag(springflags::kImpermeableJoint);
            // The mark is only ever removed here: a pipe whose springs regain the flag stays
            // permeable until other code marks it.
            if (!(first && second)) p.impermeable = false;
        }
    });
}

void resetStateAtFlaggedSprings(FluidJoint& network, const Lattice& lattice) {
    FJointList& list = network.fjoints();
    const bool skipGhosts = list.domain() != nullptr;
    const NodeArray& nodes = lattice.getNodes();
    for (qsizetype i = 0; i < list.size(); ++i) {
        FJoint& j = *list[i];
        if (skipGhosts && j.ghost) continue;
        const auto [a, b] = endNodes(*j.spring, nodes);
        // Combining both flag words means one flagged end is enough. Inactive joints are reset
        // too, as this loop doesn't test for activity.
        if (((a->getFlags() | b->getFlags()) & nodeflags::kFlag32) != 0) j.state = false;
    }
}

} // namespace voduzavavedur
