// The force-displacement phase of one mechanical step in one process: every spring's force is
// updated in parallel, then the springs found over strength are broken on the calling thread
// in an order that depends on neither the thread count nor the chunk hand-out.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/flatjoint.h"
#include "lattice/intactspringarrays.h"
#include "lattice/lattice.h"
#include "lattice/loopmotion.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "lattice/springprefetch.h"
#include "mpi/idomainintercomm.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/threadpool.h"
#include "pelmar005_64/timer.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

// Positions of the lattice constants read here.
constexpr int kStiffnessConstant = 13;
constexpr int kAreaConstant = 3;
constexpr int kPressureAreaConstant = 0;
// The pressure-area factor of facets while no model is current.
constexpr double kDefaultPressureAreaFactor = 0.39;

// Past this many recent breaks the latency test runs long enough that the user interface
// must be served.
constexpr qsizetype kLatencyListGuiThreshold = 400;

// The phase timer of the breakage decision (a part of the force-displacement pass).
const QString& breakageTimer() {
    static const QString name = QStringLiteral("Spring breakage time");
    return name;
}

// Candidates by 1 / effective normal force (the most loaded first) and then spring id, so
// that ties break the same way whatever thread found them.
using BreakageCandidateMap = std::map<std::pair<double, std::int64_t>, SpringMechRecord>;

void pollGui() {
    if (LatticeInterface::me_ != nullptr) (void)LatticeInterface::me_->checkGuiEvents();
}

} // namespace

void Lattice::updateSpringChunk(const Global& global, SpringList::Position first, SpringList::Position end,
                                int threadIndex, std::vector<BrokenSpringList>& broken) {
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    const std::vector<MaterialRecord>& materials = global.materials();
    BrokenSpringList* list = &broken[static_cast<std::size_t>(threadIndex)];

    SpringMechRecord record = springRecordBase(global, threadIndex);
    SpringML* const* springs = springs_.constData();
    const springprefetch::NodeSlots nodeEntries(nodes_);
    for (SpringList::Position i = first; i < end; ++i) {
        springprefetch::generalVisitAhead(springs, i, end, nodeEntries);
        visitSpring(record, i, materials, constants, resolution, list);
    }
}

void Lattice::visitSpring(SpringMechRecord& record, SpringList::Position position,
                          const std::vector<MaterialRecord>& materials, const double* constants, double resolution,
                          BrokenSpringList* broken) {
    SpringML* spring = springs_[position];
    // A spring that applies nothing this step leaves its slot empty.
    if (activeForceGather_ != nullptr) activeForceGather_->clearSlot(position);
    if (spring->isInactive()) return;
    record.spring = spring;
    record.position = position;
    // A spring that crosses a joint or carries a flat joint (and is not at a removed core) goes
    // to the visit of its kind, which sets it up itself; the joint visit needs no strengths.
    if (!spring->hasFlag(springflags::kCoreBoundary)) {
        if (spring->flatJoint() != nullptr) {
            visitFlatJointSpring(record, materials, constants, resolution);
            return;
        }
        if (spring->joint() != nullptr) {
            visitJointSpring(record, materials, constants, resolution);
            return;
        }
    }
    if (!setUpSpring(record, materials, constants, resolution)) return;
    if (spring->isInactive()) return;

    if (spring->hasFlag(springflags::kCoreBoundary)) {
        updateCoreBoundarySpring(record);
    } else if (!updateIntactSpring(record, broken, false)) {
        return;  // a candidate: its forces are applied after the breakage decision
    }
    applySpringForces(record);
}

void Lattice::visitGhostJointSprings(const Global& global, std::vector<BrokenSpringList>& broken) {
    const SpringList::Position count = springs_.size();
    const SpringList::Position ghostStart = ownSpringEnd();
    if (ghostStart >= count) return;
    const std::array<std::uint64_t, 4> key{springs_.changeCount(), static_cast<std::uint64_t>(count),
                                           static_cast<std::uint64_t>(ghostStart), Spring::settleJointWrites()};
    if (key != ghostJointSpringsKey_) {
        ghostJointSprings_.clear();
        for (SpringList::Position i = ghostStart; i < count; ++i) {
            const SpringML* spring = springs_[i];
            if (spring != nullptr && (spring->joint() != nullptr || spring->flatJoint() != nullptr))
                ghostJointSprings_.push_back(i);
        }
        ghostJointSpringsKey_ = key;
    }
    if (ghostJointSprings_.empty()) return;
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    const std::vector<MaterialRecord>& materials = global.materials();
    SpringMechRecord record = springRecordBase(global, 0);
    for (const SpringList::Position i : ghostJointSprings_)
        visitSpring(record, i, materials, constants, resolution, &broken[0]);
}

SpringMechRecord Lattice::springRecordBase(const Global& global, int threadIndex) const {
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    SpringMechRecord base;
    base.threadIndex = threadIndex;
    base.fluidCoupled = stepFlags_.fluidCoupled;
    base.simplifiedFluidLogic = stepFlags_.simplifiedFluidLogic;
    base.thermalStrainOn = stepFlags_.thermalStrainOn;
    base.halfStiffnessFactor = 0.5 * constants[kStiffnessConstant];
    base.areaScale = constants[kAreaConstant] * resolution * resolution;
    base.modelSettingsTaken = true;
    base.pressureAreaFactor = runningPressureAreaFactor();
    base.looseNodeCriterion = runningLooseNodeCriterion();
    return base;
}

void Lattice::forceDisplacement(Global& global, bool fluidCoupled, bool simplifiedFluidLogic, bool thermalStrainOn,
                                bool gatherInMotion) {
    // The slots are about to be refilled: sums that no motion took go to the nodes first.
    completeForceGather();
    const bool offeredMotion = std::exchange(motionOffered_, false);
    // Whether a spring's end changed since the gather's list was last taken from the springs.
    const std::uint64_t endsEpoch = Spring::settleEndWrites();
    // The build's searches are done once the lattice steps: its filed springs go until a
    // search needs them again.
    releaseSpringCells();
    // Over several processes the breakage is decided once for the whole model.
    const bool decomposed = LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn();
    // The last step's agreement no longer holds (the breakage of this one makes a new one).
    stepAgreement_ = StepAgreement{};

    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    const std::size_t threads = (pool != nullptr ? pool->services().size() : 0) + 1;

    // The clusters take the volume their joints gain whenever apertures may change, except in a
    // coupled step of the full wellbore flow, where the network itself moves those apertures.
    const bool fullFlow = fluidCoupled && global.isFullFlowLogicActive();
    const bool clusterAccounting = global.allowApertureChange() && !(fullFlow && !simplifiedFluidLogic);
    if (clusterAccounting) resetClusterAccumulators(static_cast<int>(threads));

    stepFlags_ = StepFlags{fluidCoupled, simplifiedFluidLogic, thermalStrainOn};
    jointKernelSettings_.refresh(&global, fluidNetwork_);
    jointKernelSettings_.tallyNodeEnd = ownNodeEnd();
    jointKernelSettings_.feedBrokenSpringEvents = global.microseismicityActive() && anyOpenBrokenSpringEvent();
    eventsMerged_ = false;

    // In the normal accumulation mode springs write their forces into slots that the nodes sum
    // in a fixed order afterwards (or straight into the nodes' sums in that order), so the
    // spring loop takes no lock; the other modes keep the exact sums of every term under the
    // node locks.
    const bool sumByNode = kavoro::Accumulator::config_.mode == kavoro::Accumulator::Config::Normal;
    if (sumByNode && !forceGather_) forceGather_ = std::make_unique<SpringForceGather>();
    // The processes of a decomposed run on this host share its memory bandwidth and cache.
    const int hostProcesses = decomposed ? LatticeInterface::me_->MPIDomain()->getHostProcessCount() : 1;
    // In a single process, a step whose intact springs, or else whose flat-joint springs, take
    // their arrays adds the springs' forces straight into the nodes' sums, in the spring loop's
    // order, instead of writing slots that the nodes read back (see SpringForceGather), on one
    // thread or on chunks that begin on the gather's blocks: the threads, or copies of such a
    // run on one host, then share the memory's bandwidth and cache with far fewer bytes.  The
    // arrays of the last step tell whether this one takes them.  The joint springs' plain
    // visits sum so too, on any thread count: on a block of 1.3 10^6 joint springs the step on
    // one thread took about 5 % longer summing directly than through the slots, and on eight
    // threads about 10 % less, and through the slots the process kept some 22 bytes a spring
    // more (301 against 278 in all).
    // Intact springs update from their arrays when their forces go to the slots or the sums and
    // nothing per spring (the stimulated and cluster fracture areas, the energy of an open
    // broken-spring event) needs the general application.
    const bool arraysAllowed = intactArraysEnabled_ && !jointKernelSettings_.perSpringApplication();
    const bool sumsDirectly = !decomposed && arraysAllowed &&
                              ((intactArrays_ != nullptr && intactArrays_->intactCount() > 0) ||
                               (flatJointArrays_ != nullptr && flatJointArrays_->flatJointCount() > 0) ||
                               plainJointSettings());
    alignSpringChunksWithNodes();
    activeForceGather_ = sumByNode && forceGather_->beginStep(springs_, nodes_, rotationalDof_,
                                                              static_cast<int>(threads), hostProcesses,
                                                              sumsDirectly, springs_.layoutBounds())
                             ? forceGather_.get()
                             : nullptr;
    // Whatever leaves the step, later force applications go to the nodes again, and no visit
    // after it takes the plain flat-joint way with this step's material pairs.
    struct GatherReset {
        SpringForceGather*& active;
        int& flatJointMaterials;
        ~GatherReset() {
            active = nullptr;
            flatJointMaterials = 0;
        }
    } gatherReset{activeForceGather_, flatJointMaterials_};
    flatJointMaterials_ = 0;

    bool byArrays = arraysAllowed && activeForceGather_ != nullptr;
    if (byArrays) {
        // The arrays take the springs' ends from the gather's incidence list, current from here on.
        activeForceGather_->refresh(nodes_, springs_, [this] { return breakOrderIds(); });
        if (!intactArrays_) intactArrays_ = std::make_unique<IntactSpringArrays>();
        intactArrays_->prepare(*this, global, springRecordBase(global, 0), activeForceGather_->ends(),
                               activeForceGather_->buildCount());
        // A lattice without intact springs (every spring crossing a joint, say) is stepped the
        // general way throughout, with its deeper fetching ahead of the spring objects.
        byArrays = intactArrays_->intactCount() > 0;
    }

    // Flat-joint springs of the common case take the plain visit where their forces go to the
    // slots straight from the visit; a thermal step reads more of the set-up than it computes.
    if (FlatJoint::plainVisits() && activeForceGather_ != nullptr && !jointKernelSettings_.perSpringApplication() &&
        !thermalStrainOn)
        prepareFlatJointPairs(global, threads);
    else
        plainFlatJointVisits_.clear();

    // The intact springs read their nodes' positions and velocities (with moments, their
    // angular velocities too) from a copy that nothing writes during the loop: the one the last
    // motion wrote as it moved the nodes, while it is current, else one taken here in the node
    // loops' home ranges.
    if (byArrays)
        intactArrays_->refreshNodeStates(nodes_, activeForceGather_->moments(), activeForceGather_->streamsSlots(),
                                         hostProcesses);
    if (brokenLists_.size() != threads) brokenLists_ = std::vector<BrokenSpringList>(threads);
    std::vector<BrokenSpringList>& broken = brokenLists_;
    for (BrokenSpringList& list : broken) list.clear();
    pendingCrackJoints_.resize(threads);
    pendingIntactLosses_.resize(threads);
    {
        // The flat joints that broke through lose their end nodes' intact springs once the loop
        // is done, also when it fails, so that the counts end the step as their breaks left them.
        struct LossesApplied {
            Lattice& lattice;
            ~LossesApplied() { lattice.applyPendingIntactLosses(); }
        } lossesApplied{*this};
        // Without intact springs to take the arrays, flat-joint springs may take arrays of their
        // own, and joint springs their own way.
        const bool withFlatJoints = prepareFlatJointArrays(global, !byArrays);
        const bool withJoints = !byArrays && !withFlatJoints && plainJointStep();
        // The joint springs of such a step take their rows where they have them; the loop alone
        // reads them, and the copy of the node states below.
        struct JointArraysInLoop {
            Lattice& lattice;
            ~JointArraysInLoop() {
                lattice.stepJointArrays_ = nullptr;
                lattice.stepJointStates_ = false;
            }
        } jointArraysInLoop{*this};
        stepJointArrays_ = withJoints ? prepareJointArrays(global, threads) : nullptr;
        // The lanes of such a step's closed joints read their ends' positions and velocities
        // from the copy of the node states the intact springs read, which the motion keeps as
        // it moves the nodes, in the place of the nodes' two lines each: where the joint arrays
        // list the springs' ends and no flat joint exists, whose loop's fetches ahead then ask
        // for the copy's entries.
        if (withJoints && stepJointArrays_ != nullptr && !FlatJoint::anyExists() && intactArrays_ &&
            activeForceGather_->moments() && JointKernelSettings::avxLoop()) {
            intactArrays_->refreshNodeStates(nodes_, true, activeForceGather_->streamsSlots(), hostProcesses);
            stepJointStates_ = intactArrays_->rotatingNodeStates() != nullptr &&
                               intactArrays_->nodeStateCount() == nodes_.size();
        }
        jointLanesReadNodeStates_ = stepJointStates_;
        // On one thread, a step offered the motion that sums straight into the nodes' records
        // moves each node once the loop is done with its springs (see loopmotion.h), while the
        // list of ends is that of the springs.  What reads nodes after the loop must find the
        // same whatever moved: the positions (read by the latency rule and by the joints of
        // new cracks) do not move, and no events are kept.
        const bool loopMotion = offeredMotion && byArrays && threads == 1 && gatherInMotion && motionInSpringLoop() &&
                                !decomposed && !motionControls_.positionUpdate && !global.microseismicityActive() &&
                                activeForceGather_->endsEpoch() == endsEpoch && beginLoopMotion(global);
        // On several threads the visits of a lattice with clusters note the links they carry and
        // the tallies that read them; they are made after the loop in spring order, as on one
        // thread, whichever thread reached a spring first.  Over several processes they are
        // made in the order one process makes them, with the links across the box faces that
        // one process would carry in the same loop.  A loop that fails drops its notes.
        notesVisitMemberships_ = (threads > 1 || linksAcrossProcesses()) && !clusters_.empty();
        if (notesVisitMemberships_ && visitMemberships_.size() != threads) visitMemberships_.resize(threads);
        struct NotesDropped {
            Lattice& lattice;
            ~NotesDropped() {
                if (!lattice.notesVisitMemberships_) return;
                lattice.notesVisitMemberships_ = false;
                for (std::vector<VisitMembership>& list : lattice.visitMemberships_) list.clear();
            }
        } notesDropped{*this};
        // Over several processes the loop stops at the first ghost spring: a spring whose ends
        // are both ghosts moves no node this process owns, and its owners break it (the
        // breakage selection tells every process which springs broke).  The ghosts that carry
        // a joint or a flat joint follow on the calling thread.
        springs_.runParallelRange(0, ownSpringEnd(), [this, &global, &broken, byArrays, withFlatJoints, withJoints,
                                                      loopMotion](SpringList::Position first, SpringList::Position end,
                                                                  int index, int) {
            if (loopMotion) {
                for (SpringList::Position span = first; span < end; span += SpringLoopMotion::kSpan) {
                    const SpringList::Position spanEnd = std::min(end, span + SpringLoopMotion::kSpan);
                    updateSpringChunkByArrays(global, span, spanEnd, index, broken);
                    loopMotionUpTo(spanEnd);
                }
                return;
            }
            if (byArrays)
                updateSpringChunkByArrays(global, first, end, index, broken);
            else if (withFlatJoints)
                updateSpringChunkWithFlatJoints(global, first, end, index, broken);
            else if (withJoints)
                updateSpringChunkWithJoints(global, first, end, index, broken);
            else
                updateSpringChunk(global, first, end, index, broken);
        });
        visitGhostJointSprings(global, broken);
        if (notesVisitMemberships_) replayVisitMemberships();
        // Every position went through the loop: the spans it formed hold for the next step.
        if (withFlatJoints) flatJointArrays_->noteGeometryFormed();
    }
    // The joints this step makes, its crack joints and then its breaks, take their places in
    // the order one process makes them (FluidJoint::creationOrder).
    if (fluidNetwork_ != nullptr) fluidNetwork_->beginCreationStep();
    createPendingCrackJoints();

    // A failure below leaves the timer running; the timing report stops it before reading.
    kavoro::Timer::start(breakageTimer());
    const int minimum = global.getLooseNodeCriterion();
    BreakageCandidateMap candidates;
    for (BrokenSpringList& list : broken) {
        for (BrokenSpringEntry& entry : list) {
            const Node* end1 = nodes_[static_cast<NodeArray::Position>(entry.spring->getNode1Index())];
            const Node* end2 = nodes_[static_cast<NodeArray::Position>(entry.spring->getNode2Index())];
            if (end1->intactSpringCount() > minimum && end2->intactSpringCount() > minimum) {
                const std::pair<double, std::int64_t> key(1.0 / entry.record.effectiveNormalForce,
                                                          breakOrderId(*entry.spring));
                candidates.insert_or_assign(key, entry.record);
            } else {
                applySpringForces(entry.record);
            }
        }
    }
    const int candidateCount = static_cast<int>(candidates.size());
    const int latencyCount = static_cast<int>(latencyList_.size());

    if (decomposed) {
        std::vector<SpringMechRecord*> ordered;
        ordered.reserve(candidates.size());
        for (auto& [key, record] : candidates) ordered.push_back(&record);
        breakAcrossRanks(global, ordered);
        // The joints and pipes of this step's new cracks take part in the next fluid exchanges.
        // The lists change only where a process registered joints or pipes before the
        // breakage (the reduction there told every process) or where the selection broke
        // springs, whose cracks may register some: otherwise every process skips the update.
        if (fluidNetwork_ != nullptr && (stepAgreement_.fluidMapsChanged || stepAgreement_.springsBroke))
            if (IDomainInterComm* comm = LatticeInterface::me_->MPIDomainCommunicator()) comm->updateFJMultiMaps();
    } else {
        for (auto& [key, record] : candidates) {
            if (checkBreakageLatency(global, *record.spring)) breakSpring(record);
            applySpringForces(record);
        }
    }

    if (fluidNetwork_ != nullptr) fluidNetwork_->endCreationStep();
    maxSpringCandidates_ = std::max(maxSpringCandidates_, candidateCount);
    maxLatencyListSize_ = std::max(maxLatencyListSize_, latencyCount);
    kavoro::Timer::stop(breakageTimer());

    // Every force of the step is in its slot now, the candidates' included.
    if (SpringForceGather* gather = activeForceGather_) {
        activeForceGather_ = nullptr;
        // Over several processes the ghosts (the nodes from the own count on) take their
        // owners' sums in the exchange that follows, which hold every spring: their rows are
        // not summed, here or in the motion.
        if (gatherInMotion) {
            gather->readyGather(nodes_, springs_, [this] { return breakOrderIds(); }, ghostSumsFromOwners());
            pendingForceGather_ = gather;
        } else {
            gather->gather(nodes_, springs_, [this] { return breakOrderIds(); }, ghostSumsFromOwners());
        }
    }

    // An event swallowed by a later break lives on in that break's event only.
    if (global.microseismicityActive() && eventsMerged_) {
        eventsMerged_ = false;
        removeMergedEvents();
    }
    // The area the clusters' new joints brought is folded in at every step that may connect
    // joints to a cluster, also where the network moves the apertures.
    if (clusterAccounting || fluidCoupled) reduceClusterAccumulators(clusterAccounting);
}

void Lattice::alignSpringChunksWithNodes() {
    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    // A loop ends when its last chunk does, and the threads that are done wait for it: a small
    // lattice is cut into at least kNodeChunksPerThread chunks a thread, so that its node loops
    // end within a short chunk of each other on every thread.  The spring chunks are cut below.
    constexpr std::uint64_t kNodeChunksPerThread = 16;
    constexpr std::uint64_t kShortestNodeChunk = 32;
    // The longest chunk of the step's node and spring loops.  Longer than the other loops'
    // chunks: a thread that takes over a chunk of another thread's range loads data that the
    // other thread's caches hold from the loop before, and the next loop's home thread then
    // reads back what it wrote.  Fewer, longer chunks hand out fewer such pieces (on 4 and 8
    // threads of a 1.3 10^6-spring block the step ran faster with 1000 than with 200).
    constexpr std::uint64_t kLongestStepChunk = 1000;
    // A smaller lattice has its spring chunks cut shorter, down to kShortestSpringChunk, so that
    // each thread still gets about kSpringChunksPerThread of them: with a few chunks of 1000
    // springs a thread, the threads finish the spring loop up to a whole chunk apart and the
    // others wait for the last (on 7 threads of a 3.3 10^4-spring block the threads' last
    // chunks ended about 60 us apart with 1000-spring chunks, 13 us apart with 200).
    constexpr std::uint64_t kSpringChunksPerThread = 32;
    constexpr std::uint64_t kShortestSpringChunk = 200;
    const std::uint64_t threadCount = pool != nullptr ? pool->services().size() + 1 : 1;
    nodes_.setChunkSize(std::clamp<std::uint64_t>(static_cast<std::uint64_t>(nodes_.size()) /
                                                      (threadCount * kNodeChunksPerThread),
                                                  kShortestNodeChunk, kLongestStepChunk));
    nodes_.homeRangeBounds(pool, nodeRangeBounds_);
    const auto threads = static_cast<int>(nodeRangeBounds_.size()) - 1;
    const SpringList::Position count = springs_.size();
    // The chunks begin on the gather's blocks when each thread's share holds the first block,
    // and kBlockChunksPerThread chunks of a block or more.
    constexpr std::uint64_t kBlockChunksPerThread = 8;
    constexpr std::uint64_t kShare =
        std::max<std::uint64_t>(kBlockChunksPerThread * SpringForceGather::kBlockSpan, SpringForceGather::kFirstBlockIds);
    const SpringForceGather* gather = forceGather_.get();
    const bool onBlocks = gather != nullptr && !gather->stale() && gather->blockStarts().size() > 1 &&
                          static_cast<std::uint64_t>(count) >= static_cast<std::uint64_t>(std::max(threads, 1)) * kShare;
    const std::uint64_t blocksBuild = onBlocks ? gather->buildCount() : 0;
    if (threads < 2 || (springs_.hasChunkLayout() && nodeRangeBounds_ == alignedNodeRangeBounds_ &&
                        blocksBuild == alignedBlocksBuild_))
        return;
    if (count == 0) return;
    // The thread whose range holds a node; a node index out of the array (a ghost's) counts for
    // the last one.
    const auto homeOf = [this](std::int64_t node) {
        const auto at = std::upper_bound(nodeRangeBounds_.begin(), nodeRangeBounds_.end(), node);
        const auto range = static_cast<int>(at - nodeRangeBounds_.begin()) - 1;
        return std::clamp(range, 0, static_cast<int>(nodeRangeBounds_.size()) - 2);
    };
    // The home of the spring at i, or -1 for an empty position, which rides along with the run
    // it is in.  Looked up where needed rather than kept per spring: the table is built once a
    // run, and a list of homes would stay in the process's memory as 4 bytes a spring.
    const auto homeAt = [this, &homeOf](SpringList::Position i) {
        const SpringML* spring = springs_[i];
        return spring != nullptr ? homeOf(spring->getNode1Index()) : -1;
    };
    // Springs come in runs of one home.  A chunk ends where a run of another home reaches
    // kShortest springs (a few springs across a range boundary ride along with the chunk they
    // are in), and at `longest` springs at most, so that a thread that is done can still take
    // over work.  A chunk belongs to the home most of its springs have, reckoned once the bounds
    // are final.
    constexpr SpringList::Position kShortest = 16;
    const auto longest = static_cast<SpringList::Position>(
        std::clamp<std::uint64_t>(static_cast<std::uint64_t>(count) /
                                      (static_cast<std::uint64_t>(threads) * kSpringChunksPerThread),
                                  kShortestSpringChunk, kLongestStepChunk));
    std::vector<SpringList::Position> bounds{0};
    int chunkHome = std::max(homeAt(0), 0);
    int runHome = chunkHome;
    SpringList::Position runStart = 0;
    for (SpringList::Position i = 1; i < count; ++i) {
        int home = homeAt(i);
        if (home < 0) home = runHome;
        if (home != runHome) {
            runHome = home;
            runStart = i;
        }
        if (runHome != chunkHome && i + 1 - runStart >= kShortest) {
            bounds.push_back(runStart);
            chunkHome = runHome;
        } else if (i - bounds.back() >= longest) {
            bounds.push_back(i);
            chunkHome = home;
            runHome = home;
            runStart = i;
        }
    }
    bounds.push_back(count);
    if (onBlocks) {
        // Each bound moves to the nearest start of a block, and a chunk left empty goes.
        const std::vector<qsizetype>& starts = gather->blockStarts();
        std::vector<SpringList::Position> snapped{0};
        for (std::size_t c = 1; c + 1 < bounds.size(); ++c) {
            const auto after = std::lower_bound(starts.begin(), starts.end(), bounds[c]);
            SpringList::Position bound = after != starts.end() ? *after : count;
            if (after != starts.begin() && (after == starts.end() || bounds[c] - *(after - 1) < bound - bounds[c]))
                bound = *(after - 1);
            if (bound > snapped.back() && bound < count) snapped.push_back(bound);
        }
        snapped.push_back(count);
        bounds = std::move(snapped);
    }
    std::vector<int> homes;
    std::vector<SpringList::Position> tally(static_cast<std::size_t>(threads));
    for (std::size_t c = 0; c + 1 < bounds.size(); ++c) {
        std::fill(tally.begin(), tally.end(), 0);
        for (SpringList::Position i = bounds[c]; i < bounds[c + 1]; ++i)
            if (const int home = homeAt(i); home >= 0) ++tally[static_cast<std::size_t>(home)];
        homes.push_back(static_cast<int>(std::max_element(tally.begin(), tally.end()) - tally.begin()));
    }
    if (springs_.setChunkLayout(std::move(bounds), homes, threads)) {
        alignedNodeRangeBounds_ = nodeRangeBounds_;
        alignedBlocksBuild_ = blocksBuild;
    }
}

void Lattice::expireLatencyEntries(double time, double window) {
    latencyList_.removeIf([time, window](const LatencyEntry& entry) { return time - entry.time > window; });
    // Break positions are appended in time order: the old ones lead.
    while (!breakPositions_.isEmpty() && time - breakPositions_.front().time > window) breakPositions_.removeFirst();
}

bool Lattice::checkBreakageLatency(Global& global, SpringML& spring) {
    const DriverValues& values = global.values();
    const double exclusion = values.latencyRadiusMultiplier;
    if (exclusion <= 0.0 || values.latencyTimeStepMultiplier <= 0.0) return true;

    const auto midpoint = [this](const SpringML& s) {
        const Node* a = nodes_[static_cast<NodeArray::Position>(s.getNode1Index())];
        const Node* b = nodes_[static_cast<NodeArray::Position>(s.getNode2Index())];
        return (a->position() + b->position()) * 0.5;
    };
    const Node* end1 = nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
    const Node* end2 = nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
    const double r = global.getResolution() * 0.5 * (end1->resolutionFactor() + end2->resolutionFactor());
    const double radiusSquared = r * r * exclusion * exclusion;
    const kavoro::DVect m = midpoint(spring);

    SpinLockGuard guard(latencyLock_);
    for (const LatencyEntry& entry : latencyList_) {
        if (entry.spring == &spring) continue;
        const kavoro::DVect d = m - midpoint(*entry.spring);
        if (radiusSquared > d.dot(d)) return false;
    }
    latencyList_.append(LatencyEntry{global.getSimulationTime(), &spring});
    if (latencyList_.size() > kLatencyListGuiThreshold) pollGui();
    return true;
}

bool Lattice::breakSpring(SpringMechRecord& record) {
    SpringML& spring = *record.spring;
    Node* end1 = nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())];
    Node* end2 = nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())];
    Global* global = Global::instance;
    const int minimum = global != nullptr ? global->getLooseNodeCriterion() : 4;
    if (end1->intactSpringCount() <= minimum || end2->intactSpringCount() <= minimum) return false;

    // Only part of a facet carries the pressure of the crack behind it.
    const bool facet = spring.faceArea() != 0.0;
    const double pressureArea =
        facet ? record.area * (global != nullptr ? global->getLatticeConstants()[kPressureAreaConstant]
                                                 : kDefaultPressureAreaFactor)
              : record.area;
    // A facet that breaks goes on as a lattice spring, whose stiffness may need a shorter step.
    if (global != nullptr) updateIntrinsicTimestep(*global, spring);

    spring.setBroken(true);
    spring.setCounter(changeCount_, true);
    spring.setBreakTime(global != nullptr ? global->getSimulationTime() : 0.0);
    // Breakage runs on the calling thread after the parallel loop, so nothing else writes
    // the counts now.
    end1->setIntactSpringCount(end1->intactSpringCount() - 1);
    end2->setIntactSpringCount(end2->intactSpringCount() - 1);
    countBrokenSpringOnce(spring);
    if (global != nullptr && global->microseismicityActive()) {
        const double resolution = 0.5 * global->getResolution() * (end1->resolutionFactor() + end2->resolutionFactor());
        SpinLockGuard guard(eventLock_);
        addBrokenSpringEvent(spring, resolution);
    }

    if (fluidNetwork_ != nullptr) {
        // The crack's fluid sees the facet as the lattice spring it has become.
        if (facet) record.normalStiffness = record.latticeStiffness;
        if (pressureArea != 0.0) spring.setBulkFactor(record.normalStiffness / pressureArea);
        // The new microcrack joins the fracture fluid network, connected to the joints around it.
        if (spring.fjoint() == nullptr) fluidNetwork_->createCrackFJoint(&spring, this);
    }

    FJoint* joint = spring.fjoint();
    if (record.fluidCoupled) {
        // Coupled to the fluid, the crack keeps the normal force it held and takes up the pore
        // pressure; with suction allowed, a pull beyond that pressure becomes suction instead.
        const double fn = spring.force().dot(record.normal);
        record.shearForce = kavoro::DVect();
        record.normalForce = fn;
        double p = spring.porePressure();
        if (jointKernelSettings_.negativePressureAllowance != 0.0 && pressureArea != 0.0 && pressureArea * p + fn > 0.0)
            p = -fn / pressureArea;
        spring.setPorePressure(p);
        spring.setExtraValue(p);
        if (joint != nullptr) joint->setInitialPressure(p);
    } else {
        // The crack opens by what the bond held, and carries nothing in the step it breaks in.
        spring.setAperture(record.normalForce / record.normalStiffness);
        record.normalForce = 0.0;
        record.shearForce = kavoro::DVect();
        spring.setPorePressure(0.0);
        spring.setExtraValue(0.0);
        if (joint != nullptr) joint->setInitialPressure(0.0);
    }
    return true;
}

} // namespace voduzavavedur
