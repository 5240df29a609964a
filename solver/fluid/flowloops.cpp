// The parallel flow loops of the network: the set-up loops, the fluid time step and the loops
// of every fluid step.  Each runs one body of the flow kernels per chunk on the global thread
// pool; per-thread results go to scratch records indexed by thread and are combined here in
// thread order after the loop, so no body needs an atomic or a shared counter.

#include "fluid/clusterkernels.h"
#include "fluid/flowkernels.h"
#include "fluid/fluidjoint.h"

#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "pelmar005_64/threadpool.h"
#include "pelmar005_64/timer.h"

#include <algorithm>
#include <stdexcept>

namespace voduzavavedur {

std::size_t FluidJoint::threadCount() const {
    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    return (pool != nullptr ? pool->services().size() : 0) + 1;
}

void FluidJoint::runSetUpLoops() {
    fjoints_.runParallel(
        [joints = fjoints_.constData()](FJointList::Position first, FJointList::Position end, int, int) {
            flowkernels::resetPipeCounts(joints, first, end);
        });
    if (!pipes_.isEmpty()) {
        const FlowContext c = makeFlowContext(*this, pipes_.domain() != nullptr);
        pipes_.runParallel(
            [pipes = pipes_.constData(), &c](PipeList::Position first, PipeList::Position end, int, int) {
                flowkernels::addPipeHalfLengths(pipes, first, end, c);
            });
        runConductancePass();
    }
    fjoints_.runParallel(
        [joints = fjoints_.constData()](FJointList::Position first, FJointList::Position end, int, int) {
            flowkernels::averagePipeHalfLengths(joints, first, end);
        });
}

void FluidJoint::computeFluidTimeStep() {
    // The volume update clears the sums of the joints it updates and leaves the others'.
    forgetClearedSums();
    startFluidTimeStep();
    if (!fjoints_.isEmpty()) {
        const FlowContext c = makeFlowContext(*this, fjoints_.domain() != nullptr);
        TimeStepTriple* triples = timeStepScratch_.data();
        fjoints_.runParallel(
            [joints = fjoints_.constData(), &c, triples](FJointList::Position first, FJointList::Position end,
                                                         int index, int) {
                flowkernels::updateJointVolumes(joints, first, end, c, triples[index]);
            });
    }
    finishFluidTimeStep();
}

void FluidJoint::startFluidTimeStep() {
    const double seed = settings_.maxFluidTimeStep * timeStepSafetyFactor_ / settings_.fluidTimeStepFactor;
    fBulkModUns_ = 0.0;
    fTimeStep1_ = seed;
    fTimeStep_ = seed;
    // A loop that runs on the calling thread fills only the first record: the others would be
    // set and reduced for nothing.
    timeStepScratch_.assign(fjoints_.sharesLoops() ? threadCount() : 1, TimeStepTriple{seed, seed, 0.0});
}

void FluidJoint::finishFluidTimeStep() {
    const double f = settings_.fluidTimeStepFactor;
    const double s = timeStepSafetyFactor_;
    for (const TimeStepTriple& triple : timeStepScratch_) {
        fTimeStep_ = std::min(fTimeStep_, triple.x);
        fTimeStep1_ = std::min(fTimeStep1_, triple.y);
        fBulkModUns_ = std::max(fBulkModUns_, triple.z);
    }
    fTimeStep_ /= s;
    fTimeStep1_ /= s;
    if (reductionOp_ != MPI_OP_NULL && tripleType_ != MPI_DATATYPE_NULL) {
        kavoro::Timer::start("FJoint comm time");
        kavoro::Timer::start("Fluid time-step-all-reduce");
        double values[3] = {fTimeStep_, fTimeStep1_, fBulkModUns_};
        double reduced[3] = {0.0, 0.0, 0.0};
        didodave::checkMpi(MPI_Allreduce(values, reduced, 1, tripleType_, reductionOp_, MPI_COMM_WORLD),
                           "MPI_Allreduce", QStringLiteral("reducing the fluid time step"));
        fTimeStep_ = reduced[0];
        fTimeStep1_ = reduced[1];
        fBulkModUns_ = reduced[2];
        kavoro::Timer::stop("Fluid time-step-all-reduce");
        kavoro::Timer::stop("FJoint comm time");
    } else if (LatticeInterface::ownBoxSetUpDomain() != nullptr) {
        // A process that sets up its own part of a decomposed model took the limits of the
        // joints its box holds: the whole model's are those of all processes.
        const QString context = QStringLiteral("reducing the fluid time step of the boxes");
        fTimeStep_ = didodave::minimumOverRanks(fTimeStep_, context);
        fTimeStep1_ = didodave::minimumOverRanks(fTimeStep1_, context);
        fBulkModUns_ = didodave::maximumOverRanks(fBulkModUns_, context);
    }
    largestConductanceRatio_ = fBulkModUns_;
    fTimeStep_ *= f;
    fTimeStep1_ *= f;
    const double g = settings_.gravity != 0.0 ? settings_.gravity : 1e-7;
    const FluidRecord* model =
        fluids_.fluidIndex() >= 0 && fluids_.fluidIndex() < fluids_.count() ? &fluids_.modelFluid() : nullptr;
    fBulkModUns_ = model != nullptr ? 5.0 * model->density * model->bulkModulus * fTimeStep1_ * g * fBulkModUns_ : 0.0;
}

void FluidJoint::runClearConductanceSums() {
    forgetClearedSums();
    // Read before the walk: a write while it runs would then show in the next walk.
    const std::uint64_t stateWrites = Spring::fluidStateWrites();
    const bool current = springStatesCurrent();
    fjoints_.runParallel(
        [joints = fjoints_.constData(), current,
         fetchAhead = fjoints_.size() >= kFetchAheadJoints](FJointList::Position first, FJointList::Position end,
                                                            int, int) {
            flowkernels::clearConductanceSums(joints, first, end, current, fetchAhead);
        });
    if (!current) noteSpringStatesRefreshed(stateWrites);
}

void FluidJoint::holdSpringStates(bool hold) {
    springStatesHeld_ = hold;
    heldJointStamp_ = fjoints_.stamp();
    if (!hold) jointLinksCopied_ = false;
}

bool FluidJoint::springStatesCurrent() const {
    return springStatesHeld() || (springStatesRefreshed_ && refreshedJointStamp_ == fjoints_.stamp() &&
                                  refreshedStateWrites_ == Spring::fluidStateWrites());
}

void FluidJoint::noteSpringStatesRefreshed(std::uint64_t stateWrites) {
    springStatesRefreshed_ = true;
    refreshedJointStamp_ = fjoints_.stamp();
    refreshedStateWrites_ = stateWrites;
}

bool FluidJoint::clearedSumsKnown() const {
    // A ghost exchange writes the sums of ghost joints between the passes.
    return clearedSumsRecorded_ && clearedSumsStamp_ == fjoints_.stamp() && fjoints_.domain() == nullptr &&
           skipStates_.size() == static_cast<std::size_t>(fjoints_.size());
}

const JointLinks* FluidJoint::currentJointLinks() const {
    if (!jointLinksCopied_ || !springStatesHeld() || jointLinksStamp_ != fjoints_.stamp() ||
        jointLinksPathChanges_ != FJoint::springPathChanges() ||
        jointLinks_.size() != static_cast<std::size_t>(fjoints_.size()))
        return nullptr;
    return jointLinks_.data();
}

void FluidJoint::refreshIncidence() {
    const qsizetype jointCount = fjoints_.size();
    const qsizetype pipeCount = pipes_.size();
    pipeConductances_.resize(static_cast<std::size_t>(pipeCount));
    pipeShares_.resize(static_cast<std::size_t>(pipeCount));
    pipeFlows_.resize(static_cast<std::size_t>(pipeCount));
    endStates_.resize(static_cast<std::size_t>(jointCount));
    if (jointCount == incidenceJoints_ && pipeCount == incidencePipes_ && fjoints_.stamp() == incidenceJointStamp_ &&
        pipes_.stamp() == incidencePipeStamp_)
        return;
    // Pipe ends are coded in 32 bits.
    if (pipeCount >= (qsizetype(1) << 31))
        throw kavoro::Exception(QStringLiteral("The fluid network holds %1 pipes, more than the flow passes can "
                                               "list"),
                                static_cast<qint64>(pipeCount));
    FJoint* const* joints = fjoints_.constData();
    for (qsizetype i = 0; i < jointCount; ++i) joints[i]->listPosition = i;
    // The joint of each pipe end, or -1 for an end outside the list.
    const auto place = [joints, jointCount](const FJoint* j) -> qsizetype {
        if (j == nullptr) return -1;
        const std::int64_t p = j->listPosition;
        return p >= 0 && p < jointCount && joints[p] == j ? p : -1;
    };
    incidenceStart_.assign(static_cast<std::size_t>(jointCount) + 1, 0);
    strayEnds_.clear();
    pipeEnds_.resize(2 * static_cast<std::size_t>(pipeCount));
    Pipe* const* pipes = pipes_.constData();
    for (qsizetype i = 0; i < pipeCount; ++i) {
        const Pipe& p = *pipes[i];
        for (std::size_t e = 0; e < 2; ++e) {
            const qsizetype at = place(e == 0 ? p.joint1 : p.joint2);
            pipeEnds_[2 * static_cast<std::size_t>(i) + e] = at >= 0 ? static_cast<std::uint32_t>(at) : kNoJoint;
            if (at >= 0) ++incidenceStart_[static_cast<std::size_t>(at) + 1];
        }
    }
    for (std::size_t i = 1; i < incidenceStart_.size(); ++i) incidenceStart_[i] += incidenceStart_[i - 1];
    incidence_.resize(incidenceStart_.back());
    std::vector<std::uint32_t> next(incidenceStart_.begin(), incidenceStart_.end() - 1);
    for (qsizetype i = 0; i < pipeCount; ++i) {
        for (std::uint32_t e = 0; e < 2; ++e) {
            const std::uint32_t code = 2 * static_cast<std::uint32_t>(i) + e;
            const std::uint32_t at = pipeEnds_[code];
            if (at != kNoJoint)
                incidence_[next[at]++] = code;
            else if ((e == 0 ? pipes[i]->joint1 : pipes[i]->joint2) != nullptr)
                strayEnds_.push_back(code);
        }
    }
    incidenceJoints_ = jointCount;
    incidencePipes_ = pipeCount;
    incidenceJointStamp_ = fjoints_.stamp();
    incidencePipeStamp_ = pipes_.stamp();
}

void FluidJoint::gatherPipeShares(bool withConductances, bool withFlows, bool withCarries, AfterFlowPasses after,
                                  const FlowContext* inflow, bool matrixFlow) {
    const std::uint32_t* start = incidenceStart_.data();
    const std::uint32_t* ends = incidence_.data();
    const ConductanceShare* conductances = withConductances ? pipeConductances_.data() : nullptr;
    const double* flows = withFlows ? pipeFlows_.data() : nullptr;
    const PipeShare* shares = withCarries ? pipeShares_.data() : nullptr;
    const bool fetchAhead = fjoints_.size() >= kFetchAheadJoints;
    // Only the walk that ends the passes keeps the records of cleared sums.
    if (conductances != nullptr && after == AfterFlowPasses::Nothing) forgetClearedSums();
    if (after != AfterFlowPasses::Nothing) {
        if (inflow == nullptr || conductances == nullptr)
            throw std::invalid_argument("gatherPipeShares: the walk after the passes takes their conductances");
        FlowContext c = *inflow;
        // The first walk of the passes refreshed the spring states.
        c.springStatesHeld = true;
        if (after == AfterFlowPasses::TimeStep) {
            startFluidTimeStep();
            TimeStepTriple* triples = timeStepScratch_.data();
            fjoints_.runParallel([joints = fjoints_.constData(), start, ends, conductances, flows, shares, &c,
                                  triples, matrixFlow](FJointList::Position first, FJointList::Position end,
                                                       int index, int) {
                flowkernels::gatherAllSharesAndUpdateVolumes(joints, first, end, start, ends, conductances, flows,
                                                             shares, c, matrixFlow, triples[index]);
            });
        } else {
            fjoints_.runParallel([joints = fjoints_.constData(), start, ends, conductances, flows, shares, &c,
                                  matrixFlow](FJointList::Position first, FJointList::Position end, int, int) {
                flowkernels::gatherAllSharesAndClearSums(joints, first, end, start, ends, conductances, flows,
                                                         shares, c, matrixFlow);
            });
        }
    } else {
        fjoints_.runParallel([joints = fjoints_.constData(), start, ends, conductances, flows, shares, fetchAhead](
                                 FJointList::Position first, FJointList::Position end, int, int) {
            flowkernels::gatherPipeShares(joints, first, end, start, ends, conductances, flows, shares, fetchAhead);
        });
    }
    // A stray end's joint is outside the list: no walk of the list updates it.
    Pipe* const* pipes = pipes_.constData();
    for (const std::uint32_t code : strayEnds_) {
        const Pipe& p = *pipes[code >> 1];
        flowkernels::takePipeShare((code & 1u) != 0 ? *p.joint2 : *p.joint1, code, conductances, flows, shares);
    }
    if (after == AfterFlowPasses::TimeStep) finishFluidTimeStep();
}

void FluidJoint::runConductancePass() {
    if (pipes_.isEmpty()) return;
    const FlowContext c = makeFlowContext(*this, pipes_.domain() != nullptr);
    refreshIncidence();
    PipeEndState* states = endStates_.data();
    fjoints_.runParallel(
        [joints = fjoints_.constData(), &c, states](FJointList::Position first, FJointList::Position end, int, int) {
            flowkernels::copyEndStates(joints, first, end, c, states);
        });
    const flowkernels::EndStates ends{states, fjoints_.size(), pipeEnds_.data()};
    ConductanceShare* shares = pipeConductances_.data();
    pipes_.runParallel(
        [pipes = pipes_.constData(), &c, &ends, shares](PipeList::Position first, PipeList::Position end, int, int) {
            flowkernels::computePipeConductances(pipes, first, end, c, ends, shares);
        });
    gatherPipeShares(true, false, false);
}

void FluidJoint::runFlowPass(bool light, bool recompute) {
    maxFlowRate_ = 0.0;
    averageViscosity_ = 0.0;
    viscositySum_.reset();
    viscosityPipeCount_ = 0;
    // The boundary pipes of the pass build each cluster's pressure drop anew.
    if (lattice_ != nullptr) lattice_->resetClusterPressureDrops();
    if (fjoints_.isEmpty()) return;
    const FlowContext jointContext = makeFlowContext(*this, fjoints_.domain() != nullptr);
    const bool matrixFlow = settings_.matrixFlow && fTimeStep_ > 0.0;
    // The joint pass leaves the end states the pipe pass reads.
    refreshIncidence();
    PipeEndState* states = pipes_.isEmpty() ? nullptr : endStates_.data();
    fjoints_.runParallel(
        [joints = fjoints_.constData(), &jointContext, matrixFlow, states](FJointList::Position first,
                                                                           FJointList::Position end, int, int) {
            flowkernels::applyCarterLeakoff(joints, first, end, jointContext, matrixFlow, states);
        });
    if (pipes_.isEmpty()) return;
    runFlowPipes(light, recompute);
}

void FluidJoint::runConductanceAndFlowPasses(bool light, bool recompute, AfterFlowPasses after) {
    if (pipes_.isEmpty() || fjoints_.isEmpty()) {
        runClearConductanceSums();
        runConductancePass();
        runFlowPass(light, recompute);
        if (after == AfterFlowPasses::TimeStep)
            computeFluidTimeStep();
        else if (after == AfterFlowPasses::ClearSums)
            runClearConductanceSums();
        return;
    }
    refreshIncidence();
    // The conductance pass: sums cleared and end states copied in one walk, then the pipes.
    // The walk also copies the joints' links for the pressure walks of the step.
    PipeEndState* states = endStates_.data();
    {
        const FlowContext c = makeFlowContext(*this, pipes_.domain() != nullptr);
        jointLinksCopied_ = false;
        jointLinks_.resize(static_cast<std::size_t>(fjoints_.size()));
        JointLinks* links = jointLinks_.data();
        // The walk that ends the passes takes its copies of the joints' first lines from here.
        JointSkipState* skips = nullptr;
        if (after != AfterFlowPasses::Nothing) {
            skipStates_.resize(static_cast<std::size_t>(fjoints_.size()));
            skips = skipStates_.data();
        }
        // The walk refreshes the spring states unless the joints' copies hold what a refresh
        // would give: between two fluid steps the springs seldom change.
        FlowContext walk = c;
        const std::uint64_t stateWrites = Spring::fluidStateWrites();
        walk.springStatesHeld = springStatesCurrent();
        fjoints_.runParallel([joints = fjoints_.constData(), &walk, states, links, skips](
                                 FJointList::Position first, FJointList::Position end, int, int) {
            flowkernels::clearSumsAndCopyEndStates(joints, first, end, walk, states, links, skips);
        });
        if (!walk.springStatesHeld) noteSpringStatesRefreshed(stateWrites);
        // Read after the walk: its refreshes may have changed paths, which the copies hold.
        jointLinksCopied_ = true;
        jointLinksStamp_ = fjoints_.stamp();
        jointLinksPathChanges_ = FJoint::springPathChanges();
        // A recomputing flow pass takes these conductances and writes them into the pipes.  With
        // a walk after the passes, the flow pass's pipe walk computes them (fused below).
        if (after == AfterFlowPasses::Nothing) {
            const flowkernels::EndStates ends{states, fjoints_.size(), pipeEnds_.data()};
            ConductanceShare* shares = pipeConductances_.data();
            pipes_.runParallel([pipes = pipes_.constData(), &c, &ends, shares, recompute](
                                   PipeList::Position first, PipeList::Position end, int, int) {
                flowkernels::computePipeConductances(pipes, first, end, c, ends, shares, recompute);
            });
        }
    }
    // The flow pass: its joint pass takes the conductance shares as well, and its pipes read
    // the end states above, which neither joint pass changes.
    maxFlowRate_ = 0.0;
    averageViscosity_ = 0.0;
    viscositySum_.reset();
    viscosityPipeCount_ = 0;
    if (lattice_ != nullptr) lattice_->resetClusterPressureDrops();
    FlowContext jointContext = makeFlowContext(*this, fjoints_.domain() != nullptr);
    // The first walk refreshed every spring state, unless they were held already.
    jointContext.springStatesHeld = true;
    const bool matrixFlow = settings_.matrixFlow && fTimeStep_ > 0.0;
    if (after != AfterFlowPasses::Nothing) {
        // The flow pass's pipes read neither the conductance sums nor the inflow: each pipe takes
        // its conductance in the flow pass's walk, and the joints take their conductances and
        // start their inflow in the walk that takes the flows.  Nothing between the first walk
        // and that one changes what the first walk copied for it.
        jointContext.firstWalkStates = skipStates_.data();
        // The walk takes the records of cleared sums that the last such walk left, and leaves
        // its own; until it is done, the array holds neither.
        jointContext.clearedSumsKnown = clearedSumsKnown();
        forgetClearedSums();
        runFlowPipes(light, recompute, recompute, after, &jointContext, matrixFlow);
        clearedSumsRecorded_ = true;
        clearedSumsStamp_ = fjoints_.stamp();
        return;
    }
    const std::uint32_t* start = incidenceStart_.data();
    const std::uint32_t* ends = incidence_.data();
    const ConductanceShare* shares = pipeConductances_.data();
    forgetClearedSums();
    fjoints_.runParallel([joints = fjoints_.constData(), start, ends, shares, &jointContext, matrixFlow](
                             FJointList::Position first, FJointList::Position end, int, int) {
        flowkernels::gatherConductancesAndStartInflow(joints, first, end, start, ends, shares, jointContext,
                                                      matrixFlow);
    });
    Pipe* const* pipes = pipes_.constData();
    for (const std::uint32_t code : strayEnds_) {
        const Pipe& p = *pipes[code >> 1];
        flowkernels::takePipeShare((code & 1u) != 0 ? *p.joint2 : *p.joint1, code, shares, nullptr, nullptr);
    }
    runFlowPipes(light, recompute, recompute);
}

void FluidJoint::runFlowPipes(bool light, bool recompute, bool sameConductances, AfterFlowPasses after,
                              const FlowContext* inflow, bool matrixFlow) {
    PipeEndState* states = endStates_.data();
    const bool formGroups = !light && groups_ == nullptr && settings_.groupsEnabled();
    // As for the time step, a pipe loop on the calling thread fills only the first record.
    flowScratch_.assign(pipes_.sharesLoops() ? threadCount() : 1, FlowPassRecord{0.0, {}, 0, formGroups, light, recompute});
    const FlowContext c = makeFlowContext(*this, pipes_.domain() != nullptr);
    FlowPassRecord* records = flowScratch_.data();
    // The incidence lists every pipe end whose joint is in the list.
    const bool allListed = incidence_.size() == pipeEnds_.size();
    const flowkernels::EndStates ends{states, fjoints_.size(), pipeEnds_.data(), allListed};
    // Only a pass that may carry proppant leaves shares besides the flows.
    const bool carries = c.proppant != nullptr && !light;
    double* flows = pipeFlows_.data();
    PipeShare* shares = carries ? pipeShares_.data() : nullptr;
    const ConductanceShare* conductances = sameConductances ? pipeConductances_.data() : nullptr;
    if (inflow != nullptr) {
        // The walk of the passes that ends with the next joint walk: the conductances first.
        ConductanceShare* computed = pipeConductances_.data();
        pipes_.runParallel([pipes = pipes_.constData(), &c, records, &ends, computed, flows, shares](
                               PipeList::Position first, PipeList::Position end, int index, int) {
            flowkernels::computePipeConductancesAndFlows(pipes, first, end, c, records[index], ends, computed, flows,
                                                         shares);
        });
    } else {
        pipes_.runParallel([pipes = pipes_.constData(), &c, records, &ends, flows, shares, conductances](
                               PipeList::Position first, PipeList::Position end, int index, int) {
            flowkernels::computePipeFlows(pipes, first, end, c, records[index], ends, flows, shares, conductances);
        });
    }
    gatherPipeShares(inflow != nullptr, true, carries, after, inflow, matrixFlow);
    if (lattice_ != nullptr)
        for (ICluster* cluster : lattice_->getClusters()) {
            auto* owner = static_cast<Clust*>(cluster);
            owner->pressureDrop = owner->pressureDropSum.toDouble();
            owner->pressureDropFromPipes = true;
        }
    std::int64_t total = 0;
    kavoro::Accumulator viscositySum;
    for (const FlowPassRecord& r : flowScratch_) {
        maxFlowRate_ = std::max(maxFlowRate_, r.maxFlow);
        total += r.pipeCount;
        viscositySum.accumulate(r.viscositySum);
    }
    averageViscosity_ = total != 0 ? viscositySum.toDouble() / static_cast<double>(total) : 0.0;
    viscositySum_ = viscositySum;
    viscosityPipeCount_ = total;
}

void FluidJoint::runPressureUpdate(bool skipSpringCopy, bool keepAperture, bool scaled) {
    if (fjoints_.isEmpty()) return;
    // The upstream search of joints in clusters reads the path marks.
    refreshPathClusters();
    FlowContext c = makeFlowContext(*this, fjoints_.domain() != nullptr);
    // The values before the walk are kept only while some cluster's search may link a joint.
    bool mayLink = false;
    if (lattice_ != nullptr)
        for (ICluster* cluster : lattice_->getClusters())
            mayLink = mayLink || clusterkernels::upstreamSearchMayLink(*static_cast<const Clust*>(cluster));
    clusterkernels::UpstreamSearches searches;
    // Emptied first: a walk that threw left its list as it was.
    upstreamSearchers_.clear();
    searches.positions = &upstreamSearchers_;
    searches.found = &searchFound_;
    searches.again = &searchAgain_;
    const qsizetype count = fjoints_.size();
    if (mayLink) {
        const auto size = static_cast<std::size_t>(count);
        pressuresBeforeWalk_.resize(size);
        searches.pressureBefore = pressuresBeforeWalk_.data();
        if (!c.springStatesHeld) {
            activityBeforeWalk_.resize(size);
            searches.activeBefore = activityBeforeWalk_.data();
        }
    }
    // New marks are 0; the others too, unless a walk or its searches threw.
    searchMarks_.resize(static_cast<std::size_t>(count), 0);
    if (!searchMarksClear_) std::fill(searchMarks_.begin(), searchMarks_.end(), std::uint8_t{0});
    searchMarksClear_ = false;
    searches.marks = searchMarks_.data();
    c.upstreamSearches = &searches;
    FJoint* const* joints = fjoints_.constData();
    // Without a hold the walk refreshes the spring states, and reads the springs itself.
    const JointLinks* links = c.springStatesHeld ? currentJointLinks() : nullptr;
    fjoints_.runParallel([joints, &c, skipSpringCopy, keepAperture, scaled, links](
                             FJointList::Position first, FJointList::Position end, int, int) {
        flowkernels::updateJointPressures(joints, first, end, c, skipSpringCopy, keepAperture, scaled, links);
    });
    if (clusterkernels::listUpstreamSearches(searches, count)) {
        // The searches find their neighbours' places through listPosition.
        const bool placed = (count == incidenceJoints_ && fjoints_.stamp() == incidenceJointStamp_) ||
                            (count == searchPositionsCount_ && fjoints_.stamp() == searchPositionsStamp_);
        if (!placed) {
            for (qsizetype i = 0; i < count; ++i) joints[i]->listPosition = i;
            searchPositionsCount_ = count;
            searchPositionsStamp_ = fjoints_.stamp();
        }
        clusterkernels::runUpstreamSearches(joints, count, c, searches);
    }
    searchMarksClear_ = true;
}

} // namespace voduzavavedur
