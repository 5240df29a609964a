#include "lattice/nodemotion.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "ostrel005_64/farray.h"
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/threadpool.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace voduzavavedur {

namespace {

// Local non-viscous damping: the force component that drives the current motion is cut by the
// damping fraction, one that opposes it is raised by it, so only accelerations are damped.
// The three outcomes are chosen by masks, since the signs of the velocities of neighbouring
// nodes follow no pattern that a branch could learn.
inline double dampedForce(double force, double velocity) {
    const double cut = kLocalDamping * std::fabs(force);
    const auto down = std::bit_cast<std::uint64_t>(force - cut);
    const auto up = std::bit_cast<std::uint64_t>(force + cut);
    const std::uint64_t moving = std::uint64_t(0) - std::uint64_t(velocity > 0.0);
    const std::uint64_t back = std::uint64_t(0) - std::uint64_t(velocity < 0.0);
    return std::bit_cast<double>((down & moving) | (up & back) |
                                 (std::bit_cast<std::uint64_t>(force) & ~(moving | back)));
}

// Empties an accumulator, keeping its quantum (fromDouble(0.0) without the call).
inline void clearSum(kavoro::Accumulator& sum) { sum.setRaw(0, 0); }

// The lattice constant that holds the restitution coefficient of the box walls.
constexpr int kRestitutionConstant = 12;

// Nodes ahead of the current one whose lines are fetched into the cache.
constexpr std::int64_t kNodesAhead = 4;

// Asks for every cache line of node that a move reads or writes, from its flags to its total
// displacement, so that their latency overlaps the nodes before it.
[[gnu::always_inline]] inline void prefetchNode(const Node* node) {
    const char* first = reinterpret_cast<const char*>(&node->Node::getFlags());
    const char* last = reinterpret_cast<const char*>(&node->totalDisplacement() + 1) - 1;
    for (const char* line = first; line < last; line += 64) __builtin_prefetch(line, 1);
    __builtin_prefetch(last, 1);
}

} // namespace

void moveNodeChunk(Node* const* nodes, std::int64_t first, std::int64_t end, const NodeMotionSettings& s,
                   kavoro::Accumulator& reaction) {
    using nodeflags::kCoreRemoved;
    const double dt = s.dt;
    const bool sourceActive = s.sourceNodeCount != 0;
    const bool platens = sourceActive && s.platenSwitch != 0.0;
    // A loading plane carries the model: its reaction is what the run measures, so gravity
    // would only bias it.
    const double g = sourceActive ? 0.0 : s.gravity;
    const double rotationalInertia = 0.1 * s.resolution * s.resolution * s.massScale;
    // The chunk's reactions are summed here and added to the thread's slot once: the slots of
    // the threads lie side by side, and a write per node would pull their line from thread to
    // thread.  Both are sums of the same quantum, so the total is the same bit for bit.
    kavoro::Accumulator chunkReaction;
    bool anyReaction = false;

    for (std::int64_t i = first; i < end; ++i) {
        if (i + kNodesAhead < end)
            if (const Node* ahead = nodes[i + kNodesAhead]) prefetchNode(ahead);
        Node* node = nodes[i];
        if (node == nullptr) continue;
        const std::uint64_t flags = node->flags();
        if (node->intactSpringCount() <= s.looseNodeCriterion && (flags & kCoreRemoved) == 0)
            node->setRotationLocked(true);
        if ((flags & nodeflags::kMotionExcluded) != 0) continue;

        const double massTerm = s.materials[node->materialIndex()][LatticeMaterialParameters::NodeMass];
        const double rf = node->resolutionFactor();
        const double k = dt / (s.massScale * massTerm * rf);
        kavoro::Accumulator* force = node->forceAccumulators();
        kavoro::DVect& v = node->velocity();
        static constexpr std::uint64_t kFixed[3] = {nodeflags::kFixedVelocityX, nodeflags::kFixedVelocityY,
                                                    nodeflags::kFixedVelocityZ};
        for (int a = 0; a < 3; ++a) {
            const double f = force[a].toDouble();
            if ((flags & kFixed[a]) == 0)
                v[a] += dampedForce(f, v[a]) * k;
            else if (a == 2) {
                chunkReaction.accumulate(std::fabs(f));
                anyReaction = true;
            }
        }

        if (s.positionUpdate) {
            kavoro::DVect& p = node->position();
            for (int a = 0; a < 3; ++a) {
                p[a] += dt * v[a];
                if (p[a] < s.boxMin[a]) {
                    p[a] = s.boxMin[a];
                    // The floor absorbs the fall; walls send the node back.
                    v[a] = a == 2 ? 0.0 : -s.restitution * v[a];
                } else if (p[a] > s.boxMax[a]) {
                    p[a] = s.boxMax[a];
                    v[a] *= -s.restitution;
                }
            }
        }

        // The accumulators start the next step with the loads that do not come from springs.
        for (int a = 0; a < 3; ++a) clearSum(force[a]);
        if (platens) {
            if ((flags & nodeflags::kPlatenLoad0) != 0) force[0].accumulate(s.platenLoads[0]);
            if ((flags & nodeflags::kPlatenLoad1) != 0) force[0].accumulate(s.platenLoads[1]);
            if ((flags & nodeflags::kPlatenLoad2) != 0) force[1].accumulate(s.platenLoads[2]);
            if ((flags & nodeflags::kPlatenLoad3) != 0) force[1].accumulate(s.platenLoads[3]);
        }
        force[2].accumulate(-g * massTerm * rf * rf * rf);

        const kavoro::DVect step = v * dt;
        node->displacement() += step;
        node->totalDisplacement() += step;

        if (s.rotationalDof) {
            kavoro::Accumulator* moment = node->momentAccumulators();
            kavoro::DVect& w = node->angularVelocity();
            if (node->rotationLocked()) {
                w = kavoro::DVect();
            } else {
                const double kr = dt / (rotationalInertia * rf * massTerm * rf);
                for (int a = 0; a < 3; ++a) w[a] += dampedForce(moment[a].toDouble(), w[a]) * kr;
            }
            for (int a = 0; a < 3; ++a) clearSum(moment[a]);
        }
    }
    if (anyReaction) reaction.accumulate(chunkReaction);
}

void Lattice::motion(Global& global) {
    if (!source_) source_ = std::make_unique<SourcePlane>();

    const DriverValues& values = global.values();
    NodeMotionSettings s;
    s.dt = timestep_;
    s.massScale = values.timeStepRatioSquared;
    s.gravity = values.gravity;
    s.resolution = global.getResolution();
    s.restitution = values.latticeConstants[kRestitutionConstant];
    s.looseNodeCriterion = global.getLooseNodeCriterion();
    s.rotationalDof = rotationalDof_;
    s.positionUpdate = motionControls_.positionUpdate;
    s.platenSwitch = motionControls_.platenSwitch;
    s.platenLoads = motionControls_.platenLoads;
    s.boxMin = values.modelBoxMin;
    s.boxMax = values.modelBoxMax;
    s.sourceNodeCount = source_->nodeCount;
    s.materials = materialParameters_.count() > 0 ? &materialParameters_.row(0) : nullptr;

    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    const std::size_t threads = (pool != nullptr ? pool->services().size() : 0) + 1;
    // One slot per thread index: each thread adds only to its own, so no lock is needed, and
    // up to 32 threads the slots live on the stack.  Each node's reaction is added in fixed
    // point, so the total does not depend on how the nodes were split among the threads.
    kavoro::FArray<kavoro::Accumulator> sums(threads);
    Node* const* nodes = nodes_.data();
    nodes_.runParallel([&s, nodes, &sums](NodeArray::Position first, NodeArray::Position end, int index, int) {
        moveNodeChunk(nodes, first, end, s, sums[static_cast<std::size_t>(index)]);
    });

    kavoro::Accumulator total;
    for (const kavoro::Accumulator& sum : sums) total.accumulate(sum);
    if (source_->nodeCount != 0) source_->load = 0.5 * total.toDouble();
}

SourcePlane& Lattice::sourcePlane() {
    if (!source_) source_ = std::make_unique<SourcePlane>();
    return *source_;
}

void Lattice::resetFreeVelocities() {
    const auto n = nodes_.size();
    for (NodeArray::Position i = 0; i < n; ++i) {
        Node* node = nodes_[i];
        if (node == nullptr || node->hasFlag(nodeflags::kCoreRemoved)) continue;
        kavoro::DVect& v = node->velocity();
        if (!node->hasFlag(nodeflags::kFixedVelocityX)) v.x() = 0.0;
        if (!node->hasFlag(nodeflags::kFixedVelocityY)) v.y() = 0.0;
        if (!node->hasFlag(nodeflags::kFixedVelocityZ)) v.z() = 0.0;
    }
}

} // namespace voduzavavedur
