// The main cycle loop: Global::cycle advances the running model by a span of simulated time,
// step by step, each step running its parts in one fixed order.

#include "driver/global.h"

#include "driver/driverhistories.h"
#include "driver/progressreporter.h"
#include "driver/timingreport.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "pelmar005_64/threadpool.h"
#include "pelmar005_64/timer.h"
#include "sublattice/sblattice.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/networkpasses.h"
#include "wellbore/simplifiedlogic.h"
#include "wellbore/simplifiedstep.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>


namespace voduzavavedur {

namespace {

// Mechanical iterations between two cancellation polls.
constexpr int kCancelPollInterval = 10;
// Flow passes of the fluid initialisation between two evaluations of the network's imbalance.
constexpr int kImbalanceInterval = 10;
// Mechanical iterations between two event polls of the sub-lattice sub-step.
constexpr int kSubLatticePollInterval = 5;

// True on the process that writes the debug lines: rank 0, or the only process.
bool writesDebugLines() {
    const LatticeInterface* facade = LatticeInterface::me_;
    const IMPIDomain* domain = facade ? facade->MPIDomain() : nullptr;
    return !domain || domain->rank() == 0;
}

// The rank the trace lines name: the process's own under an MPI domain, 1 without one.
int traceRank() {
    const LatticeInterface* facade = LatticeInterface::me_;
    const IMPIDomain* domain = facade ? facade->MPIDomain() : nullptr;
    return domain ? domain->rank() : 1;
}

// Runs body between Timer::start and Timer::stop of the named phase timer; the timer is
// stopped also when body throws, so that the next report finds it stopped.
template <class Body>
void timed(const QString& name, Body body) {
    kavoro::Timer::start(name);
    struct Stop {
        const QString& name;
        ~Stop() { kavoro::Timer::stop(name); }
    } stop{name};
    body();
}

// The sub-lattice's share of mechanical iteration: zone requests and switch-on, then, while
// some zone is on, the interface nodes, the spring forces, the ghost exchange and the motion.
void runSubLatticeStep(SBLattice& sub, Global& global, int iteration) {
    static const QString updateTimer = QStringLiteral("SB update Lattice time");
    static const QString interpolateTimer = QStringLiteral("SB InterpolateVel time");
    static const QString fdTimer = QStringLiteral("SB FD time");
    static const QString motionTimer = QStringLiteral("SB MOT time");
    bool anyActive = false;
    timed(updateTimer, [&] {
        sub.requestZones();
        anyActive = sub.activateRequestedZones();
    });
    if (!anyActive) return;
    // The answer is not used here: the mechanical part polls for a cancel itself.
    if (iteration % kSubLatticePollInterval == 0) (void)LatticeInterface::pollGuiEvents();
    timed(interpolateTimer, [&] { sub.interpolateInterfaceVelocities(); });
    timed(fdTimer, [&] { sub.forceDisplacement(global); });
    // A sub-lattice facet that broke may have lowered this process's mechanical step, which the
    // next step's mass scale reads.
    if (Lattice* lattice = global.lattice()) lattice->synchronizeTimestep(global);
    if (LatticeInterface* facade = LatticeInterface::me_) facade->mpiCommunicateSB(4000);
    timed(motionTimer, [&] { sub.motion(global); });
    sub.countMechanicalStep();
}

// An open-hole completion or a perforation tunnel is one wellbore volume whose pressure its
// fluid joints carry: the wellbore pumps into it by raising their pressures.  Without a single
// fluid joint (its core was not removed and no joint crosses it) the pumped fluid would have
// nowhere to go and would vanish, so a pumping cycle is refused before anything moves.  The
// joint count is the one over all processes, so every process decides alike.
void refuseWellboreVolumesWithoutJoints(const FluidBHContainer& wellbore) {
    for (const auto& borehole : wellbore.boreholes()) {
        for (const FluidBHNode* node = borehole->head(); node != nullptr; node = node->next) {
            Clust* cluster = node->cluster;
            if (cluster == nullptr || cluster->globalFJointCount() != 0) continue;
            if (cluster->kind() == Clust::OpenHole)
                throw kavoro::Exception(QStringLiteral("Cluster %1 is an open-hole completion without fluid nodes "
                                                       "inside: the fluid pumped into it would be lost. Remove the "
                                                       "core from the open hole completion before pumping.")
                                            .arg(cluster->getPrintableIndex()));
            if (cluster->kind() == Clust::Tunnel)
                throw kavoro::Exception(QStringLiteral("Cluster %1 is a perforation tunnel without fluid nodes "
                                                       "inside: the fluid pumped into it would be lost. Remove the "
                                                       "core from the perforated tunnel before pumping.")
                                            .arg(cluster->getPrintableIndex()));
        }
    }
}

} // namespace

void Global::printTimingReport(const IMPIDomain* domain) const {
    const int candidates = lattice_ ? lattice_->maxSpringCandidates() : 0;
    const int latency = lattice_ ? lattice_->maxLatencyListSize() : 0;
    voduzavavedur::printTimingReport(domain, candidates, latency);
}

void Global::cycle(const double& span, const double& convergenceFactor, bool matrixFlow, bool mechanical, bool elastic,
                   bool fluid, bool simplified, bool pressureGradient, bool thermal) {
    if (values_.resultsFile) {
        if (output_) output_->warning(QStringLiteral("Cannot cycle a results file"), 0, 0, QString());
        return;
    }
    if (!lattice_) refuseWithoutLattice("Global::cycle");
    if (buildState_ == BuildState::Building || buildState_ == BuildState::Cancelled ||
        buildState_ == BuildState::Failed)
        throw kavoro::Exception("The model was not built completely and cannot be cycled");
    values_.simplifiedActive = simplified ? 1 : 0;
    cycleMatrixFlow_ = matrixFlow;
    values_.elasticOnly = elastic && mechanical && !fluid && !thermal;
    // The simplified logic runs this call when asked for together with fluid flow; the step
    // count of the call starts again at 0.
    simplifiedLogic_->beginRun(simplified && fluid, pressureGradient, values_.simulationTime, 0, clusterList());
    // The set of cluster nodes and the clusters' node counts over all processes, and the
    // clusters' inside fluid joints that new cracks are not piped to, for this call.
    lattice_->rebuildClusterNodeSet();
    lattice_->collectClusterFJoints();
    values_.guiAccess = true;
    // A calibration run loads the lateral faces with the confining forces of its set-up; the
    // switch and the forces are taken anew each call, so that a restored model loads them too.
    MotionControls& motion = lattice_->motionControls();
    motion.platenSwitch = values_.calibrationMode ? 1.0 : 0.0;
    motion.platenLoads = values_.storedValues;
    if (span == 0.0) return;
    // A model without a fluid network runs mechanical steps only, also when fluid is asked for.
    const bool fluidSteps = fluid && fluidNetwork_ != nullptr;
    const bool simplifiedSteps = fluidSteps && simplifiedLogic_->enabled;
    // The wellbore carries the pumped fluid to the clusters while its full-flow switch is on;
    // otherwise the clusters inject straight into their fluid joints.
    const bool wellbore = boreholes_ != nullptr && isFullFlowLogicActive();
    if (fluidSteps && wellbore) refuseWellboreVolumesWithoutJoints(*boreholes_);
    // Over several processes every process starts from the whole model's clock and steps (a
    // step the lattice computed between two calls is each process's own), and so ends the call
    // after as many steps as every other.
    lattice_->synchronizeTimestep(*this);
    // Without fluid steps every step lasts one mechanical time step; none would never end.
    if (!fluidSteps && !(values_.mechanicalTimeStep > 0.0))
        throw kavoro::Exception("The model has no mechanical time step: cycling would not advance the time");

    static const QString fluidTimer = QStringLiteral("Fluid time");
    LatticeInterface* facade = LatticeInterface::me_;
    const double startTime = values_.simulationTime;
    const double endTime = startTime + span;
    values_.hasCycled = true;
    if (facade) facade->emitCycleStarted(span);
    if (!mechanical) lattice_->resetFreeVelocities();
    if (fluidSteps) {
        refreshFlowSettings();
        // A fluid step is as long as the network's joints allow, at most the maximum fluid time
        // step.  A network with no joint to limit it (none yet, or none open) would make every
        // step that maximum, and the nodes' masses, scaled by the squared ratio to the mechanical
        // step, so heavy that the lattice would barely move: the call would cover its span in a
        // few steps without the rock answering the injection.  When the mechanics run, the
        // mechanical time step bounds the fluid step as well.
        if (mechanical && values_.mechanicalTimeStep > 0.0) {
            double& limit = fluidNetwork_->settings().maxFluidTimeStep;
            limit = std::min(limit, values_.mechanicalTimeStep);
        }
        // The ghost maps follow the lattice as it is when the cycle starts; the fluid
        // initialisation already exchanges over them.
        if (facade) facade->mpiBoundary();
        initialiseFluidFlow(convergenceFactor, mechanical);
    } else if (facade) {
        facade->mpiBoundary();
    }
    values_.stepCount = 0;
    // The lattice owns its calibration record for the whole call; null when it has none.
    const SourcePlane* platen = lattice_->sourcePlaneIfAny();
    const double referenceStep = fluidNetwork_ ? referenceFluidStep(fluidSteps) : 0.0;
    // Whether this call's steps may do the next step's fluid step beside their motion; each
    // step checks what may change between steps (fluidStepAheadAllowed).
    const bool fluidAheadPossible = fluidSteps && !simplifiedSteps && mechanical && !thermal && !matrixFlow &&
                                    !(platen != nullptr && platen->nodeCount != 0) && fluidStepAheadPossible();
    // The next step's fluid step when this step did it: its fluid time, or its failure, which
    // the next step rethrows where it would have thrown it.
    struct {
        bool taken = false;
        double fluidTime = 0.0;
        std::exception_ptr failure;
    } ahead;
    {
        ProgressReporter reporter(QStringLiteral("Cycling..."), span, output_);
        cycleProgress_ = 0;
        const QString progressText = QStringLiteral(" ");
        // The events are served once between two steps, and before the first: a cancel stops
        // the loop before the next step begins.
        bool running = endTime > values_.simulationTime && LatticeInterface::pollGuiEvents();
        while (running) {
            ++values_.stepCount;
            cycleProgress_ = reporter.update(values_.simulationTime - startTime, progressText);
            if (facade) facade->emitStepCountChanged(static_cast<int>(values_.stepCount));
            notify(CyclePhase::StepBegin);

            double fluidTime = 0.0;
            if (!fluidSteps) {
                // Without fluid the step is the mechanical one, the same on every process.
                // The matrix flow runs inside fluid steps only: without them its clock keeps up.
                if (matrixFlow) lattice_->setMatrixFlowTime(values_.simulationTime);
                values_.timeStep = values_.mechanicalTimeStep;
                lattice_->setTimestep(values_.timeStep);
                values_.timeStepRatioSquared = 1.0;
            } else {
                timed(fluidTimer, [&] {
                    if (ahead.taken) {
                        // The step before did this step's fluid step beside its motion.
                        ahead.taken = false;
                        if (ahead.failure) std::rethrow_exception(std::exchange(ahead.failure, nullptr));
                        fluidTime = ahead.fluidTime;
                    } else {
                        // Without a wellbore the clusters inject straight into their fluid joints.
                        if (!wellbore) fluidNetwork_->applyClusterConditions();
                        fluidTime = simplifiedSteps ? runSimplifiedStep() : runFullFlowStep(referenceStep, mechanical);
                    }
                    if (!(fluidTime > 0.0) || !std::isfinite(fluidTime))
                        throw kavoro::Exception("The fluid network gives no usable fluid time step: cycling would "
                                                "not advance the time");
                    // The step lasts the fluid time; the nodes' masses are scaled by the ratio
                    // squared so that the mechanics stay stable at that step.
                    if (values_.mechanicalTimeStep != 0.0) {
                        const double ratio = fluidTime / values_.mechanicalTimeStep;
                        values_.timeStepRatioSquared = ratio * ratio;
                    }
                    values_.timeStep = fluidTime;
                    lattice_->setTimestep(fluidTime);
                });
                notify(CyclePhase::Fluid);
            }

            if (thermal) {
                runHeatConduction();
                notify(CyclePhase::Thermal);
            }
            // A cancel inside the mechanical part still lets the step advance the time.
            if (mechanical) {
                // Breaks older than the latency window no longer hold back the springs near them.
                lattice_->expireLatencyEntries(values_.simulationTime,
                                               values_.latencyTimeStepMultiplier * values_.timeStep);
                // The next step's fluid step may run beside this step's motion.  The poll that
                // ends this step, which lets events in, then comes first, since a cancel must
                // find the network as this step leaves it.
                std::function<void()> beside;
                if (fluidAheadPossible && fluidStepAheadAllowed()) {
                    const double nextTime = values_.simulationTime + values_.timeStep;
                    if (LatticeInterface::pollGuiEvents() && endTime > nextTime)
                        beside = [&, nextTime] {
                            ahead.taken = true;
                            // The trace of that step gives the percentage its progress update
                            // will report.
                            cycleProgress_ = static_cast<int>(std::floor(100.0 * (nextTime - startTime) / span));
                            try {
                                ahead.fluidTime = runFluidStepAhead(nextTime, referenceStep, mechanical, wellbore);
                            } catch (...) {
                                ahead.failure = std::current_exception();
                            }
                        };
                }
                runMechanicalPart(fluidSteps, simplifiedSteps, fluidTime, beside);
            }
            values_.simulationTime += values_.timeStep;
            if (fluidSteps) fluidNetwork_->setTime(values_.simulationTime);
            notify(CyclePhase::TimeAdvance);
            if (simplifiedSteps) {
                // The clusters' fracture growth since the last step, for the outer joints'
                // pressure gradient of the next one.
                lattice_->recordClusterAreaRates();
            }
            // The platen of a calibration run moves at the velocity it prescribes for the new
            // time; a run without one has no platen nodes and skips this.
            if (mechanical && platen != nullptr && platen->nodeCount != 0) {
                lattice_->applyPlatenVelocity(*platen, *this);
                notify(CyclePhase::PlatenVelocities);
            }
            histories_->sample(values_.stepCount);
            notify(CyclePhase::HistorySample);
            notify(CyclePhase::StepEnd);
            // A step that did the next one's fluid step polled before it.
            running = (ahead.taken || LatticeInterface::pollGuiEvents()) && endTime > values_.simulationTime;
        }
        histories_->sample(values_.stepCount);
        printTimingReport(facade ? facade->MPIDomain() : nullptr);
    }
    if (values_.microseismicityActive) {
        if (output_) output_->progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Combining joint slips"));
        lattice_->combineMicroseismicEvents();
    }
    if (writesDebugLines())
        qDebug().noquote() << QStringLiteral("DONE. Cycling time = %1  Step Count = %2\n")
                                  .arg(values_.simulationTime, 0, 'g', 6)
                                  .arg(values_.stepCount);
    if (facade) facade->emitCycleCompleted();
}

bool Global::runMechanicalPart(bool fluid, bool simplified, double fluidTime, const std::function<void()>& beside) {
    static const QString fdTimer = QStringLiteral("FD time");
    static const QString exchangeTimer = QStringLiteral("Node forces comm time");
    static const QString motionTimer = QStringLiteral("MOT time");
    LatticeInterface* facade = LatticeInterface::me_;
    QElapsedTimer clock;
    clock.start();
    SimplifiedStepContext context;
    if (simplified) context = simplifiedContext();
    // One iteration per step; the simplified cluster logic repeats the mechanics until the
    // fractures have taken up the step's volume, at most its number of steps.
    const int iterations = simplified ? simplifiedLogic_->maxMechanicalSteps : 1;
    if (iterations <= 0) {
        simplifiedLogic_->finishStep(context);
        return true;
    }
    double dt = fluidTime;
    // Whatever leaves the loop between the force-displacement step and the motion, the nodes
    // keep the step's forces.
    struct PendingGather {
        Lattice& lattice;
        ~PendingGather() { lattice.completeForceGather(); }
    } pendingGather{*lattice_};
    // A failure between the start of the node exchange and its finish in the motion leaves the
    // exchange complete all the same, so that the next step's exchange can start.
    struct ExchangeInFlight {
        LatticeInterface* facade;
        ~ExchangeInFlight() {
            if (facade == nullptr) return;
            try {
                facade->mpiFinishNodeForces(2000);
            } catch (...) {
                // The failure that left the loop is the one reported.
            }
        }
    } exchangeInFlight{facade};
    // In a dry step of one process that nobody watches phase by phase and without a sub-lattice,
    // nothing between the force-displacement step and the motion reads or writes the nodes:
    // the spring loop may move them as it goes.
    const bool motionInLoop = !fluid && observer_ == nullptr && !(subLattice_ && subLattice_->active()) &&
                              (facade == nullptr || !facade->mpiOn());
    for (int i = 0;; ++i) {
        if (motionInLoop) lattice_->offerMotionToSpringLoop();
        // The clusters' cracks leak off for the whole fluid step once, before its first
        // mechanical step, however many mechanical steps the balance then takes.
        if (simplified && i == 0 && values_.carterLeakOff && fluidNetwork_) fluidNetwork_->runSimplifiedLeakOff();
        timed(fdTimer, [&] {
            // The nodes sum their spring forces in the motion's loop, just before they move;
            // over several processes the node exchange between the two reads the sums it sends
            // from the pending gather, and leaves each ghost its owner's sums, to which the
            // motion adds no rows of its own.
            lattice_->forceDisplacement(*this, fluid, simplified, values_.thermalActive, true);
        });
        // A break lowers the mechanical step only on the processes that hold the spring: every
        // process takes the smallest, which the next step's length and mass scale read (a
        // decomposed step agreed on it with its breakage already).
        lattice_->agreeTimestepAfterStep(*this);
        notify(CyclePhase::ForceDisplacement);
        // The exchange's records travel while the nodes that no ghost record reaches move; the
        // ghosts move once their owners' sums are in (each node under the same sums as when
        // the exchange completes first).
        timed(exchangeTimer, [&] {
            if (facade) facade->mpiStartNodeForces(2000);
        });
        notify(CyclePhase::NodeForceExchange);
        // Impermeable joints whose springs failed in this step no longer seal their pipes.  The
        // pipes are refreshed only then: until then a pipe stays sealed by whatever sealed it
        // (the diversion balls of its cluster, the cluster it reaches into).  Every process
        // refreshes its pipes alike, so that the pipes across a box face, which both sides
        // compute, stay sealed or open on both.
        if (fluid && fluidNetwork_ && lattice_->impermeableJointFailedAnywhere()) refreshImpermeablePipes(*fluidNetwork_);
        lattice_->setPermeableJointCount(0);
        timed(motionTimer, [&] {
            if (!facade) {
                lattice_->motion(*this, lattice_->getNodes().size(), {}, beside);
                return;
            }
            lattice_->motion(
                *this, facade->mpiFirstReceivedNode(),
                [facade] { timed(exchangeTimer, [facade] { facade->mpiFinishNodeForces(2000); }); }, beside);
        });
        notify(CyclePhase::Motion);
        if (fluid && fluidNetwork_ && facade) facade->mpiCommunicateFJPressure(1008);
        if (subLattice_ && subLattice_->active()) {
            runSubLatticeStep(*subLattice_, *this, i);
            notify(CyclePhase::SubLattice);
        }
        values_.mechanicalStepMilliseconds = static_cast<double>(clock.elapsed());
        const bool balanced = simplified && simplifiedLogic_->checkBalance(dt, context);
        if (values_.microseismicityActive) lattice_->ageBrokenSpringEvents();
        const bool cancelled = (i + 1) % kCancelPollInterval == 0 && !LatticeInterface::pollGuiEvents();
        if (cancelled || balanced || i + 1 >= iterations) {
            if (simplified) simplifiedLogic_->finishStep(context);
            return !cancelled;
        }
        // The balance wrote new pressures into the joints each process owns; the springs of
        // the next mechanical step also read them at the ghosts.
        if (simplified && facade) facade->mpiCommunicateFJPressure(1012);
    }
}

SimplifiedStepContext Global::simplifiedContext() {
    SimplifiedStepContext context;
    context.model = lattice_->modelData();
    context.lattice = lattice_.get();
    context.network = fluidNetwork_.get();
    context.sums = clusterSums_.get();
    context.stepCount = values_.stepCount;
    context.proppantDensity = boreholes_ ? boreholes_->proppant.proppantDensity : values_.proppantDensity;
    context.pressureDropRelaxation = values_.pressureDropRelaxationFactor;
    context.fluidTimestepFactor = values_.fluidTimeStepFactor;
    // The network's settings hold the limit of the running cycle call.
    context.fluidMaxTimestep = fluidNetwork_ ? fluidNetwork_->settings().maxFluidTimeStep : values_.maxFluidTimeStep;
    context.bridgingAperture = values_.proppant.particleDiameter * values_.proppant.screenOutRatio;
    FluidJoint* net = fluidNetwork_.get();
    SimplifiedLogic* logic = simplifiedLogic_.get();
    if (net == nullptr) return context;
    context.transferClusterProppant = [net](Clust* cluster, double& amount) {
        amount += net->runSettleProppantInClusters(cluster);
    };
    context.writeJointPressures = [net, logic](double) {
        if (!logic->approximatePressureGradient) {
            net->runSetClusterJointPressures();
            return;
        }
        // The inner joints take their cluster's pressure, the outer ones follow the pressure
        // gradient out from them; each stage's bucket holds its clusters' inner volume.  Each
        // process sets the inner joints it owns; their ghosts take the pressures before any
        // outer joint follows them, since a cluster's outer joints reach only its own inner
        // joints.
        for (SimplifiedStage& stage : logic->stages) {
            if (!stage.active) continue;
            stage.buktVol = 0.0;
            for (Clust* cluster : stage.clusters)
                for (IFJoint* joint : cluster->pathOneFJoints()) joint->setPressure(cluster->pressure);
        }
        if (LatticeInterface* facade = LatticeInterface::me_) facade->mpiCommunicateFJPressure(1013);
        for (SimplifiedStage& stage : logic->stages) {
            if (!stage.active) continue;
            for (Clust* cluster : stage.clusters) {
                if (isFullyPlugged(*cluster)) continue;
                std::int64_t waiting = 0;
                stage.buktVol += net->runPropagateClusterPressure(cluster, cluster->averageGrowthRate(), waiting);
            }
        }
    };
    Lattice* lattice = lattice_.get();
    // Spreads the paths of the newly active clusters and folds their areas (collective).
    context.refreshSpringFluidJoints = [lattice]() { lattice->updateClusterConnectivity(); };
    return context;
}

double Global::runSimplifiedStep() {
    QElapsedTimer clock;
    clock.start();
    FluidJoint& net = *fluidNetwork_;
    double dt = net.fTimeStep();
    simplifiedLogic_->step(values_.simulationTime, dt, simplifiedContext());
    LatticeInterface* facade = LatticeInterface::me_;
    if (writesDebugLines() && facade && facade->trace(static_cast<int>(values_.stepCount), values_.simulationTime))
        qDebug() << "Simplified flow: Rank=" << traceRank() << " stepCount=" << values_.stepCount
                 << " completed=" << cycleProgress_ << "%" << " Time=" << QString::number(values_.simulationTime, 'E', 5)
                 << " FTimeStep =" << QString::number(net.fTimeStep(), 'E', 15);
    if (facade) facade->mpiCommunicateFJPressure(1007);
    values_.fluidStepMilliseconds = static_cast<double>(clock.elapsed());
    return dt;
}

void Global::refreshFlowSettings() {
    // Only the values a run may change are taken over: the rest came from the model
    // description when the network was built.
    FlowSettings& s = fluidNetwork_->settings();
    s.gravity = values_.gravity;
    s.allowApertureChange = values_.allowApertureChange;
    s.apertureCapMode = values_.applyApertureCap;
    s.relativeCapFactor = values_.clusterAverageCapFactor;
    s.apertureCapEffect = values_.apertureCapEffect;
    s.apertureLimit = values_.maximumAperture;
    s.maxProppantFraction = values_.maxPackingFraction;
    s.fluidJointFactor = values_.fluidJointFactor;
    s.fluidTimeStepFactor = values_.fluidTimeStepFactor;
    s.maxFluidTimeStep = values_.maxFluidTimeStep;
    s.carterLeakOff = values_.carterLeakOff;
    s.subLatticeActive = subLatticeActive();
    s.subLatticeResolution = getSubLatticeResolution();
    s.cycleCounter = values_.fluidStepCount;
}

void Global::initialiseFluidFlow(double convergenceFactor, bool mechanical) {
    FluidJoint& net = *fluidNetwork_;
    LatticeInterface* facade = LatticeInterface::me_;
    if (values_.allowApertureChange && values_.applyApertureCap == 2) updateClusterApertureAverages();
    // A ghost joint otherwise learns its owner's pressure state, injection rate included, only
    // after the first step's motion: a rate given to the owner before this call would widen
    // the owner's joint in the first flow pass but not its ghost, and the pipes across the box
    // face, which both sides compute, would disagree.
    if (facade) facade->mpiCommunicateFJPressure(1009);
    net.runClearConductanceSums();
    net.runConductancePass();
    if (facade) facade->mpiCommunicateFJ(1000);
    net.computeFluidTimeStep();
    if (writesDebugLines())
        qDebug() << "(Rank zero Only) Fluid initialization (Cycle)."
                 << " FTimeStep=" << QString::number(net.fTimeStep(), 'f', 14)
                 << " FTimeStep1=" << QString::number(net.fTimeStep1(), 'f', 14)
                 << " FBulkModUns= " << QString::number(net.fBulkModUns(), 'f', 14);
    // The borehole nodes start from what their clusters' joints hold.
    if (boreholes_ && isFullFlowLogicActive()) boreholes_->weightedClusterConcentrations();
    if (values_.fluidInitialised) return;
    values_.fluidInitialised = true;
    if (mechanical) lattice_->resetFreeVelocities();
    lattice_->closeDisplacedFluidJoints(getResolution());

    ProgressReporter reporter(QStringLiteral("Cycle: Fluid flow initialization"), 1.0, output_);
    const QString progressText = QStringLiteral(" ");
    double imbalance = 1.0;
    int passes = 0;
    // The springs stay as they are while the network settles: the passes take the joints'
    // copies of their spring states, which the time step above refreshed.
    const SpringStateHold hold(net);
    while (imbalance > convergenceFactor) {
        if (!LatticeInterface::pollGuiEvents()) break;
        if (++passes == kImbalanceInterval) {
            passes = 0;
            // Inflow (y, negative) and outflow (z) of the joints whose pressure a condition
            // holds, summed over every process, which all take the same number of passes.
            const TimeStepTriple totals = net.runSumJointTotals();
            imbalance = flowImbalance(totals.y, totals.z);
            reporter.update(1.0 - convergenceFactor - imbalance, progressText);
        }
        net.runFlowPass(true, false);
        if (facade) facade->mpiCommunicateFJ(1001);
        net.runPressureUpdate(false, true, false);
    }
    if (output_) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
}

double Global::referenceFluidStep(bool fluidSteps) {
    FluidJoint& net = *fluidNetwork_;
    const FluidTable& fluids = net.fluids();
    if (fluids.count() == 0) return 0.0;
    // A power-law fluid is measured by its consistency, a Newtonian one by its viscosity.
    const FluidRecord& record = fluids.modelFluid();
    const double reference = record.newtonian ? record.viscosity : record.consistencyIndex;
    if (fluidSteps && values_.fluidStepScale == 0.0 && values_.fluidTimeStepFactor * reference != 0.0)
        values_.fluidStepScale = net.fTimeStep() / (values_.fluidTimeStepFactor * reference);
    values_.injectionReference[3] = record.consistencyIndex;
    return reference * values_.fluidStepScale;
}

double Global::runFullFlowStep(double referenceStep, bool mechanical) {
    FluidJoint& net = *fluidNetwork_;
    LatticeInterface* facade = LatticeInterface::me_;
    QElapsedTimer clock;
    clock.start();
    ++values_.fluidStepCount;
    net.settings().cycleCounter = values_.fluidStepCount;
    const auto averageInterval = static_cast<unsigned int>(std::max(1, values_.clusterAverageUpdateInterval));
    if (values_.stepCount % averageInterval == 0 && values_.allowApertureChange && values_.applyApertureCap == 2)
        updateClusterApertureAverages();

    // The conductance and flow passes refresh the joints' spring states in their first walk of
    // the joints.  No spring changes until the step's last sub-step: the passes after them take
    // the joints' copies.
    const auto interval = static_cast<unsigned int>(std::max(1, values_.fluidTimeStepUpdateInterval));
    const bool newTimeStep = values_.fluidStepCount == 1 || values_.fluidStepCount % interval == 0;
    // Without a ghost exchange after the passes, their last walk of the joints also does the
    // time step's walk (or the clear of the sums).
    const bool exchange = facade != nullptr && facade->MPIDomainCommunicator() != nullptr;
    net.runConductanceAndFlowPasses(false, true,
                                    exchange      ? AfterFlowPasses::Nothing
                                    : newTimeStep ? AfterFlowPasses::TimeStep
                                                  : AfterFlowPasses::ClearSums);
    const SpringStateHold hold(net);
    values_.averageViscosity = net.averageViscosity();
    values_.viscosityFromPass = true;
    values_.viscositySum = net.viscositySum();
    values_.viscosityPipeCount = net.viscosityPipeCount();
    if (exchange) {
        facade->mpiCommunicateFJ(1002);
        if (newTimeStep)
            net.computeFluidTimeStep();
        else
            net.runClearConductanceSums();
    }

    const bool growth = values_.fluidStepGrowth;
    double dt = net.fTimeStep();
    if (growth) dt *= values_.fluidStepGrowthFactor;
    double total = dt;
    if (dt != 0.0 && values_.substepActive) {
        const double wanted = std::floor(referenceStep / dt * 0.5 * values_.substepFactor);
        // At most twice the last count, so that the count ramps up over several steps.
        const int doubled = 2 * values_.fluidSubSteps;
        int w = !(wanted > 0.0) ? 0 : (wanted >= static_cast<double>(doubled) ? doubled : static_cast<int>(wanted));
        if (w <= 0) w = 1;
        values_.fluidSubSteps = std::min(w, values_.substepMax);
    }

    const double networkStep = net.fTimeStep();
    const bool groups = values_.applyApertureCap == 1 && values_.apertureCapEffect == 1;
    const bool wellbore = boreholes_ && isFullFlowLogicActive();
    double t = values_.simulationTime;
    for (int j = 1; j <= values_.fluidSubSteps; ++j) {
        // Saturated joints joined by the flow pass share one pressure.
        if (groups) net.updateGroupAverages(growth);
        net.setFTimeStep(dt);
        net.runPressureUpdate(mechanical, false, growth);
        if (groups && (values_.fluidStepCount + 1) % static_cast<unsigned int>(
                                                          std::max(1, values_.pressureDropUpdateInterval)) == 0)
            net.deleteGroups();
        // The rock matrix catches up with the sub-step's start before the wellbore pumps the
        // sub-step's fluid into the clusters.
        if (cycleMatrixFlow_) runMatrixFlowSubSteps(t, dt);
        if (wellbore) runBoreholeSubStep(t, dt);
        if (values_.thermalActive) {
            // The injected fluid's share moves with this sub-step's flow and carries its
            // temperature to the springs it reaches.
            net.transportInjectedFraction();
            net.applyInjectedFraction(this);
        }
        t += dt;
        if (j == values_.fluidSubSteps) break;
        ++values_.fluidStepCount;
        net.settings().cycleCounter = values_.fluidStepCount;
        net.runFlowPass(false, false);
        if (facade) facade->mpiCommunicateFJ(1004);
        if (growth) dt *= values_.fluidStepGrowthFactor;
        total += dt;
    }
    net.setFTimeStep(networkStep);  // a grown sub-step does not become the next step's base
    if (writesDebugLines() && facade && facade->trace(static_cast<int>(values_.stepCount), values_.simulationTime))
        qDebug() << "Full flow: Rank=" << traceRank() << " stepCount=" << values_.stepCount
                 << " subStep=" << values_.fluidSubSteps << " completed=" << cycleProgress_ << "%"
                 << " Time=" << QString::number(values_.simulationTime, 'E', 5)
                 << " FTimeStep=" << QString::number(net.fTimeStep(), 'E', 15);
    values_.fluidStepMilliseconds = static_cast<double>(clock.elapsed());
    return total;
}

bool Global::fluidStepAheadPossible() const {
    const LatticeInterface* facade = LatticeInterface::me_;
    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    const QCoreApplication* application = QCoreApplication::instance();
    return observer_ == nullptr && (facade == nullptr || !facade->mpiOn()) && pool != nullptr &&
           !pool->services().empty() && (application == nullptr || !application->inherits("QGuiApplication"));
}

bool Global::fluidStepAheadAllowed() const {
    return fluidNetwork_ && !values_.thermalActive && !values_.microseismicityActive &&
           !(subLattice_ && subLattice_->active()) && !histories_->samples(values_.stepCount) &&
           !fluidNetwork_->fjoints().sharesLoops() && !fluidNetwork_->pipes().sharesLoops();
}

double Global::runFluidStepAhead(double nextTime, double referenceStep, bool mechanical, bool wellbore) {
    static const QString fluidTimer = QStringLiteral("Fluid time");
    struct Restore {
        DriverValues& values;
        unsigned int stepCount;
        double simulationTime;
        ~Restore() {
            values.stepCount = stepCount;
            values.simulationTime = simulationTime;
        }
    } restore{values_, values_.stepCount, values_.simulationTime};
    ++values_.stepCount;
    values_.simulationTime = nextTime;
    ++fluidStepsAhead_;
    double fluidTime = 0.0;
    timed(fluidTimer, [&] {
        if (!wellbore) fluidNetwork_->applyClusterConditions();
        fluidTime = runFullFlowStep(referenceStep, mechanical);
    });
    return fluidTime;
}

void Global::runBoreholeSubStep(double t, double dt) {
    // The pumped rate of the sub-step split over the clusters of the stage in force, the
    // proppant carried down the wellbore and mixed into the clusters' joints.
    boreholes_->runFluidSubStep(values_.simulationTime, t, dt);
    histories_->accumulateAll();
}

} // namespace voduzavavedur
