// Per-layer totals of the crack area the treatment has stimulated: broken springs (tension)
// and slipped joints (shear) that take part in the fluid network, and the part of each whose
// fluid joint conducts well enough; the rock volume around slipped joints; and, per perforation
// cluster, the crack area of the springs whose fluid joints the cluster reached.  A spring adds
// to each total once in its life: marks in its flag word remember what it has added, and a node
// bit what each node has added to the sheared volume.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "lattice/jointprop.h"
#include "mpi/impidomain.h"

#include <numbers>

namespace voduzavavedur {

namespace {

// Positions of the four totals in Lattice::stimulatedAreas.
constexpr std::size_t kTensionStimulated = 0;
constexpr std::size_t kTensionConductive = 1;
constexpr std::size_t kShearStimulated = 2;
constexpr std::size_t kShearConductive = 3;

// Index of the per-layer totals for a node: slot 0 collects nodes of no layer (-1), layer v
// goes to slot v + 1.  Seam layers are stored above the seam base; a seam node counts in the
// slot after its seam's index like the others, a node of a finer domain in the slot of the
// index itself.  A stored value below -1 (which no build writes) gives a negative slot, which
// no total takes.
std::int64_t layerSlot(const Node& node) {
    const std::int32_t v = node.storedLayerValue();
    if (v < Node::kSeamLayerBase) return std::int64_t(v) + 1;
    const std::int64_t layer = std::int64_t(v) - Node::kSeamLayerBase;
    return node.hasFlag(nodeflags::kSeam) ? layer + 1 : layer;
}

} // namespace

double Lattice::springResolution(const SpringML& spring) const {
    const Node* a = nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
    const Node* b = nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
    const double resolution = Global::instance != nullptr ? Global::instance->getResolution() : 0.0;
    return resolution * 0.5 * (a->resolutionFactor() + b->resolutionFactor());
}

bool Lattice::isFluidSpring(const SpringML& spring) const {
    if (spring.isSubLatticeSpring()) return false;
    const FJoint* fluid = spring.fjoint();
    return fluid != nullptr && fluid->cluster != nullptr;
}

std::int64_t Lattice::ownNodeEnd() const {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade == nullptr || !facade->mpiOn() || facade->MPIDomain() == nullptr)
        return static_cast<std::int64_t>(nodes_.size());
    return facade->MPIDomain()->getOwnNodeCount();
}

SpringList::Position Lattice::ownSpringEnd() const {
    // The ghosts close the list: the first one is found by halving, a look-up per halving.
    const SpringList::Position count = springs_.size();
    if (count == 0 || !springs_.isGhost(count - 1)) return count;
    SpringList::Position low = 0;
    SpringList::Position high = count - 1;
    while (low < high) {
        const SpringList::Position middle = low + (high - low) / 2;
        if (springs_.isGhost(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

bool Lattice::tallies(const SpringML& spring) const { return spring.getNode1Index() < ownNodeEnd(); }

void Lattice::accumulateStimulatedAreaForces(SpringML& spring) {
    const JointKernelSettings& settings = jointKernelSettings_;
    if (!settings.trackStimulatedArea) return;

    const double r = springResolution(spring);
    const double disc = std::numbers::pi * 0.25 * r * r;
    const bool slipped = spring.hasFlag(springflags::kJointSlipped);
    const JointProp* joint = spring.joint();
    // A slipped joint has slid over its whole disc; a microcrack of a broken lattice spring
    // stands for a quarter of it.
    const double shearArea = joint != nullptr && slipped ? disc * joint->areaFactor : 0.0;
    const double tensionArea = joint == nullptr && spring.broken() ? 0.25 * disc : 0.0;

    const Node& end1 = *nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
    const std::int64_t slot = layerSlot(end1);
    const double option = settings.stimulatedConductivityOption;
    const double threshold = settings.stimulatedConductivityThreshold;
    // Every process that holds the spring marks what it has counted, so that the copies agree;
    // only the process that owns its first end node adds its area (asked only of a crack).
    const bool counts = (slipped || spring.broken()) && tallies(spring);

    const auto add = [this, slot, counts](std::size_t total, double area) {
        if (slot < 0 || !counts) return;
        SpinLockGuard guard(stimulatedAreaLocks_[total]);
        QVector<double>& perLayer = stimulatedAreas_[total];
        QVector<ExactTotal>& sums = stimulatedAreaSums_[total];
        // A layer the owner did not size for yet gets its slot here: at most once per layer
        // and run, so the allocation under the lock is rare.
        if (slot >= perLayer.size()) perLayer.resize(static_cast<qsizetype>(slot) + 1, 0.0);
        if (sums.size() < perLayer.size()) sums.resize(perLayer.size());
        addExactly(perLayer[static_cast<qsizetype>(slot)], sums[static_cast<qsizetype>(slot)], area);
    };

    // A crack without a fluid joint (a model without fluid flow, or a spring that broke outside a
    // fluid-coupled step) holds no fluid: it adds no stimulated or conductive area, but a slipped
    // joint still shears its rock.
    if (slipped) {
        const FJoint* fluid = spring.fjoint();
        if (fluid == nullptr) {
            addShearedVolume(spring);
            return;
        }
        if (!spring.hasFlag(springflags::kAreaMark1) && isFluidSpring(spring)) {
            add(kShearStimulated, shearArea);
            spring.addFlags(springflags::kAreaMark1);
        }
        if (!spring.hasFlag(springflags::kAreaMark2) && fluid->getConductivity(option) >= threshold) {
            add(kShearConductive, shearArea);
            spring.addFlags(springflags::kAreaMark2);
        }
        addShearedVolume(spring);
    } else if (spring.broken()) {
        const FJoint* fluid = spring.fjoint();
        if (fluid == nullptr) return;
        if (!spring.hasFlag(springflags::kAreaMark3) && isFluidSpring(spring)) {
            add(kTensionStimulated, tensionArea);
            spring.addFlags(springflags::kAreaMark3);
        }
        if (!spring.hasFlag(springflags::kAreaMark4) && fluid->getConductivity(option) >= threshold) {
            add(kTensionConductive, tensionArea);
            spring.addFlags(springflags::kAreaMark4);
        }
    }
}

bool Lattice::crackAreaTallyDone(const SpringML& spring) {
    return spring.broken() ? spring.hasFlag(springflags::kTensionAreaTallied)
                           : spring.joint() == nullptr || spring.hasFlag(springflags::kJointAreaTallied);
}

void Lattice::tallyCrackArea(SpringML& spring) {
    if (!jointKernelSettings_.trackClusterFractureArea) return;
    // The cheap tests first: most springs are intact and jointless, or counted already.
    if (crackAreaTallyDone(spring)) return;
    const bool broken = spring.broken();
    const JointProp* joint = spring.joint();
    const FJoint* fluid = spring.fjoint();
    if (fluid == nullptr || fluid->cluster == nullptr) return;
    // A spring across a box face is held, and marked, by both processes; the one that owns its
    // first end node adds its area.
    const bool counts = tallies(spring);

    const double d = springResolution(spring);
    const double disc = std::numbers::pi * 0.25 * d * d;
    const std::int64_t slot = layerSlot(*nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())]);
    const auto add = [this, slot, fluid, counts](QMap<ICluster*, QVector<double>>& tally,
                                                 QMap<ICluster*, QVector<ExactTotal>>& exact, int& lock, double area) {
        if (slot < 0 || !counts) return;
        SpinLockGuard guard(lock);
        const auto it = tally.find(fluid->cluster);
        if (it == tally.end()) return;
        QVector<double>& perLayer = it.value();
        // A layer beyond the seams (a finer domain's nodes) gets its bin here, once per layer.
        if (slot >= perLayer.size()) perLayer.resize(static_cast<qsizetype>(slot) + 1, 0.0);
        QVector<ExactTotal>& sums = exact[fluid->cluster];
        if (sums.size() < perLayer.size()) sums.resize(perLayer.size());
        addExactly(perLayer[static_cast<qsizetype>(slot)], sums[static_cast<qsizetype>(slot)], area);
    };
    if (broken) {
        spring.addFlags(springflags::kTensionAreaTallied);
        // A broken joint spring's crack is the joint's; it adds no microcrack area.
        add(microcrackAreaHistoryA_, microcrackAreaSumsA_, tensionTallyLock_, joint == nullptr ? 0.25 * disc : 0.0);
    } else {
        spring.addFlags(springflags::kJointAreaTallied);
        add(microcrackAreaHistoryB_, microcrackAreaSumsB_, jointTallyLock_, disc * joint->areaFactor);
    }
}

void Lattice::initFractureAreaTallies(std::size_t seamCount, bool stimulatedArea, bool fractureArea) {
    const auto bins = static_cast<qsizetype>(seamCount) + 1;
    if (stimulatedArea)
        for (QVector<double>& perLayer : stimulatedAreas_) perLayer = QVector<double>(bins, 0.0);
    jointKernelSettings_.trackClusterFractureArea = fractureArea;
    if (!fractureArea) return;
    for (ICluster* cluster : clusters_) {
        microcrackAreaHistoryA_.insert(cluster, QVector<double>(bins, 0.0));
        microcrackAreaHistoryB_.insert(cluster, QVector<double>(bins, 0.0));
    }
    if (fluidNetwork_ == nullptr) return;
    // Springs already open to a cluster count from the start.  The copies of joints another
    // process owns are visited too: the spring of such a copy may be one this process counts,
    // and a spring's marks keep it from being counted twice.
    for (FJoint* joint : fluidNetwork_->fjoints())
        if (joint != nullptr && joint->spring != nullptr) tallyCrackArea(*joint->spring);
}

void Lattice::addShearedVolume(SpringML& spring) {
    const double r = springResolution(spring);
    const double volume = 4.0 / 3.0 * std::numbers::pi * 0.125 * r * r * r;
    Global* global = Global::instance;
    // A node is counted by the process that owns it, which holds every spring of the node; the
    // other processes mark their copies alike.
    const std::int64_t own = ownNodeEnd();
    for (const std::int64_t index : {spring.getNode1Index(), spring.getNode2Index()}) {
        Node& node = *nodes_[static_cast<NodeArray::Position>(index)];
        if (node.hasFlag(nodeflags::kShearedVolumeCounted)) continue;
        if (global != nullptr && index < own) {
            SpinLockGuard guard(latticeLock_);
            addExactly(global->values().shearedVolume, shearedVolumeSum_, volume);
        }
        SpinLockGuard guard(node.lockWord());
        node.addFlags(nodeflags::kShearedVolumeCounted);
    }
}

} // namespace voduzavavedur
