#include "lattice/lattice.h"
#include "lattice/loopmotion.h"

#include "lattice/spinlock.h"
#include "lattice/springforcegather.h"
#include "lattice/flatjointarrays.h"
#include "lattice/jointspringarrays.h"
#include "lattice/latticeblockmpi.h"
#include "lattice/intactspringarrays.h"
#include "lattice/springkernels.h"
#include "mpi/mpicheck.h"

#include "facade/aevents.h"
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/borehole.h"
#include "lattice/imperialunits.h"
#include "lattice/jointprop.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "wellbore/fluidbhcontainer.h"

#include <algorithm>

namespace voduzavavedur {

namespace latticecounters {

std::atomic<std::int64_t>& brokenSpringEventIds() {
    static std::atomic<std::int64_t> counter{0};
    return counter;
}

std::atomic<int>& clusterMarks() {
    static std::atomic<int> counter{0};
    return counter;
}

} // namespace latticecounters

namespace {

// Node deletion reports every this many nodes, spring deletion every this many springs: often
// enough to keep a very large lattice's teardown visible, rarely enough to cost nothing.
constexpr std::int64_t kNodeReportInterval = 100000;
constexpr std::int64_t kSpringReportInterval = 250000;

void report(kavoro::IKernelOutput* output, int value, const QString& text = QString()) {
    if (output != nullptr) output->progress(value, text);
}

// The facade's sink, or null when there is no facade or it has no sink.
kavoro::IKernelOutput* facadeOutput() {
    return LatticeInterface::me_ != nullptr ? LatticeInterface::me_->output() : nullptr;
}

bool mpiActive() { return LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn(); }

} // namespace

Lattice::Lattice(kavoro::IKernelOutput* output) : output_(output) {
    nodeBucket_ = std::make_unique<NodeBucket>();
    latticecounters::brokenSpringEventIds().store(0);
    latticecounters::clusterMarks().store(0);
    nodes_.setChunkSize(kLoopChunkSize);
    springs_.setChunkSize(kLoopChunkSize);
    nodes_.firstChangeHook();
    springs_.firstChangeHook();
    if (mpiActive()) {
        IMPIDomain* domain = LatticeInterface::me_->MPIDomain();
        nodes_.setDomain(domain);
        springs_.setDomain(domain);
        didodave::checkMpi(MPI_Type_contiguous(2, MPI_DOUBLE, &clusterPairType_), "MPI_Type_contiguous",
                           QStringLiteral("making the type of cluster pairs"));
        didodave::checkMpi(MPI_Type_commit(&clusterPairType_), "MPI_Type_commit",
                           QStringLiteral("making the type of cluster pairs"));
    }
}

Lattice::~Lattice() {
    report(output_, kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Deleting node array"));
    deleteNodes();

    // The report of the springs begins on the facade's sink; a lattice always lives under a
    // facade, whose sink the model driver hands to the lattice, so both are normally the same.
    const std::int64_t n = springCount_ != 0 ? springCount_ : 1;
    report(facadeOutput(), kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Deleting springs"));
    const SpringList::Position last = springs_.size() - 1;
    springs_.deleteLastFirst([&](SpringList::Position i) {
        // The ordinal of the spring deleted, counted from the first deleted.
        const std::int64_t c = last - i;
        if (c % kSpringReportInterval == 0) report(output_, static_cast<int>((c + 1) * 100 / n));
    });
    springs_.clear();
    springs_.firstChangeHook();
    springsById_.clear();

    report(output_, kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Finishing deleting lattice"));
    report(output_, kavoro::IKernelOutput::ProgressEnd);

    for (JointProp* joint : jointProps_) delete joint;
    jointProps_.clear();
    for (Borehole* borehole : boreholes_) delete borehole;
    boreholes_.clear();
    nodeBucket_.reset();
    brickNodes_.clear();

    clearEvents();

    // Only a type that was created is freed: the MPI domain may have come or gone since.
    if (clusterPairType_ != MPI_DATATYPE_NULL) MPI_Type_free(&clusterPairType_);
    clusterSendPairs_.clear();
    clusterReceivePairs_.clear();
    report(output_, kavoro::IKernelOutput::ProgressEnd);
}

void Lattice::deleteNodes() {
    report(output_, kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Deleting nodes"));
    const auto n = static_cast<std::int64_t>(nodes_.size());
    nodes_.deleteLastFirst([&](NodeArray::Position i) {
        // The ordinal of the node deleted, counted from the first deleted.
        const std::int64_t c = n - 1 - i;
        if (c % kNodeReportInterval == 0) report(output_, static_cast<int>(c * 100 / n));
    });
    nodes_.clear();
    nodes_.firstChangeHook();
    report(output_, kavoro::IKernelOutput::ProgressEnd);
}

void Lattice::clearEvents() {
    for (AE* event : brokenSpringEvents_) delete event;
    for (AE* event : jointSlipEvents_) delete event;
    brokenSpringEvents_.clear();
    jointSlipEvents_.clear();
    slipEventsBySpring_.clear();
}

void Lattice::releaseSpringCells() {
    SpinLockGuard guard(springCellsLock_);
    springCells_.release();
    springCellsReleased_.store(springCells_.released(), std::memory_order_release);
}

void Lattice::refillSpringCells() const {
    SpinLockGuard guard(springCellsLock_);
    if (!springCellsReleased_.load(std::memory_order_relaxed)) return;
    springCells_.refill(springs_, nodes_);
    springCellsReleased_.store(false, std::memory_order_release);
}

void Lattice::rebuildSpringIdTable() {
    springsById_.clear();
    springsById_.reserve(springs_.size());
    for (SpringML* spring : springs_)
        if (spring != nullptr) springsById_.insert(spring->getId(), spring);
}

ISpring* Lattice::getSpring(int index) const { return springs_[index]; }

// Through getNodes(): a sub-lattice keeps its nodes in its grid, and the indices its springs
// carry are indices there, so the queries below (positions, stress shares, materials) must not
// read this lattice's own (empty) array.
const Node* Lattice::nodeAt(std::int64_t index) const { return getNodes()[static_cast<NodeArray::Position>(index)]; }

INode* Lattice::getNode(int index) const { return nodes_[index]; }

kavoro::DVect Lattice::getNodePosition(int index, bool imperial) const {
    return imperial::scaled(nodeAt(index)->position(), imperial, imperial::kFeetPerMetre);
}

kavoro::DVect Lattice::nodePosition(std::int64_t index) const { return nodeAt(index)->position(); }

std::uint64_t Lattice::nodeFlags(int index) const { return nodeAt(index)->flags(); }

bool Lattice::isSpringInsideCluster(int node1, int node2) const {
    return (nodeFlags(node1) & nodeflags::kInsideCluster) != 0 && (nodeFlags(node2) & nodeflags::kInsideCluster) != 0;
}

bool Lattice::isSpringCrossingCluster(int node1, int node2) const {
    const std::uint64_t a = nodeFlags(node1);
    const std::uint64_t b = nodeFlags(node2);
    return ((a & nodeflags::kInsideCluster) != 0 && (b & nodeflags::kClusterBoundary) != 0) ||
           ((a & nodeflags::kClusterBoundary) != 0 && (b & nodeflags::kInsideCluster) != 0);
}

bool Lattice::isSpringOnClusterBoundary(int node1, int node2) const {
    return (nodeFlags(node1) & nodeflags::kClusterBoundary) != 0 &&
           (nodeFlags(node2) & nodeflags::kClusterBoundary) != 0;
}

const IAE* Lattice::getBrokenSpringEvent(int index) const { return brokenSpringEvents_.at(index); }

const IAE* Lattice::getJointSlipEvent(int index) const { return jointSlipEvents_.at(index); }

ISpring* Lattice::restoredSpring(std::uint64_t id) const {
    // A decomposed model's file names springs by their global ids; a spring another process
    // holds is not here.
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->mpiOn()) {
        const qint64 local = facade->MPIDomain()->getSpringLocalID(static_cast<qint64>(id));
        return local >= 0 && local < springs_.size() ? springs_[static_cast<SpringList::Position>(local)] : nullptr;
    }
    return springsById_.value(id, nullptr);
}

void Lattice::applyBoreholeInitCondition(int boreholeId, const double& first, const double& second) {
    const auto found = std::find_if(boreholes_.begin(), boreholes_.end(), [boreholeId](const Borehole* b) {
        return b != nullptr && static_cast<std::int64_t>(b->id) == boreholeId;
    });
    if (found == boreholes_.end()) return;
    Borehole& borehole = **found;
    borehole.pressure = second;
    borehole.injectionRate = first;

    // The wellbore flow of the running model holds the pumped boreholes in the lattice's
    // order.  It leaves out those that pump nothing, so a place in one list names the same
    // borehole in the other only while both lists are equally long.
    const Global* global = Global::instance;
    FluidBHContainer* flow = global != nullptr && global->lattice() == this ? global->getFBoreholeContainer() : nullptr;
    if (flow == nullptr || flow->boreholes().size() != boreholes_.size()) return;
    FluidBorehole* fluid = flow->boreholes()[static_cast<std::size_t>(found - boreholes_.begin())];
    FluidBHNode* head = fluid != nullptr ? fluid->head() : nullptr;
    if (head == nullptr) return;
    fluid->setHeadRate(first);
    // A head pumping a constant rate pumps the new one from the next sub-step on; a scheduled
    // head keeps its schedule.
    if (head->rateControlled && head->schedule == nullptr) head->fixedRate = first;
}

} // namespace voduzavavedur
