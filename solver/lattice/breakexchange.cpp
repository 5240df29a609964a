// Spring breakage decided once for a model that runs over several MPI processes.
//
// A spring at a box face is computed on every process that holds it, so the same candidate can
// arrive from two processes; rank 0 keeps one copy per spring and runs the selection of one
// process over all candidates: falling effective normal force (ties by ascending global id),
// the latency rule against the midpoints of the recently broken springs as they are now, and
// the loose-node rule on the end nodes' intact-spring counts.  The selection goes back to every
// process, which breaks the selected springs it holds.  Given the same node positions and
// sums, a decomposed step therefore breaks exactly the springs one process would.

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"
#include "mpi/idomainintercomm.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/timer.h"

#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace voduzavavedur {

namespace {

// One breakage candidate as it travels to rank 0: 80 bytes, host byte order.
struct BreakCandidate {
    double x, y, z;              // m, the spring's midpoint
    double exclusionRadiusSq;    // m2, the latency rule's radius squared
    double key1;                 // 1 / effective normal force
    std::int64_t springGid;
    std::int64_t node1Gid;
    std::int64_t node2Gid;
    std::int32_t node1Count;     // intact springs at end node 1
    std::int32_t node2Count;
    std::int32_t senderRank;
    std::int32_t otherRank;      // not used by the selection; -1
};
static_assert(sizeof(BreakCandidate) == 80, "a break candidate is 80 bytes on the wire");

// The midpoint of a recently broken spring as it is now.
struct LatencyPoint {
    std::int64_t springGid;
    double x, y, z;
};
static_assert(sizeof(LatencyPoint) == 32, "a latency point is 32 bytes on the wire");

const QString kTimer = QStringLiteral("MPI comm Breaking springs");

// Every rank's items concatenated on rank 0 in rank order (empty elsewhere).  Collective.
template <class Item>
std::vector<Item> gatherOnRankZero(const std::vector<Item>& mine, int rank, int size, const QString& context) {
    const long long count = static_cast<long long>(mine.size());
    std::vector<long long> counts(rank == 0 ? static_cast<std::size_t>(size) : 0);
    didodave::checkMpi(MPI_Gather(&count, 1, MPI_LONG_LONG_INT, counts.data(), 1, MPI_LONG_LONG_INT, 0,
                                  MPI_COMM_WORLD),
                       "MPI_Gather", context);
    std::vector<int> byteCounts, displacements;
    std::vector<Item> all;
    bool fits = true;
    if (rank == 0) {
        long long total = 0;
        for (long long c : counts) {
            const long long bytes = c * static_cast<long long>(sizeof(Item));
            const long long offset = total * static_cast<long long>(sizeof(Item));
            if (bytes > INT_MAX || offset > INT_MAX) fits = false;
            byteCounts.push_back(static_cast<int>(std::min<long long>(bytes, INT_MAX)));
            displacements.push_back(static_cast<int>(std::min<long long>(offset, INT_MAX)));
            total += c;
        }
        all.resize(static_cast<std::size_t>(total));
    }
    if (!didodave::everyRankSucceeded(fits, context))
        throw kavoro::Exception(QStringLiteral("Too many breakage records to gather on rank 0"));
    const long long bytes = count * static_cast<long long>(sizeof(Item));
    didodave::checkMpi(MPI_Gatherv(mine.data(), static_cast<int>(bytes), MPI_CHAR, all.data(), byteCounts.data(),
                                   displacements.data(), MPI_CHAR, 0, MPI_COMM_WORLD),
                       "MPI_Gatherv", context);
    return all;
}

} // namespace

std::int64_t Lattice::breakOrderId(const SpringML& spring) const {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->mpiOn())
        return facade->MPIDomain()->getSpringGlobalID(static_cast<qint64>(spring.getId()));
    return static_cast<std::int64_t>(spring.getId());
}

std::vector<std::int64_t> Lattice::breakOrderIds() const {
    const qsizetype count = springs_.size();
    std::vector<std::int64_t> ids(static_cast<std::size_t>(count), 0);
    const LatticeInterface* facade = LatticeInterface::me_;
    const auto* simple = facade != nullptr && facade->mpiOn()
                             ? dynamic_cast<const didodave::MPIDomainSimple*>(facade->MPIDomain())
                             : nullptr;
    if (simple == nullptr) {
        for (qsizetype i = 0; i < count; ++i)
            if (springs_[i] != nullptr) ids[static_cast<std::size_t>(i)] = breakOrderId(*springs_[i]);
        return ids;
    }
    // The spring ids are the list places after a shrink; springs made later may have others.
    std::uint64_t end = 0;
    for (const SpringML* spring : springs_)
        if (spring != nullptr) end = std::max(end, spring->getId() + 1);
    end = std::min<std::uint64_t>(end, std::uint64_t(4) * static_cast<std::uint64_t>(count) + 1024);
    std::vector<std::int64_t> byId(static_cast<std::size_t>(end), -1);
    const QHash<qint64, qint64>& map = simple->globalIds(didodave::IdKind::Spring);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.key() >= 0 && static_cast<std::uint64_t>(it.key()) < end)
            byId[static_cast<std::size_t>(it.key())] = it.value();
    for (qsizetype i = 0; i < count; ++i) {
        const SpringML* spring = springs_[i];
        if (spring == nullptr) continue;
        const std::uint64_t id = spring->getId();
        ids[static_cast<std::size_t>(i)] = id < end ? byId[static_cast<std::size_t>(id)] : breakOrderId(*spring);
    }
    return ids;
}

void Lattice::countBrokenSpringOnce(const SpringML& spring) {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->mpiOn() && spring.getNode1Index() >= facade->MPIDomain()->getOwnNodeCount())
        return;
    countBrokenSpring();
}

void Lattice::breakAcrossRanks(Global& global, const std::vector<SpringMechRecord*>& ordered) {
    IMPIDomain* domain = LatticeInterface::me_->MPIDomain();
    const int rank = domain->getRank();
    const int size = domain->getSize();
    const qint64 ownNodes = domain->getOwnNodeCount();
    const QString context = QStringLiteral("selecting the springs to break");
    const DriverValues& values = global.values();
    const double exclusion = values.latencyRadiusMultiplier;
    const bool latency = exclusion > 0.0 && values.latencyTimeStepMultiplier > 0.0;

    auto endNode = [this](std::int64_t index) { return nodes_[static_cast<NodeArray::Position>(index)]; };
    auto midpoint = [&](const SpringML& s) {
        return (endNode(s.getNode1Index())->position() + endNode(s.getNode2Index())->position()) * 0.5;
    };
    auto nodeGid = [&](std::int64_t index) {
        const qint64 id = domain->getNodeGlobalID(index);
        if (id < 0) throw kavoro::Exception(QStringLiteral("Node %1 of a breakage candidate has no global id"),
                                                static_cast<qint64>(index));
        return static_cast<std::int64_t>(id);
    };

    std::vector<BreakCandidate> mine;
    mine.reserve(ordered.size());
    QString failure;
    try {
        for (const SpringMechRecord* record : ordered) {
            const SpringML& spring = *record->spring;
            const Node* end1 = endNode(spring.getNode1Index());
            const Node* end2 = endNode(spring.getNode2Index());
            const kavoro::DVect m = midpoint(spring);
            const double r = global.getResolution() * 0.5 * (end1->resolutionFactor() + end2->resolutionFactor());
            BreakCandidate c{};
            c.x = m.x();
            c.y = m.y();
            c.z = m.z();
            c.exclusionRadiusSq = r * r * exclusion * exclusion;
            c.key1 = 1.0 / record->effectiveNormalForce;
            c.springGid = breakOrderId(spring);
            if (c.springGid < 0)
                throw kavoro::Exception(QStringLiteral("Breakage candidate spring %1 has no global id"),
                                        static_cast<qulonglong>(spring.getId()));
            c.node1Gid = nodeGid(spring.getNode1Index());
            c.node2Gid = nodeGid(spring.getNode2Index());
            c.node1Count = end1->intactSpringCount();
            c.node2Count = end2->intactSpringCount();
            c.senderRank = rank;
            c.otherRank = -1;
            mine.push_back(c);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        mine.clear();
    }

    // The recently broken springs this rank computes, at their midpoints now.  A spring is
    // reported by every rank that owns one of its ends; those copies agree.
    std::vector<LatencyPoint> points;
    if (latency && failure.isEmpty()) {
        for (const LatencyEntry& entry : latencyList_) {
            const SpringML& s = *entry.spring;
            if (s.getNode1Index() >= ownNodes && s.getNode2Index() >= ownNodes) continue;
            const kavoro::DVect m = midpoint(s);
            points.push_back(LatencyPoint{breakOrderId(s), m.x(), m.y(), m.z()});
        }
    }

    kavoro::Timer::start(kTimer);
    struct Stop {
        ~Stop() { kavoro::Timer::stop(kTimer); }
    } stop;
    // One reduction (the smallest of each value) is the step's agreement: the time values, as
    // synchronizeTimestep takes them, which only a break of this selection could still lower;
    // whether any rank failed or has candidates; and, for what follows the step, whether an
    // impermeable joint spring failed in its loop on any rank and whether any rank's fluid
    // lists need an update.  The flags travel negated, so that the smallest is the largest.
    IDomainInterComm* comm = LatticeInterface::me_->MPIDomainCommunicator();
    double local[kTimeValues + 4];
    localTimeValues(global, local);
    local[kTimeValues] = mine.empty() ? 0.0 : -1.0;
    local[kTimeValues + 1] = failure.isEmpty() ? 0.0 : -1.0;
    local[kTimeValues + 2] = permeableJointCount() > 0 ? -1.0 : 0.0;
    local[kTimeValues + 3] = fluidNetwork_ != nullptr && comm != nullptr && comm->fluidMapsChanged() ? -1.0 : 0.0;
    double smallest[kTimeValues + 4] = {};
    didodave::checkMpi(MPI_Allreduce(local, smallest, kTimeValues + 4, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD),
                       "MPI_Allreduce", context);
    if (smallest[kTimeValues + 1] != 0.0)
        throw kavoro::Exception(failure.isEmpty() ? QStringLiteral("The breakage selection failed on another rank")
                                                  : failure);
    takeAgreedTimeValues(global, local, smallest);
    stepAgreement_.valid = true;
    stepAgreement_.impermeableJointFailed = smallest[kTimeValues + 2] != 0.0;
    stepAgreement_.fluidMapsChanged = smallest[kTimeValues + 3] != 0.0;
    stepAgreement_.springsBroke = false;
    if (smallest[kTimeValues] == 0.0) return;

    const std::vector<BreakCandidate> all = gatherOnRankZero(mine, rank, size, context);
    const std::vector<LatencyPoint> allPoints =
        latency ? gatherOnRankZero(points, rank, size, context) : std::vector<LatencyPoint>();

    // Rank 0 selects: the springs newly entered in the latency list (in order), then the
    // springs to break.
    std::vector<long long> decided;
    long long counts[2] = {0, 0};
    if (rank == 0) {
        std::map<std::pair<double, std::int64_t>, const BreakCandidate*> candidates;
        std::unordered_map<std::int64_t, int> nodeCounts;
        for (const BreakCandidate& c : all) {
            candidates[{c.key1, c.springGid}] = &c;
            nodeCounts[c.node1Gid] = c.node1Count;
            nodeCounts[c.node2Gid] = c.node2Count;
        }
        std::map<std::int64_t, kavoro::DVect> recent;
        for (const LatencyPoint& p : allPoints) recent.emplace(p.springGid, kavoro::DVect(p.x, p.y, p.z));
        const int minimum = global.getLooseNodeCriterion();
        std::vector<long long> entered, selected;
        for (const auto& [key, c] : candidates) {
            if (latency) {
                const kavoro::DVect m(c->x, c->y, c->z);
                bool near = false;
                for (const auto& [gid, position] : recent) {
                    if (gid == c->springGid) continue;
                    const kavoro::DVect d = m - position;
                    if (c->exclusionRadiusSq > d.dot(d)) {
                        near = true;
                        break;
                    }
                }
                if (near) continue;
                // Entered before the node test, as in one process: a candidate that then fails
                // it still keeps its surroundings from breaking.
                recent[c->springGid] = m;
                entered.push_back(c->springGid);
            }
            int& count1 = nodeCounts[c->node1Gid];
            int& count2 = nodeCounts[c->node2Gid];
            if (count1 > minimum && count2 > minimum) {
                --count1;
                --count2;
                selected.push_back(c->springGid);
            }
        }
        counts[0] = static_cast<long long>(entered.size());
        counts[1] = static_cast<long long>(selected.size());
        decided = entered;
        decided.insert(decided.end(), selected.begin(), selected.end());
    }
    didodave::checkMpi(MPI_Bcast(counts, 2, MPI_LONG_LONG_INT, 0, MPI_COMM_WORLD), "MPI_Bcast", context);
    if (counts[0] < 0 || counts[1] < 0 || counts[0] + counts[1] > INT_MAX)
        throw kavoro::Exception(QStringLiteral("Breakage selection of %1 springs cannot be sent"),
                                static_cast<qlonglong>(counts[0] + counts[1]));
    decided.resize(static_cast<std::size_t>(counts[0] + counts[1]));
    if (!decided.empty())
        didodave::checkMpi(MPI_Bcast(decided.data(), static_cast<int>(decided.size()), MPI_LONG_LONG_INT, 0,
                                     MPI_COMM_WORLD),
                           "MPI_Bcast", context);

    const double now = global.getSimulationTime();
    for (long long k = 0; k < counts[0]; ++k) {
        const qint64 index = domain->getSpringLocalID(decided[static_cast<std::size_t>(k)]);
        if (index >= 0 && index < springs_.size())
            latencyList_.append(LatencyEntry{now, springs_[static_cast<SpringList::Position>(index)]});
    }
    // Each selected spring by its place in the selection, which is the order one process
    // breaks them in.
    std::unordered_map<long long, std::int64_t> selected;
    for (long long k = counts[0]; k < counts[0] + counts[1]; ++k)
        selected.emplace(decided[static_cast<std::size_t>(k)], k - counts[0]);
    // The selected ghost springs held here, which no candidate of this process stands for, by
    // their places: each breaks just before the first own candidate of a later place, so that
    // the breaks (and their events) follow the selection's order.
    std::vector<std::pair<std::int64_t, SpringList::Position>> ghosts;
    const SpringList::Position ghostStart = ownSpringEnd();
    for (long long k = counts[0]; k < counts[0] + counts[1]; ++k) {
        const qint64 index = domain->getSpringLocalID(decided[static_cast<std::size_t>(k)]);
        if (index >= ghostStart && index < springs_.size()) ghosts.emplace_back(k - counts[0], index);
    }
    auto ghost = ghosts.cbegin();
    const auto breakGhostsBefore = [&](std::int64_t place) {
        for (; ghost != ghosts.cend() && ghost->first < place; ++ghost) {
            breakPlace_ = ghost->first;
            breakGhostSpring(global, ghost->second);
            breakPlace_ = kBreakPlaceAfterSelection;
        }
    };
    for (SpringMechRecord* record : ordered) {
        if (const auto it = selected.find(breakOrderId(*record->spring)); it != selected.end()) {
            breakGhostsBefore(it->second);
            breakPlace_ = it->second;
            breakSpring(*record);
            breakPlace_ = kBreakPlaceAfterSelection;
        }
        applySpringForces(*record);
    }
    breakGhostsBefore(kBreakPlaceAfterSelection);
    // A facet that broke here may have lowered this process's mechanical step; the selection's
    // size is rank 0's, so every process takes part or none.
    stepAgreement_.springsBroke = counts[1] > 0;
    if (counts[1] > 0) synchronizeTimestep(global);
}

void Lattice::breakGhostSpring(Global& global, SpringList::Position position) {
    SpringMechRecord record = springRecordBase(global, 0);
    record.spring = springs_[position];
    record.position = position;
    if (record.spring == nullptr || record.spring->isBroken()) return;
    if (!setUpSpring(record, global.materials(), global.getLatticeConstants(), global.getResolution())) return;
    breakSpring(record);
}

void Lattice::localTimeValues(const Global& global, double* local) const {
    const DriverValues& values = global.values();
    // The fourth value is 0 where a break gave a step below the agreed one since the last call.
    local[0] = values.mechanicalTimeStep;
    local[1] = values.simulationTime;
    local[2] = values.timeStep;
    local[3] = stepLowerings_.empty() ? 1.0 : 0.0;
}

void Lattice::takeAgreedTimeValues(Global& global, const double* local, const double* smallest) {
    DriverValues& values = global.values();
    values.mechanicalTimeStep = smallest[0];
    values.simulationTime = smallest[1];
    values.timeStep = smallest[2];
    if (timestep_ == local[2]) timestep_ = smallest[2];
    if (smallest[3] == 0.0) {
        const IMPIDomain* domain = LatticeInterface::me_->MPIDomain();
        reportLoweredSteps(domain->getRank(), domain->getSize(), smallest[1]);
    }
    synchronizedStep_ = smallest[0];
}

void Lattice::synchronizeTimestep(Global& global) {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade == nullptr || !facade->mpiOn()) return;
    const kavoro::TimerScope timer(QStringLiteral("Node forces comm time"));
    double local[kTimeValues];
    localTimeValues(global, local);
    double smallest[kTimeValues] = {};
    didodave::checkMpi(MPI_Allreduce(local, smallest, kTimeValues, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD),
                       "MPI_Allreduce", QStringLiteral("equalising the time steps"));
    takeAgreedTimeValues(global, local, smallest);
}

void Lattice::agreeTimestepAfterStep(Global& global) {
    if (stepAgreement_.valid) return;
    synchronizeTimestep(global);
}

bool Lattice::impermeableJointFailedAnywhere() {
    if (stepAgreement_.valid) return stepAgreement_.impermeableJointFailed;
    const int failed = permeableJointCount();
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade == nullptr || !facade->mpiOn()) return failed > 0;
    int total = 0;
    didodave::checkMpi(MPI_Allreduce(&failed, &total, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
                       QStringLiteral("counting the impermeable joints that failed"));
    return total > 0;
}

void Lattice::reportLoweredSteps(int rank, int size, double time) {
    // One process writes each break that lowers the step below the lowest so far, as it
    // breaks; rank 0 goes through every process's breaks in that order (a spring across a box
    // face is broken by both of its processes, with the same step, and lowers it once).
    const std::vector<StepLowering> all =
        gatherOnRankZero(std::exchange(stepLowerings_, {}), rank, size, QStringLiteral("telling of a lowered step"));
    if (rank != 0) return;
    std::vector<StepLowering> ordered = all;
    std::stable_sort(ordered.begin(), ordered.end(), [](const StepLowering& a, const StepLowering& b) {
        return a.place != b.place ? a.place < b.place : a.step > b.step;
    });
    double lowest = synchronizedStep_;
    for (const StepLowering& lowering : ordered) {
        if (!(lowest > lowering.step)) continue;
        reportLoweredStep(lowest, lowering.step, time);
        lowest = lowering.step;
    }
}

} // namespace voduzavavedur
