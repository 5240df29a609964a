// Carrying the cracks, the crack state and the fluid state of a previous lattice over to a
// newly built one (adaptive resolution, an initial state taken from another model).
//
// The transfer runs in two passes.  The search pass runs in parallel over the new springs and
// only reads the old lattice: for each new spring it finds the broken old springs around its
// midpoint whose crack plane it crosses, the largest counters of the broken old springs and
// the nearest old springs with and without a fluid joint.  A spring that can neither break
// nor carry a fluid joint is settled there (it writes only that spring).  The second pass runs
// on the calling thread in spring order and breaks springs, counts intact springs down and
// creates fluid joints, so that node counts, fluid-joint ids and cluster links come out the
// same whatever the thread count.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springsearch.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "pelmar005_64/threadpool.h"
#include "wellbore/icluster.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Springs the calling thread handles between two progress reports.
constexpr std::uint64_t kProgressInterval = 1000;
// Below this |cos| between a new spring and an old crack's normal the spring runs along the
// crack plane and is taken not to cross it.
constexpr double kParallelLimit = 1e-7;
// Larger than any squared distance of a real search.
constexpr double kNoDistance = 1e20;
// Loose-node criterion and fluid-joint factor of a lattice without model driver.
using latticeconstants::kDefaultLooseNodeCriterion;
constexpr double kDefaultFluidJointFactor = 1.0;

// The node at index of nodes, or null for an index outside the array or an empty entry.
const Node* nodeOrNull(const NodeArray& nodes, std::int64_t index) {
    return index >= 0 && index < nodes.size() ? nodes[index] : nullptr;
}

// The nearest spring midpoints of one search, by kind; strictly nearer wins.
struct NearestSprings {
    SpringML* any = nullptr;
    SpringML* withFluid = nullptr;
    SpringML* withoutFluid = nullptr;
    double anyDistance = kNoDistance;
    double withFluidDistance = kNoDistance;
    double withoutFluidDistance = kNoDistance;

    void offer(SpringML& spring, double d) {
        if (anyDistance > d) {
            any = &spring;
            anyDistance = d;
        }
        if (spring.fjoint() != nullptr) {
            if (withFluidDistance > d) {
                withFluid = &spring;
                withFluidDistance = d;
            }
        } else if (withoutFluidDistance > d) {
            withoutFluid = &spring;
            withoutFluidDistance = d;
        }
    }
};

// True when the new spring from p1 to p2 (unit direction d) crosses the crack of the old
// spring from a to b with midpoint m: the plane through m normal to the old spring, within
// reach of m.  An end node on the plane counts as crossing; a spring along the plane does not.
bool crossesCrack(const DVect& p1, const DVect& p2, const DVect& d, const DVect& a, const DVect& b, const DVect& m,
                  double reach) {
    const DVect between = b - a;
    const double length = between.mag();
    if (!(length > 0.0)) return false;
    const DVect normal = between / length;
    if ((p1 - m).dot(normal) * (p2 - m).dot(normal) > 0.0) return false;
    const double cosine = d.dot(normal);
    if (std::fabs(cosine) < kParallelLimit) return false;
    const DVect x = p2 + d * ((m - p2).dot(normal) / cosine);
    return (x - m).mag() <= reach;
}

// Raises spring's counter to value when value is larger (storing it sets the counter's flag).
void raiseCounter(SpringML& spring, int value) {
    if (spring.counter() < value) spring.setCounter(value, false);
}

// The fluid state of an old joint, taken over by the joint of the new spring at its place.
void copyFluidState(const FJoint& from, FJoint& to) {
    to.aperture = from.aperture;
    to.conductanceSum.fromDouble(from.conductanceSum.toDouble());
    to.weightedConductance.fromDouble(from.weightedConductance.toDouble());
    to.pressure = from.pressure;
    to.flowRate.fromDouble(from.flowRate.toDouble());
    to.injectionRate = from.injectionRate;
    to.saturation = from.saturation;
    to.owedVolume = from.owedVolume;
    to.stiffness = from.stiffness;
    to.proppantConcentration = from.proppantConcentration;
    to.proppantChange.fromDouble(from.proppantChange.toDouble());
    to.proppantStress = from.proppantStress;
    to.secondaryValue = from.secondaryValue;
    to.reservedAccumulator.fromDouble(from.reservedAccumulator.toDouble());
    // The share of the second fluid travels with the fluid, or a two-fluid run would restart
    // every carried crack with the first fluid alone.
    to.fluidFraction = from.fluidFraction;
}

} // namespace

// A new spring the second pass decides on: it may inherit a crack, is broken already, or
// crosses a joint.
struct TransferCandidate {
    SpringList::Position index = 0;
    SpringML* withFluid = nullptr;     // nearest old spring with a fluid joint
    SpringML* withoutFluid = nullptr;  // nearest old spring without one
    int counterOfAll = INT_MIN;        // largest stored counter of the broken old springs met
    int counterAfterCrack = INT_MIN;   // the same, of those met after the first crack crossed
    bool crossesCrack = false;
};

struct Lattice::SpringTransfer {
    const Lattice* old = nullptr;
    double oldResolution = 0.0;          // m, the previous model's node spacing
    std::int64_t springCount = 0;        // springs of the new lattice
    std::uint64_t progressCounter = 1;   // touched only by the calling thread
    kavoro::IKernelOutput* output = nullptr;
    std::vector<std::vector<TransferCandidate>> candidates;  // one list per thread index
};

SpringML* Lattice::findSpringNear(const Lattice& lattice, const DVect& p, int type) {
    if (type < 0 || type > 2) return nullptr;
    const SpringKind kind =
        type == 0 ? SpringKind::Any : type == 1 ? SpringKind::WithFluidJoint : SpringKind::WithoutFluidJoint;
    return nearestSpring(lattice, p, kind, DistanceTies::FirstVisited);
}

void Lattice::transferSpringState(SpringTransfer& transfer, SpringList::Position first, SpringList::Position end,
                                  int threadIndex, int threadCount) {
    if (threadIndex < 0 || static_cast<std::size_t>(threadIndex) >= transfer.candidates.size())
        throw kavoro::Exception("Lattice::transferSpringState: thread index %1 beyond the %2 prepared lists",
                                threadIndex, static_cast<int>(transfer.candidates.size()));
    std::vector<TransferCandidate>& listed = transfer.candidates[static_cast<std::size_t>(threadIndex)];
    const Lattice& old = *transfer.old;
    const NodeArray& oldNodes = old.getNodes();
    for (SpringList::Position s = first; s < end; ++s) {
        if (threadIndex == 0) {
            if (transfer.progressCounter % kProgressInterval == 0) {
                if (transfer.output != nullptr && transfer.springCount > 0) {
                    const double share = threadCount * 100.0 * static_cast<double>(transfer.progressCounter) /
                                         static_cast<double>(transfer.springCount);
                    // 101 would end the report: a share past 100 stays at 100.
                    transfer.output->progress(static_cast<int>(std::min(share, 100.0)), QString());
                }
                if (LatticeInterface::me_ != nullptr) LatticeInterface::me_->checkGuiEvents();
            }
            ++transfer.progressCounter;
        }
        SpringML* spring = springs_[s];
        if (spring == nullptr) continue;
        const Node* n1 = nodeOrNull(nodes_, spring->end1());
        const Node* n2 = nodeOrNull(nodes_, spring->end2());
        if (n1 == nullptr || n2 == nullptr) continue;
        const DVect& p1 = n1->position();
        const DVect& p2 = n2->position();
        const DVect m = (p1 + p2) * 0.5;
        const double length = (p2 - p1).mag();
        const DVect d = length > 0.0 ? (p2 - p1) / length : DVect();
        const bool brokenBefore = spring->broken();
        const bool mayBreak = !brokenBefore && spring->joint() == nullptr;

        TransferCandidate c;
        c.index = s;
        NearestSprings nearest;
        forEachSpringAround(old.springCells(), m, [&](SpringML& o) {
            const Node* o1 = nodeOrNull(oldNodes, o.end1());
            const Node* o2 = nodeOrNull(oldNodes, o.end2());
            if (o1 == nullptr || o2 == nullptr) return;
            const DVect mo = (o1->position() + o2->position()) * 0.5;
            nearest.offer(o, (mo - m).mag2());
            if (!o.broken()) return;
            if (mayBreak && !c.crossesCrack) {
                const double reach =
                    0.5 * transfer.oldResolution * 0.5 * (o1->resolutionFactor() + o2->resolutionFactor());
                c.crossesCrack = crossesCrack(p1, p2, d, o1->position(), o2->position(), mo, reach);
            }
            // The crack a spring inherits and every broken old spring met after it hand on
            // their counters; a spring broken already takes those of all of them.
            if (o.hasFlag(springflags::kCounterSet)) {
                c.counterOfAll = std::max(c.counterOfAll, o.counter());
                if (c.crossesCrack) c.counterAfterCrack = std::max(c.counterAfterCrack, o.counter());
            }
        });
        c.withFluid = nearest.withFluid;
        c.withoutFluid = nearest.withoutFluid;
        if (brokenBefore || c.crossesCrack || spring->joint() != nullptr) {
            listed.push_back(c);
            continue;
        }
        // Intact rock: no crack to carry, the matrix pressure of the old rock around it.
        spring->setJointAperture(0.0);
        spring->setAperture(0.0);
        if (c.withoutFluid != nullptr) spring->setPorePressure(c.withoutFluid->porePressure());
    }
}

void Lattice::transferState(const Global& previous, const double* /*value*/, int mode) {
    const Lattice* old = previous.lattice();
    if (old == nullptr) throw kavoro::Exception("Lattice::transferState: the previous model has no lattice");
    if (old == this) throw kavoro::Exception("Lattice::transferState: a lattice cannot take over its own state");
    changeCount_ = old->getChangeCount();

    // The new lattice's clusters by printable index; a later cluster of the same index wins.
    QHash<QString, ICluster*> clusterByIndex;
    for (ICluster* cluster : clusters_)
        if (cluster != nullptr) clusterByIndex.insert(cluster->getPrintableIndex(), cluster);

    SpringTransfer transfer;
    transfer.old = old;
    transfer.oldResolution = previous.getResolution();
    transfer.springCount = springs_.size();
    transfer.output = output_;
    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    transfer.candidates.resize((pool != nullptr ? pool->services().size() : 0) + 1);
    springs_.runParallel([this, &transfer](SpringList::Position first, SpringList::Position end, int index,
                                           int count) { transferSpringState(transfer, first, end, index, count); });

    std::vector<TransferCandidate> candidates;
    for (std::vector<TransferCandidate>& listed : transfer.candidates) {
        candidates.insert(candidates.end(), listed.begin(), listed.end());
        std::vector<TransferCandidate>().swap(listed);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const TransferCandidate& a, const TransferCandidate& b) { return a.index < b.index; });

    const Global* current = Global::instance;
    const int minimum = current != nullptr ? current->getLooseNodeCriterion() : kDefaultLooseNodeCriterion;
    const double fluidJointFactor = current != nullptr ? current->getFluidJointFactor() : kDefaultFluidJointFactor;
    const NodeArray& oldNodes = old->getNodes();
    for (const TransferCandidate& c : candidates) {
        SpringML& spring = *springs_[c.index];
        Node* n1 = nodes_[spring.end1()];
        Node* n2 = nodes_[spring.end2()];
        if (spring.broken()) {
            raiseCounter(spring, c.counterOfAll);
        } else if (c.crossesCrack && spring.joint() == nullptr && n1->intactSpringCount() > minimum &&
                   n2->intactSpringCount() > minimum) {
            spring.setBroken(true);
            n1->setIntactSpringCount(n1->intactSpringCount() - 1);
            n2->setIntactSpringCount(n2->intactSpringCount() - 1);
            countBrokenSpring();
            raiseCounter(spring, c.counterAfterCrack);
        }

        if (!spring.broken() && spring.joint() == nullptr) {
            // A crossing the end nodes could not afford: the spring stays intact rock.
            spring.setJointAperture(0.0);
            spring.setAperture(0.0);
            if (c.withoutFluid != nullptr) spring.setPorePressure(c.withoutFluid->porePressure());
            continue;
        }

        if (spring.fjoint() == nullptr && fluidNetwork_ != nullptr)
            fluidNetwork_->createFJointAtSpring(&spring, this, true, true, nullptr);
        FJoint* joint = spring.fjoint();
        const SpringML* source = c.withFluid;
        if (source != nullptr) {
            spring.setBreakTime(source->breakTime());
            spring.setJointAperture(source->jointAperture());
            spring.setAperture(source->aperture());
            spring.setPorePressure(source->porePressure());
            if (joint != nullptr && source->fjoint() != nullptr) copyFluidState(*source->fjoint(), *joint);
        }
        if (joint != nullptr) {
            // The joint is a disc of its mean pipe half length.
            const double radius = joint->averageLength.toDouble();
            joint->volume = std::numbers::pi * fluidJointFactor * radius * radius * joint->aperture;
            joint->previousVolume = joint->volume;
        }
        if (mode != 0 || source == nullptr) continue;
        // The end nodes join the new clusters that stand where the old end nodes' clusters did.
        ICluster* first = nullptr;
        const std::int64_t oldEnds[2] = {source->end1(), source->end2()};
        Node* const newEnds[2] = {n1, n2};
        for (int k = 0; k < 2; ++k) {
            const Node* oldNode = nodeOrNull(oldNodes, oldEnds[k]);
            if (oldNode == nullptr) continue;
            const ICluster* oldCluster = oldNode->getConnectivityPath();
            ICluster* cluster =
                oldCluster != nullptr ? clusterByIndex.value(oldCluster->getPrintableIndex(), nullptr) : nullptr;
            newEnds[k]->setPathIndex(oldNode->getPathIndex());
            newEnds[k]->setConnectivityPath(cluster, cluster != nullptr ? static_cast<std::uint64_t>(cluster->getId()) : 0);
            if (k == 0) first = cluster;
        }
        if (joint != nullptr) joint->setCluster(first);
    }
}

} // namespace voduzavavedur
