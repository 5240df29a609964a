// The network's side of the perforation clusters: the pressure or rate conditions the
// clusters impose on their joints, the clusters' aperture statistics, the copy of the
// clusters' path sets into the joints, and the parallel loops of the cluster and proppant
// passes with their per-thread sums.

#include "fluid/clusterkernels.h"
#include "fluid/flowkernels.h"
#include "fluid/fluidjoint.h"
#include "fluid/heldopen.h"
#include "fluid/proppantkernels.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "pelmar005_64/timer.h"
#include "wellbore/clust.h"

#include <QHash>

#include <algorithm>
#include <climits>

#include <mpi.h>

namespace voduzavavedur {

namespace {
// The bound (m3, m3/s) of the exact volume and flow sums below: their quantum, about 1e-32,
// keeps the tiny volumes of single joints exact.
constexpr double kVolumeLimit = 1e6;
} // namespace

namespace {

constexpr int kPressureCondition = 0;
constexpr int kRateCondition = 1;
// A joint fed by a rate condition is kept at least this wide so that it can take the fluid.
constexpr double kLeastInjectionAperture = 1e-4;  // m

double simulationTime() {
    const Global* global = Global::instance;
    return global != nullptr ? global->getSimulationTime() : 0.0;
}

// True when this process owns joint (always without an MPI domain).
bool ownJoint(const FJoint* joint) {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade == nullptr || !facade->mpiOn() || facade->MPIDomain() == nullptr) return true;
    return facade->MPIDomain()->isIn(joint, nullptr, nullptr) == 1;
}

// volumeFactor: the network's fluid-joint volume factor.
void applyCondition(FJoint& joint, Clust& cluster, double value, double volumeFactor) {
    switch (cluster.initializationType()) {
    case kPressureCondition:
        joint.pressure = value;
        joint.saturation = 1.0;
        joint.state = false;
        break;
    case kRateCondition:
        // A cluster without counted joints has nothing to share its rate among: its joints
        // take none, rather than an infinite rate or one left from before.
        joint.injectionRate = cluster.fluidJointCount() > 0 ? value / cluster.fluidJointCount() : 0.0;
        joint.saturation = 1.0;
        holdOpen(joint, kLeastInjectionAperture, volumePerAperture(joint, volumeFactor));
        break;
    default:
        break;
    }
}

// Replaces sums[0 .. count) by their exact sums over all processes (collective on the world).
void sumOverProcesses(kavoro::Accumulator* sums, int count, const QString& context) {
    kavoro::Timer::start(QStringLiteral("FJoint comm time"));
    kavoro::Timer::start(QStringLiteral("Fluid time-step-all-reduce"));
    didodave::sumExactly(sums, count, context);
    kavoro::Timer::stop(QStringLiteral("Fluid time-step-all-reduce"));
    kavoro::Timer::stop(QStringLiteral("FJoint comm time"));
}

Clust* springCluster(const FJoint& joint) {
    return joint.spring != nullptr ? static_cast<Clust*>(joint.spring->connectivityPath()) : nullptr;
}

} // namespace

void FluidJoint::initClusterConditions() {
    if (const IMPIDomain* setUp = LatticeInterface::ownBoxSetUpDomain(); setUp != nullptr && lattice_ != nullptr) {
        // A process that sets up its own part of a decomposed model counts the joints its box
        // holds, and every cluster takes the count of the whole model, among which its rate is
        // shared as in one process.  Every process lists the same clusters.
        const std::vector<ICluster*>& clusters = lattice_->getClusters();
        QHash<const Clust*, std::size_t> place;
        for (std::size_t i = 0; i < clusters.size(); ++i) place.insert(static_cast<const Clust*>(clusters[i]), i);
        std::vector<std::int32_t> own(clusters.size(), 0), whole(clusters.size(), 0);
        for (FJoint* j : fjoints_)
            if (Clust* c = springCluster(*j); c != nullptr && place.contains(c) && setUp->isIn(j, nullptr, nullptr) == 1)
                ++own[place.value(c)];
        if (!own.empty())
            didodave::checkMpi(MPI_Allreduce(own.data(), whole.data(), static_cast<int>(own.size()), MPI_INT32_T,
                                             MPI_SUM, MPI_COMM_WORLD),
                               "MPI_Allreduce", QStringLiteral("counting the fluid joints of the clusters"));
        for (std::size_t i = 0; i < clusters.size(); ++i) static_cast<Clust*>(clusters[i])->fluidJointCount() += whole[i];
    } else {
        for (FJoint* j : fjoints_)
            if (Clust* c = springCluster(*j); c != nullptr && ownJoint(j)) ++c->fluidJointCount();
    }
    const double time = simulationTime();
    for (FJoint* j : fjoints_)
        if (Clust* c = springCluster(*j); c != nullptr && ownJoint(j))
            applyCondition(*j, *c, c->interpolateCyclicTable(time), settings_.fluidJointFactor);
}

void FluidJoint::applyClusterConditions() {
    if (lattice_ == nullptr) return;
    const double time = simulationTime();
    for (ICluster* ic : lattice_->getClusters()) {
        auto* c = static_cast<Clust*>(ic);
        const double value = c->interpolateCyclicTable(time);
        for (IFJoint* joint : c->getFJointsInside())
            applyCondition(*static_cast<FJoint*>(joint), *c, value, settings_.fluidJointFactor);
    }
}

void FluidJoint::accumulateClusterApertures() {
    for (FJoint* j : fjoints_) {
        Clust* c = springCluster(*j);
        if (c == nullptr || !ownJoint(j) || !j->isActive()) continue;
        SpinLockGuard guard(c->lockWord());
        c->maxAperture = std::max(c->maxAperture, j->aperture);
        // The driver turns this exact sum into the average once every joint is in.
        c->apertureSum.accumulate(j->aperture);
        ++c->averageApertureCount;
    }
}

void FluidJoint::refreshPathClusters() {
    for (FJoint* j : pathMarked_) j->pathCluster = nullptr;
    pathMarked_.clear();
    if (lattice_ == nullptr) return;
    for (ICluster* ic : lattice_->getClusters()) {
        auto* c = static_cast<Clust*>(ic);
        for (IFJoint* joint : c->pathOneFJoints()) {
            auto* j = static_cast<FJoint*>(joint);
            j->pathCluster = c;
            pathMarked_.push_back(j);
        }
    }
}

TimeStepTriple FluidJoint::runSumJointTotals() {
    JointTotalSums seeded;
    for (kavoro::Accumulator* a : {&seeded.x, &seeded.y, &seeded.z}) a->seed(kVolumeLimit);
    // As for the time step, a loop on the calling thread fills only the first record.
    totalsScratch_.assign(fjoints_.sharesLoops() ? threadCount() : 1, seeded);
    if (!fjoints_.isEmpty()) {
        const FlowContext c = makeFlowContext(*this, fjoints_.domain() != nullptr);
        JointTotalSums* totals = totalsScratch_.data();
        fjoints_.runParallel([joints = fjoints_.constData(), &c, totals](FJointList::Position first,
                                                                         FJointList::Position end, int index, int) {
            clusterkernels::sumJointTotals(joints, first, end, c, totals[index]);
        });
    }
    JointTotalSums sums;
    for (kavoro::Accumulator* a : {&sums.x, &sums.y, &sums.z}) a->seed(kVolumeLimit);
    for (const JointTotalSums& t : totalsScratch_) {
        sums.x.accumulate(t.x);
        sums.y.accumulate(t.y);
        sums.z.accumulate(t.z);
    }
    if (fjoints_.domain() != nullptr && tripleType_ != MPI_DATATYPE_NULL) {
        // Every process must see the same totals: the driver decides from them how many flow
        // passes (each with a ghost exchange) to run.  The exact sums are added over the
        // processes, so every process holds the totals one process makes of all the joints.
        kavoro::Accumulator totals[3] = {sums.x, sums.y, sums.z};
        didodave::sumExactly(totals, 3, QStringLiteral("summing the fluid joint totals"));
        return TimeStepTriple{totals[0].toDouble(), totals[1].toDouble(), totals[2].toDouble()};
    }
    return TimeStepTriple{sums.x.toDouble(), sums.y.toDouble(), sums.z.toDouble()};
}

void FluidJoint::runSetClusterProppantIncrements(double apertureThreshold) {
    if (fjoints_.isEmpty()) return;
    const FlowContext c = makeFlowContext(*this, fjoints_.domain() != nullptr);
    fjoints_.runParallel([joints = fjoints_.constData(), &c, apertureThreshold](FJointList::Position first,
                                                                                FJointList::Position end, int, int) {
        clusterkernels::setClusterProppantIncrements(joints, first, end, c, apertureThreshold);
    });
}

void FluidJoint::runApplyProppantChange() {
    if (fjoints_.isEmpty() || !settings_.clusterProppant) return;
    refreshPathClusters();
    const FlowContext c = makeFlowContext(*this, fjoints_.domain() != nullptr);
    fjoints_.runParallel(
        [joints = fjoints_.constData(), &c](FJointList::Position first, FJointList::Position end, int, int) {
            proppantkernels::applyProppantChange(joints, first, end, c);
        });
}

double FluidJoint::runSettleProppantInClusters(Clust* cluster) {
    if (cluster == nullptr) return 0.0;
    kavoro::Accumulator total;
    total.seed(kVolumeLimit);
    if (!pipes_.isEmpty()) {
        refreshPathClusters();
        // Exact per-thread sums, so that the total does not depend on how the pipes were split.
        // Scratch of the thread that runs the pass, sized once for the pool: no allocation per pass.
        thread_local std::vector<kavoro::Accumulator> sums;
        sums.resize(threadCount());
        for (kavoro::Accumulator& s : sums) s.seed(kVolumeLimit);
        const FlowContext c = makeFlowContext(*this, pipes_.domain() != nullptr);
        kavoro::Accumulator* handed = sums.data();
        pipes_.runParallel([pipes = pipes_.constData(), &c, cluster, handed](PipeList::Position first,
                                                                             PipeList::Position end, int index, int) {
            proppantkernels::settleProppantInClusters(pipes, first, end, c, *cluster, handed[index]);
        });
        for (const kavoro::Accumulator& v : sums) total.accumulate(v);
    }
    // A cluster's pipes lie on several processes: each process hands over what its own pipes
    // carried, and every process must see the whole amount, since the stage's placed proppant
    // decides the next step's bucket concentration on all of them.  A process without pipes
    // still takes part.  The exact sums are added, so the amount is the one process's.
    if (pipes_.domain() != nullptr) sumOverProcesses(&total, 1, QStringLiteral("summing a cluster's placed proppant"));
    return total.toDouble();
}

void FluidJoint::runSetClusterJointPressures() {
    if (fjoints_.isEmpty()) return;
    refreshPathClusters();
    const FlowContext c = makeFlowContext(*this, fjoints_.domain() != nullptr);
    fjoints_.runParallel(
        [joints = fjoints_.constData(), &c](FJointList::Position first, FJointList::Position end, int, int) {
            clusterkernels::setClusterJointPressures(joints, first, end, c);
        });
}

void FluidJoint::runSimplifiedLeakOff() {
    if (lattice_ == nullptr) return;
    const FlowContext c = makeFlowContext(*this, fjoints_.domain() != nullptr);
    const std::vector<std::unique_ptr<Clust>>& clusters = lattice_->ownedClusters();
    // Over several processes each process lets the joints it owns leak: the clusters' pending
    // leak-off then holds what all of them lost, the same on every process, for the stages'
    // balance; their totals keep each process's share, which the gathered histories add up
    // (collective).  Each process gathers its joints' losses in an exact sum started from
    // zero, and the pending leak-off takes the exact total of all processes on top of what it
    // held, as one process adds every joint's loss to it.
    const bool decomposed = c.domain != nullptr;
    std::vector<kavoro::Accumulator> before;
    if (decomposed)
        for (const auto& cluster : clusters) {
            kavoro::Accumulator zero;
            zero.seed(Clust::kCarterLeakoffLimit);
            ExactTotal& pending = cluster->carterIncVolSum;
            kavoro::Accumulator held = zero;
            if (cluster->carterIncVol == pending.written && pending.sum.shift() == zero.shift())
                held = pending.sum;
            else
                held.fromDouble(cluster->carterIncVol);
            before.push_back(held);
            cluster->carterIncVol = 0.0;
            pending = ExactTotal{zero, 0.0};
        }
    if (!fjoints_.isEmpty())
        fjoints_.runParallel([joints = fjoints_.constData(), &c](FJointList::Position first, FJointList::Position end,
                                                                 int, int) {
            for (FJointList::Position i = first; i < end; ++i) {
                FJoint& j = *joints[i];
                const SpringML* spring = j.spring;
                if (j.cluster == nullptr || spring == nullptr || spring->isInactive()) continue;
                if (!spring->broken() &&
                    (spring->joint() == nullptr || spring->hasFlag(springflags::kImpermeableJoint)))
                    continue;
                flowkernels::addCarterLeakOff(j, c);
            }
        });
    if (!decomposed || clusters.empty()) return;
    if (clusters.size() > static_cast<std::size_t>(INT_MAX))
        throw kavoro::Exception(QStringLiteral("Too many clusters to sum their leak-off over the processes"));
    std::vector<kavoro::Accumulator> lost;
    lost.reserve(clusters.size());
    for (const auto& cluster : clusters) lost.push_back(cluster->carterIncVolSum.sum);
    didodave::sumExactly(lost.data(), static_cast<int>(lost.size()),
                         QStringLiteral("summing the clusters' leak-off over the processes"));
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        kavoro::Accumulator total = before[k];
        total.accumulate(lost[k]);
        clusters[k]->carterIncVol = total.toDouble();
        clusters[k]->carterIncVolSum = ExactTotal{total, clusters[k]->carterIncVol};
    }
}

double FluidJoint::runPropagateClusterPressure(Clust* cluster, double q, std::int64_t& waiting) {
    waiting = 0;
    if (cluster == nullptr) return 0.0;
    kavoro::Accumulator total;
    total.seed(kVolumeLimit);
    if (!fjoints_.isEmpty()) {
        refreshPathClusters();
        thread_local std::vector<kavoro::Accumulator> volumes;
        volumes.resize(threadCount());
        for (kavoro::Accumulator& v : volumes) v.seed(kVolumeLimit);
        thread_local std::vector<std::vector<clusterkernels::PropagationMove>> moves;
        moves.resize(threadCount());
        for (std::vector<clusterkernels::PropagationMove>& m : moves) m.clear();
        const FlowContext c = makeFlowContext(*this, fjoints_.domain() != nullptr);
        const clusterkernels::PropagationRecord record{cluster, q, volumes.data(), moves.data()};
        fjoints_.runParallel([joints = fjoints_.constData(), &c, &record](FJointList::Position first,
                                                                          FJointList::Position end, int index, int) {
            clusterkernels::propagateClusterPressure(joints, first, end, c, record, index);
        });
        // The threads' moves in one list, written back in the joints' order.  A thread takes
        // its chunks in list order, so each thread's moves are in order already and merging
        // them is enough; the write-back checks the order again.
        std::vector<clusterkernels::PropagationMove>& all = moves.front();
        const auto byId = [](const clusterkernels::PropagationMove& a, const clusterkernels::PropagationMove& b) {
            return a.id < b.id;
        };
        for (std::size_t t = 1; t < moves.size(); ++t) {
            if (moves[t].empty()) continue;
            const auto middle = static_cast<std::ptrdiff_t>(all.size());
            all.insert(all.end(), moves[t].begin(), moves[t].end());
            std::inplace_merge(all.begin(), all.begin() + middle, all.end(), byId);
        }
        waiting = clusterkernels::applyPropagation(all, *cluster);
        for (const kavoro::Accumulator& v : volumes) total.accumulate(v);
    }
    if (fjoints_.domain() == nullptr) return total.toDouble();
    // The cluster's inner joints and its waiting outer joints lie on several processes: every
    // process takes the totals (the stage's bucket volume sets the proppant concentration on
    // all of them), and the ghost copies take the pressures their owners just set, so that
    // the next pass follows the same upstream pressures on each side of a box face.  Every
    // process reaches this for the same clusters in the same order, also without joints.
    // The count travels in an accumulator of the default quantum, which holds it exactly.
    kavoro::Accumulator sums[2];
    sums[0].fromDouble(static_cast<double>(waiting));
    sums[1] = total;
    sumOverProcesses(sums, 2, QStringLiteral("summing a cluster's inner volume"));
    waiting = static_cast<std::int64_t>(sums[0].toDouble());
    if (LatticeInterface* facade = LatticeInterface::me_) facade->mpiCommunicateFJPressure(1005);
    return sums[1].toDouble();
}

} // namespace voduzavavedur
