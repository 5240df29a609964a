// The wellbore flow step of the full-flow mode: once per fluid sub-step each borehole's pumped
// rate (fixed, or from the head's injection schedule) is split over the open clusters of the
// stage being pumped, relaxing the cluster outflows toward pressure targets that balance the
// wellbore friction and elevation between the clusters, and the outflows are written into the
// clusters' fluid joints.  Nothing here allocates after the first sub-step: the target and
// drop vectors keep their size and the reduction buffers are made once.

#include "wellbore/fluidbhcontainer.h"
#include "mpi/mpicheck.h"

#include "facade/latticeinterface.h"
#include "fluid/fluidjoint.h"
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/timer.h"
#include "wellbore/clust.h"

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace voduzavavedur {

namespace {

using wellbore::differs;

// The pressure floor (Pa) of the relative flow correction, so that targets near zero do not
// blow the correction up.
constexpr double kCorrectionPressureFloor = 100000.0;

// A hook for tracing the borehole state at the named points; silent in this build.
void boreholeTrace(const char* /*label*/) {}

void zeroFlows(FluidBHNode* head) {
    for (FluidBHNode* node = head; node != nullptr; node = node->next) {
        node->inflow = 0.0;
        node->outflow = 0.0;
    }
}

// The exact sum of the pressures of the cluster's inside joints that this process owns.
kavoro::Accumulator sumOwnedJointPressure(const Clust& cluster) {
    kavoro::Accumulator sum;
    for (IFJoint* joint : cluster.getFJointsInside()) {
        const auto* j = static_cast<const FJoint*>(joint);
        if (!j->ghost) sum.accumulate(j->pressure);
    }
    return sum;
}

// The pressure a node takes without MPI: its cluster's mean inside joint pressure.
double localClusterPressure(FluidBHNode* node) {
    return node->cluster != nullptr ? node->cluster->updatePressure() : 0.0;
}

} // namespace

// ---- FluidBorehole ----

void FluidBorehole::initializeFlow() {
    const double time = container_.modelTime();
    clusterCount_ = 0;
    std::size_t count = 0;
    for (FluidBHNode* node = firstNode_; node != nullptr; node = node->next) {
        ++count;
        if (node->cluster == nullptr) continue;
        const bool open = isNodeOpen(node, time);
        if (open) ++clusterCount_;
        node->cluster->setActive(open);
    }
    targetPressures_.resize(count, 0.0);
    pressureDrops_.resize(count > 0 ? count - 1 : 0, 0.0);

    FluidBHNode* head = firstNode_;
    if (head == nullptr || !head->rateControlled) return;
    zeroFlows(head);
    FluidBHNode* first = head->next;
    while (first != nullptr && !isNodeOpen(first, time)) first = first->next;
    if (first == nullptr) return;

    if (differs(head->fixedRate)) {
        head->inflow = head->fixedRate;
    } else if (head->schedule != nullptr && !head->schedule->isEmpty()) {
        const QVector<InjectionRate>& rows = *head->schedule;
        if (head->rowIndex >= rows.size()) {
            setClustersActive(false);
            return;
        }
        const InjectionRate& row = rows[head->rowIndex];
        head->proppantConcentration = row.initialProppantConcentration;
        head->mixtureFraction = 0.0;
        head->inflow = row.initialRate;
        if (head->rowIndex == 0) currentStage_ = row.stageName;
    }

    const double share = clusterCount_ > 0 ? head->inflow / clusterCount_ : 0.0;
    for (FluidBHNode* node = head->next; node != first; node = node->next) {
        node->inflow = 0.0;
        node->outflow = 0.0;
        if (node->cluster != nullptr) node->cluster->setActive(false);
    }
    first->inflow = head->inflow;
    first->outflow = share;
    if (first->cluster != nullptr) first->cluster->setActive(true);

    if (clusterCount_ > 1 && first->next != nullptr) {
        FluidBHNode* last = nullptr;
        for (FluidBHNode *previous = first, *node = first->next; node != nullptr; previous = node, node = node->next) {
            const bool open = isNodeOpen(node, time);
            node->outflow = open ? share : 0.0;
            node->inflow = previous->inflow - previous->outflow;
            if (node->cluster != nullptr) node->cluster->setActive(open);
            if (open) last = node;
        }
        if (last != nullptr) {
            // The last open node takes all that reaches it; nothing flows past it.
            last->outflow = last->inflow;
            if (last->cluster != nullptr) last->cluster->setActive(true);
            if (FluidBHNode* after = last->next) {
                if (after->cluster != nullptr) after->cluster->setActive(isNodeOpen(after, time));
                after->inflow = 0.0;
            }
        }
    }
    boreholeTrace("initializeFlow");
}

void FluidBorehole::calcWellboreFlowRate(const double& time, const double& dt) {
    FluidBHNode* head = firstNode_;
    if (head == nullptr) return;
    const double modelTime = container_.modelTime();
    FluidBHNode* first = head->next;
    while (first != nullptr && !isNodeOpen(first, modelTime)) first = first->next;

    if (!head->rateControlled && !differs(head->fixedRate) && head->schedule == nullptr) return;
    if (differs(head->fixedRate)) {
        if (pressureDrops_.empty()) initializeFlow();
        if (first != nullptr) first->inflow = head->fixedRate;
        return;
    }
    if (head->schedule == nullptr) {
        zeroFlows(head);
        return;
    }
    const QVector<InjectionRate>& rows = *head->schedule;
    if (rows.isEmpty() || head->rowIndex >= rows.size()) return;
    while (time > rows[head->rowIndex].finishTime) {
        ++head->rowIndex;
        if (head->rowIndex >= rows.size()) {
            zeroFlows(head);
            setClustersActive(false);
            return;
        }
    }
    const InjectionRate& row = rows[head->rowIndex];
    if (time <= row.startTime) {
        currentStage_ = kInactiveStage;
        zeroFlows(head);
        setClustersActive(false);
        return;
    }
    if (currentStage_ != row.stageName) {
        currentStage_ = row.stageName;
        initializeFlow();
    }
    const double duration = row.finishTime - row.startTime;
    if (duration > 0.0) {
        // Rates and concentrations are taken at the middle of the sub-step.
        const double m = 0.5 * dt + time - row.startTime;
        head->inflow = m > 0.0 ? row.initialRate + (row.finalRate - row.initialRate) / duration * m : 0.0;
        head->mixtureFraction = !container_.singleFluid() && container_.secondFluidNamed() ? 1.0 : 0.0;
        head->proppantConcentration =
            row.initialProppantConcentration +
            (row.finalProppantConcentration - row.initialProppantConcentration) / duration * m;
    }
    boreholeTrace("calcWellboreFlowRate");
}

void FluidBorehole::relaxStep(const double& specificWeight, const double& dt) {
    FluidBHNode* head = firstNode_;
    if (head == nullptr) return;
    allReduceState();
    const double time = container_.modelTime();
    const bool mpi = container_.mpiOn();
    const int nc = clusterCount_;

    if (nc == 0) {
        for (FluidBHNode* node = head->next; node != nullptr; node = node->next) {
            node->pressure = 0.0;
            node->outflow = 0.0;
        }
    } else if (nc == 1) {
        for (FluidBHNode* node = head->next; node != nullptr; node = node->next) {
            if (!mpi) node->pressure = localClusterPressure(node);
            if (isNodeOpen(node, time)) node->inflow = head->inflow;
            node->outflow = node->inflow;
        }
    } else {
        if (head->schedule != nullptr && currentStage_ == kInactiveStage) return;
        double pressureSum = 0.0;
        FluidBHNode* first = nullptr;
        for (FluidBHNode* node = head->next; node != nullptr; node = node->next) {
            if (!isNodeOpen(node, time)) continue;
            if (first == nullptr) first = node;
            if (!mpi) node->pressure = localClusterPressure(node);
            pressureSum += node->pressure;
        }
        const double q0 = head->inflow;
        if (first != nullptr) first->inflow = q0;
        if (first != nullptr && differs(q0) && first->outflow == 0.0) {
            // Uniform start: every open cluster takes its share of the pumped rate.
            for (FluidBHNode* node = first; node != nullptr; node = node->next)
                node->outflow = isNodeOpen(node, time) ? q0 / nc : 0.0;
            FluidBHNode* upstream = head->next;
            for (FluidBHNode* node = upstream->next; node != nullptr; node = node->next) {
                if (isNodeOpen(node, time)) {
                    node->inflow = std::max(0.0, upstream->inflow - upstream->outflow);
                    upstream = node;
                } else {
                    node->inflow = 0.0;
                }
            }
            upstream->outflow = upstream->inflow;
        } else {
            // Pressure drop between consecutive open nodes: friction R Q |Q|^n (sign of Q)
            // minus the hydrostatic gain, summed over the segments in between.
            const double n = container_.network() != nullptr && container_.network()->fluids().fluidIndex() >= 0 &&
                                     container_.network()->fluids().fluidIndex() < container_.network()->fluids().count()
                                 ? container_.network()->fluids().modelFluid().behaviorIndex
                                 : 1.0;
            double resistance = 0.0;
            double elevation = 0.0;
            double weightedSum = 0.0;
            std::size_t j = 0;
            FluidBHSegment* segment = firstSegment_ != nullptr ? firstSegment_->next : nullptr;
            for (FluidBHNode* node = head->next; node != nullptr && segment != nullptr;
                 node = node->next, segment = segment->next) {
                resistance += segment->resistance;
                elevation += segment->elevationDrop;
                if (!isNodeOpen(node, time) || j >= pressureDrops_.size()) continue;
                const double q = node->inflow;
                double drop = resistance * q;
                if (n != 1.0 && q != 0.0) drop *= std::copysign(std::pow(std::fabs(q), n), q);
                pressureDrops_[j] = drop - specificWeight * elevation;
                ++j;
                weightedSum += static_cast<double>(j) * pressureDrops_[j - 1];
                resistance = 0.0;
                elevation = 0.0;
            }
            if (j == 0 || j >= targetPressures_.size()) {
                zeroFlows(head);
            } else {
                // Targets whose mean is the mean cluster pressure and whose differences are
                // the drops between consecutive open nodes.
                targetPressures_[j] = pressureSum / nc - weightedSum / nc;
                for (std::size_t i = j; i-- > 0;) targetPressures_[i] = targetPressures_[i + 1] + pressureDrops_[i];
                flowCorrection();
                FluidBHNode* last = nullptr;
                for (FluidBHNode* x = head->next; x != nullptr && x->next != nullptr; x = x->next) {
                    if (!isNodeOpen(x, time)) continue;
                    FluidBHNode* y = x->next;
                    y->inflow = x->inflow - x->outflow;
                    last = x;
                    if (y->next == nullptr && isNodeOpen(y, time)) last = y;
                }
                if (last != nullptr) {
                    last->outflow = last->inflow;
                    if (last->next != nullptr) last->next->inflow = 0.0;
                }
                boreholeTrace("RelaxStep");
            }
        }
    }
    injectIntoClusters(dt);
}

void FluidBorehole::flowCorrection() {
    const int nc = clusterCount_;
    if (nc > 0 && firstNode_ != nullptr) {
        const double time = container_.modelTime();
        FluidBHNode* first = firstNode_->next;
        while (first != nullptr && !isNodeOpen(first, time)) first = first->next;
        const double q = first != nullptr ? first->inflow / nc : 0.0;
        std::size_t k = 0;
        for (FluidBHNode* node = firstNode_->next; node != nullptr; node = node->next) {
            if (!isNodeOpen(node, time)) {
                node->outflow = 0.0;
                continue;
            }
            const double target = k < targetPressures_.size() ? targetPressures_[k] : 0.0;
            node->outflow += std::fabs(q) * relaxationFactor_ * (target - node->pressure) /
                             std::max(std::fabs(target), kCorrectionPressureFloor);
            ++k;
        }
    }
    boreholeTrace("flowCorrection");
}

void FluidBorehole::allReduceState() {
    if (clusterCount_ == 0 || !container_.mpiOn() || firstNode_ == nullptr) return;
    kavoro::Timer::start(QStringLiteral("FJoint comm time"));
    kavoro::Timer::start(QStringLiteral("Borehole logic-all-reduce"));
    const double time = container_.modelTime();
    std::size_t count = 0;
    for (FluidBHNode* node = firstNode_->next; node != nullptr; node = node->next) ++count;
    if (pressureSums_.empty()) pressureSums_.resize(std::max<std::size_t>(count, 1));
    count = std::min(count, pressureSums_.size());
    std::size_t i = 0;
    // The nodes whose pressure one process refreshes in relaxStep: every node with a single
    // cluster, the open ones with several.
    const auto refreshed = [&](FluidBHNode* node) { return clusterCount_ == 1 || isNodeOpen(node, time); };
    for (FluidBHNode* node = firstNode_->next; node != nullptr && i < count; node = node->next, ++i)
        pressureSums_[i] = node->cluster != nullptr && refreshed(node) ? sumOwnedJointPressure(*node->cluster)
                                                                       : kavoro::Accumulator();
    // Exact sums: the mean is bit for bit the one process's, which the flow correction
    // amplifies into the clusters' shares of the rate.
    didodave::sumExactly(pressureSums_.data(), static_cast<int>(count),
                         QStringLiteral("summing the cluster pressures of the wellbore"));
    i = 0;
    for (FluidBHNode* node = firstNode_->next; node != nullptr && i < count; node = node->next, ++i) {
        Clust* cluster = node->cluster;
        // A closed node among several sent nothing: it and its cluster keep the pressure of
        // the last step they were open, as in one process, instead of a mean of 0 over joints
        // that still hold their fluid.
        if (!refreshed(node)) continue;
        if (cluster != nullptr && cluster->globalFJointCount() != 0) {
            node->pressure = pressureSums_[i].toDouble() / cluster->globalFJointCount();
            cluster->pressure = node->pressure;
        } else {
            node->pressure = 0.0;
            if (cluster != nullptr) cluster->pressure = 0.0;
        }
    }
    kavoro::Timer::stop(QStringLiteral("Borehole logic-all-reduce"));
    kavoro::Timer::stop(QStringLiteral("FJoint comm time"));
}

void FluidBorehole::injectIntoClusters(const double& dt) {
    if (firstNode_ == nullptr) return;
    const double time = container_.modelTime();
    const bool scheduled = firstNode_->schedule != nullptr;
    const FluidJoint* network = container_.network();
    const double bulkModulus = network != nullptr && network->fluids().fluidIndex() >= 0 &&
                                       network->fluids().fluidIndex() < network->fluids().count()
                                   ? network->fluids().modelFluid().bulkModulus
                                   : 0.0;
    for (FluidBHNode* node = firstNode_->next; node != nullptr; node = node->next) {
        Clust* cluster = node->cluster;
        if (cluster == nullptr) continue;
        const std::vector<IFJoint*>& inside = cluster->getFJointsInside();
        const int kind = cluster->kind();
        if (kind == Clust::OpenHole || kind == Clust::Tunnel) {
            if (inside.empty()) continue;
            // The cluster's joints are one wellbore volume: its pressure follows the net
            // volume pumped in (outflow plus what the fractures sent back, less the volume
            // the joints took up) over the cylinder's compressibility.
            double returned = 0.0;
            double taken = 0.0;
            for (IFJoint* joint : inside) {
                auto* j = static_cast<FJoint*>(joint);
                if (j->ghost) continue;
                returned += j->flowRate.toDouble();
                taken += j->reservedValue;
                j->flowRate.fromDouble(0.0);
                j->reservedValue = 0.0;
            }
            const double r = cluster->radius();
            const double length = (cluster->axisStart() - cluster->axisEnd()).mag();
            const double capacity = std::numbers::pi * r * r * length;
            if (capacity == 0.0) continue;
            const double dp = ((node->outflow + returned) * dt - taken) * bulkModulus / capacity;
            for (IFJoint* joint : inside) {
                auto* j = static_cast<FJoint*>(joint);
                if (!j->ghost) j->pressure += dp;
            }
            continue;
        }
        const bool open = isNodeOpen(node, time);
        if (!inside.empty()) {
            const std::int32_t global = cluster->globalFJointCount();
            const double rate = global != 0 && open ? node->outflow / global : 0.0;
            for (IFJoint* joint : inside) {
                auto* j = static_cast<FJoint*>(joint);
                if (!j->ghost) j->injectionRate = rate;
            }
        }
        if (scheduled && !open) {
            for (IFJoint* joint : cluster->getFJointsInOut()) {
                auto* j = static_cast<FJoint*>(joint);
                if (!j->ghost) j->injectionRate = 0.0;
            }
        }
    }
}

// ---- FluidBHContainer ----

bool FluidBHContainer::mpiOn() const {
    if (mpiOverride_) return *mpiOverride_;
    return LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn();
}

void FluidBHContainer::initializeFlow(double modelTime) {
    modelTime_ = modelTime;
    for (FluidBorehole* borehole : boreholes_) borehole->initializeFlow();
}

void FluidBHContainer::stepBoreholes(const double& time, const double& dt) {
    for (FluidBorehole* borehole : boreholes_) {
        borehole->calcWellboreFlowRate(time, dt);
        borehole->relaxStep(specificWeight_, dt);
    }
}

void FluidBHContainer::runFluidSubStep(double modelTime, const double& time, const double& dt) {
    modelTime_ = modelTime;
    stepBoreholes(time, dt);
    transportProppant(dt);
    mixWithClusters();
}

} // namespace voduzavavedur
