// The node ghost exchange: which own nodes go to which process, and the per-step copy of their
// force sums into the ghosts.
#include "mpi/domaincommghost.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "facade/modelfactory.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/timer.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"
#include "wellbore/icluster.h"

#include <QDebug>

#include <algorithm>
#include <climits>
#include <limits>
#include <exception>

namespace didodave {

using voduzavavedur::Global;
using voduzavavedur::ICluster;
using voduzavavedur::IMPIDomain;
using voduzavavedur::Node;
using voduzavavedur::NodeArray;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;

namespace {

const QString kTypeName = QStringLiteral("DomainInterCommunicatorGhostNodes");

// The byte count of records, refused when MPI's int count cannot hold it.
int byteCount(int records, std::size_t recordSize, int peer) {
    const qint64 bytes = qint64(records) * qint64(recordSize);
    if (bytes > INT_MAX)
        throw kavoro::Exception(QStringLiteral("DomainCommGhost: %1 node records for rank %2 exceed one message"),
                                records, peer);
    return static_cast<int>(bytes);
}

// Records between the one copied and the node whose lines are fetched into the cache: the
// nodes at the box faces lie apart in memory, so their latency must overlap.
constexpr qsizetype kNodesAhead = 8;

// Asks for the cache lines of node that a node record is read from or written to: from its
// start (the accessors of the path and cluster are virtual) past its sums to its path and
// cluster.
template <int Write>
[[gnu::always_inline]] inline void prefetchRecordLines(const Node* node) {
    const char* first = reinterpret_cast<const char*>(node);
    const char* last = reinterpret_cast<const char*>(node->momentAccumulators() + 3) + 63;
    for (const char* line = first; line < last; line += 64) __builtin_prefetch(line, Write);
}

// Sent nodes whose rows are summed before their records are packed: their accumulators are
// then still in the first-level cache.
constexpr qint64 kPackBlock = 32;

// The record of node's state as it travels.
[[gnu::always_inline]] inline GhostNodeRecord recordOf(const Node& node) {
    GhostNodeRecord record{};
    for (int a = 0; a < 3; ++a) {
        record.force[a] = node.forceAccumulators()[a].toDouble();
        record.moment[a] = node.momentAccumulators()[a].toDouble();
    }
    record.smallValue = node.intactSpringCount();
    record.pathIndex = node.getPathIndex();
    const ICluster* cluster = node.getConnectivityPath();
    record.clusterId = cluster != nullptr ? cluster->getId() : -1;
    return record;
}

} // namespace

DomainCommGhost::DomainCommGhost(IMPIDomain* domain) : domain_(domain) {
    if (domain == nullptr) {
        errorText_ = kTypeName + QStringLiteral(" :error: pointer to the mpidomain implementation is zero!");
        return;
    }
    if (!domain->isValid()) {
        errorText_ = kTypeName + QStringLiteral(" :error:  mpidomain implementation is not initialized!");
        return;
    }
    rank_ = domain->getRank();
    size_ = domain->getSize();
    fjcomm_ = std::make_unique<FJointCommGhost>(domain);
    sbcomm_ = std::make_unique<SBCommGhost>(domain, this);
    resetLists();
}

DomainCommGhost::~DomainCommGhost() {
    // The buffers of sends still in flight must outlive them.  Every receiver takes its
    // message in its own exchange, so the wait ends; after MPI has ended there is nothing left.
    int initialised = 0, finalised = 0;
    MPI_Initialized(&initialised);
    MPI_Finalized(&finalised);
    if (!pendingSends_.empty() && initialised != 0 && finalised == 0)
        MPI_Waitall(static_cast<int>(pendingSends_.size()), pendingSends_.data(), MPI_STATUSES_IGNORE);
}

void DomainCommGhost::registerWithFacade() {
    voduzavavedur::ModelFactory::createGhostCommunicator =
        [](IMPIDomain* domain) -> voduzavavedur::IDomainInterComm* { return new DomainCommGhost(domain); };
}

bool DomainCommGhost::multiProcess() const { return domain_ != nullptr && domain_->isValid() && size_ > 1; }

void DomainCommGhost::resetLists() {
    completeSends(QStringLiteral("rebuilding the node ghost maps"));
    sendNodes_.clear();
    receiveNodes_.clear();
    sendNodes_.firstChangeHook();
    receiveNodes_.firstChangeHook();
    sendCounts_.assign(static_cast<std::size_t>(std::max(size_, 0)), 0);
    receiveCounts_.assign(static_cast<std::size_t>(std::max(size_, 0)), 0);
    sendBuffer_.clear();
    receiveBuffer_.clear();
    sampleSendBuffer_.clear();
    sampleReceiveBuffer_.clear();
    requests_.clear();
    buildRuns({}, sendRuns_);
    buildRuns({}, receiveRuns_);
    packOrder_.clear();
    runPacks_.assign(1, 0);
}

void DomainCommGhost::buildRuns(const std::vector<qint64>& listed, RowRuns& runs) {
    // Listed nodes next to each other share a run; a run is cut at kLongestRun nodes, so that
    // the runs can be shared among threads.  (Summing the unlisted rows between two listed
    // nodes a few rows apart, to save a call, measured slower: those rows come from memory.)
    constexpr qint64 kLongestRun = 512;
    std::vector<qint64> sorted = listed;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    runs.first.clear();
    runs.end.clear();
    for (qint64 node : sorted) {
        if (!runs.end.empty() && node == runs.end.back() &&
            node + 1 - runs.first[runs.first.size() - 1] <= kLongestRun) {
            runs.end.back() = node + 1;
            continue;
        }
        runs.first.push_back(node);
        runs.end.push_back(node + 1);
    }
    runs.first.firstChangeHook();
}

void DomainCommGhost::gatherAndPackRuns(voduzavavedur::SpringForceGather& gather, Node* const* nodes,
                                        GhostNodeRecord* sendBuffer) {
    RowRuns& runs = sendRuns_;
    if (runs.first.empty()) return;
    const std::pair<qint64, qint64>* packs = packOrder_.data();
    runs.first.runParallel([&](IndexList::Position first, IndexList::Position end) {
        for (IndexList::Position r = first; r < end; ++r) {
            const auto k = static_cast<std::size_t>(r);
            std::size_t pack = runPacks_[k];
            const std::size_t runPackEnd = runPacks_[k + 1];
            for (qint64 block = runs.first[k]; block < runs.end[k]; block += kPackBlock) {
                const qint64 blockEnd = std::min(runs.end[k], block + kPackBlock);
                // The lines of the record beyond the accumulators, which the sums do not fetch.
                for (qint64 i = block; i < blockEnd; ++i) {
                    const Node* node = nodes[i];
                    __builtin_prefetch(node);
                    __builtin_prefetch(node->momentAccumulators() + 3);
                }
                gather.gatherNodes(nodes, block, blockEnd);
                for (; pack < runPackEnd && packs[pack].first < blockEnd; ++pack)
                    sendBuffer[packs[pack].second] = recordOf(*nodes[packs[pack].first]);
            }
        }
    });
    markRuns(runs, gather);
}

void DomainCommGhost::markRuns(const RowRuns& runs, voduzavavedur::SpringForceGather& gather) {
    // Runs from the gather's summed end on are left out already (the runs are in node order).
    for (std::size_t k = 0; k < runs.end.size() && runs.first[k] < gather.summedNodeEnd(); ++k)
        gather.markGathered(runs.first[k], runs.end[k]);
}

void DomainCommGhost::boundary() {
    if (!multiProcess()) return;
    const Global* global = Global::instance;
    voduzavavedur::Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    // Every rank runs the same model, so either all ranks go on or none does; checked all the
    // same, since a rank leaving alone would leave the others waiting.
    const bool ready = everyRankSucceeded(lattice != nullptr, QStringLiteral("checking for a lattice before the "
                                                                             "node ghost maps"));
    if (!ready) {
        errorText_ = kTypeName + (global == nullptr ? QStringLiteral(" :error:boundary():  Global::instance() returns "
                                                                     "null!")
                                                    : QStringLiteral(" :error:boundary():  Global::instance()->L() "
                                                                     "returns null!"));
        return;
    }
    boundary(lattice->getNodes(), lattice->getSprings());
    boundarySubLattice(global->subLattice());
    boundaryFluid(global->fluidNetwork());
}

void DomainCommGhost::boundarySubLattice(voduzavavedur::SBLattice* subLattice) {
    if (!multiProcess() || !sbcomm_) return;
    const QString context = QStringLiteral("building the sub-lattice ghost maps");
    static const NodeArray noNodes;
    const bool mine = subLattice != nullptr && subLattice->active();
    // Whether the sub-lattice is on is a property of the model, the same on every process;
    // agreed all the same, since a process going on alone would wait in the collectives below.
    const bool anyActive = !everyRankSucceeded(!mine, context);
    if (!anyActive) {
        sbcomm_->clear();
        sbcomm_->updateSendMultiMap(noNodes);
        sbcomm_->updatReceiveMultiMap(noNodes);
        return;
    }
    QString failure;
    try {
        sbcomm_->clear();
        if (mine) {
            voduzavavedur::GridSB& grid = subLattice->gridSB();
            NodeArray& nodes = grid.nodes();
            for (voduzavavedur::Node* node : nodes)
                if (node != nullptr) static_cast<voduzavavedur::NodeSB*>(node)->setRemoteMark(true);
            for (voduzavavedur::ZoneSB* zone : grid.zones()) {
                for (voduzavavedur::ISpring* s : zone->getSprings()) {
                    auto* spring = static_cast<voduzavavedur::SpringSB*>(s);
                    spring->setRemote(0);
                    sbcomm_->checkBoundarySprings(spring, nodes);
                }
            }
            sbcomm_->updateSendMultiMap(nodes);
            sbcomm_->updatReceiveMultiMap(nodes);
        } else {
            sbcomm_->updateSendMultiMap(noNodes);
            sbcomm_->updatReceiveMultiMap(noNodes);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!everyRankSucceeded(failure.isEmpty(), context)) {
        // No half-built maps: the next exchange sends and expects nothing.
        sbcomm_->clear();
        sbcomm_->updateSendMultiMap(noNodes);
        sbcomm_->updatReceiveMultiMap(noNodes);
        throw kavoro::Exception(failure.isEmpty()
                                    ? QStringLiteral("DomainCommGhost::boundary: the sub-lattice maps failed on "
                                                     "another rank")
                                    : QStringLiteral("DomainCommGhost::boundary: %1").arg(failure));
    }
    const qint64 sends = sumOnRankZero(sbcomm_->sendBufferSize(), context);
    const qint64 receives = sumOnRankZero(sbcomm_->receiveBufferSize(), context);
    if (rank_ == 0)
        qDebug() << "\n Size of receive buffer(for SB nodes) = " << receives
                 << ",  Size of send buffer(for SB nodes) = " << sends << "\n";
}

void DomainCommGhost::communicateSB() {
    if (multiProcess() && sbcomm_) sbcomm_->communicate();
}

void DomainCommGhost::addSpringSB(voduzavavedur::SpringSB* spring) {
    if (sbcomm_) sbcomm_->checkBoundarySprings(spring);
}

void DomainCommGhost::removeSpringSB(voduzavavedur::SpringSB* spring) {
    if (spring == nullptr || !sbcomm_) return;
    const qint64 a = spring->end1();
    const qint64 b = spring->end2();
    sbcomm_->removeFromBoundaryMaps(a);
    sbcomm_->removeFromBoundaryMaps(b);
    // An end may still be the end of another spring across a box face, whose ghost would no
    // longer be refreshed: those springs register their ends again.  Springs leave rarely, so
    // a pass over the grid's springs is affordable here.
    const Global* global = Global::instance;
    voduzavavedur::SBLattice* sub = global != nullptr ? global->subLattice() : nullptr;
    if (sub == nullptr) return;
    voduzavavedur::GridSB& grid = sub->gridSB();
    for (voduzavavedur::ZoneSB* zone : grid.zones())
        for (voduzavavedur::ISpring* s : zone->getSprings()) {
            auto* other = static_cast<voduzavavedur::SpringSB*>(s);
            if (other == spring || other->isInactive()) continue;
            if (other->end1() == a || other->end1() == b || other->end2() == a || other->end2() == b)
                sbcomm_->checkBoundarySprings(other, grid.nodes());
        }
}

void DomainCommGhost::updateSBMultiMaps() {
    if (!sbcomm_) return;
    sbcomm_->updateSendMultiMap();
    sbcomm_->updatReceiveMultiMap();
}

std::int64_t DomainCommGhost::exchangeLinkChanges(const std::vector<voduzavavedur::LinkChange>& own,
                                                  std::vector<voduzavavedur::LinkChange>& ghosts) {
    using voduzavavedur::LinkChange;
    ghosts.clear();
    if (!multiProcess()) return 0;
    const QString context = QStringLiteral("exchanging the cluster links of the ghost nodes");
    const auto byNode = [](const LinkChange& c, std::int64_t node) { return c.node < node; };
    // The buffers are kept from step to step.
    std::vector<LinkChangeRecord>& send = linkSend_;
    std::vector<int>& sendBytes = linkSendBytes_;
    std::vector<int>& receiveBytes = linkReceiveBytes_;
    send.clear();
    sendBytes.assign(static_cast<std::size_t>(size_), 0);
    receiveBytes.assign(static_cast<std::size_t>(size_), 0);
    std::size_t offset = 0;
    for (int r = 0; r < size_; ++r) {
        const auto count = static_cast<std::size_t>(sendCounts_[static_cast<std::size_t>(r)]);
        const std::size_t before = send.size();
        if (!own.empty())
            for (std::size_t k = 0; k < count; ++k) {
                const qint64 node = sendNodes_[offset + k];
                for (auto it = std::lower_bound(own.begin(), own.end(), node, byNode);
                     it != own.end() && it->node == node; ++it)
                    send.push_back({static_cast<qint64>(k), it->position, it->pathIndex, it->clusterId});
            }
        offset += count;
        const std::size_t bytes = (send.size() - before) * sizeof(LinkChangeRecord);
        if (bytes > static_cast<std::size_t>(INT_MAX))
            throw kavoro::Exception(QStringLiteral("DomainCommGhost: too many link changes for rank %1"), r);
        sendBytes[static_cast<std::size_t>(r)] = static_cast<int>(bytes);
    }
    long long mine = static_cast<long long>(send.size()), all = 0;
    checkMpi(MPI_Allreduce(&mine, &all, 1, MPI_LONG_LONG, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce", context);
    if (all == 0) return 0;
    checkMpi(MPI_Alltoall(sendBytes.data(), 1, MPI_INT, receiveBytes.data(), 1, MPI_INT, MPI_COMM_WORLD),
             "MPI_Alltoall", context);
    std::vector<int>& sendOffsets = linkSendOffsets_;
    std::vector<int>& receiveOffsets = linkReceiveOffsets_;
    sendOffsets.assign(static_cast<std::size_t>(size_), 0);
    receiveOffsets.assign(static_cast<std::size_t>(size_), 0);
    long long sent = 0, received = 0;
    for (int r = 0; r < size_; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (receiveBytes[i] < 0 || receiveBytes[i] % static_cast<int>(sizeof(LinkChangeRecord)) != 0)
            throw kavoro::Exception(QStringLiteral("DomainCommGhost: rank %1 announced %2 bytes of link changes"), r,
                                    receiveBytes[i]);
        sendOffsets[i] = static_cast<int>(sent);
        receiveOffsets[i] = static_cast<int>(received);
        sent += sendBytes[i];
        received += receiveBytes[i];
        if (received > INT_MAX)
            throw kavoro::Exception(QStringLiteral("DomainCommGhost: too many link changes to receive"));
    }
    std::vector<LinkChangeRecord>& receive = linkReceive_;
    receive.resize(static_cast<std::size_t>(received) / sizeof(LinkChangeRecord));
    checkMpi(MPI_Alltoallv(send.data(), sendBytes.data(), sendOffsets.data(), MPI_BYTE, receive.data(),
                           receiveBytes.data(), receiveOffsets.data(), MPI_BYTE, MPI_COMM_WORLD),
             "MPI_Alltoallv", context);
    // The changes from rank r name places in the block of receiveNodes_ that rank r fills.
    std::size_t block = 0, next = 0;
    ghosts.reserve(receive.size());
    for (int r = 0; r < size_; ++r) {
        const auto count = static_cast<qint64>(receiveCounts_[static_cast<std::size_t>(r)]);
        const std::size_t records = static_cast<std::size_t>(receiveBytes[static_cast<std::size_t>(r)]) / sizeof(LinkChangeRecord);
        for (std::size_t k = 0; k < records; ++k, ++next) {
            const LinkChangeRecord& record = receive[next];
            if (record.slot < 0 || record.slot >= count)
                throw kavoro::Exception(QStringLiteral("DomainCommGhost: rank %1 sent a link change for place %2 of %3"),
                                        r, record.slot, count);
            ghosts.push_back({receiveNodes_[block + static_cast<std::size_t>(record.slot)], record.position,
                              record.pathIndex, record.clusterId});
        }
        block += static_cast<std::size_t>(count);
    }
    std::sort(ghosts.begin(), ghosts.end(), [](const LinkChange& a, const LinkChange& b) {
        return a.node != b.node ? a.node < b.node : a.position < b.position;
    });
    return all;
}

void DomainCommGhost::boundaryFluid(voduzavavedur::FluidJoint* network) {
    if (!multiProcess() || !fjcomm_) return;
    const QString context = QStringLiteral("building the fluid-joint ghost maps");
    static const voduzavavedur::FJointList noJoints;
    const voduzavavedur::FJointList& joints = network != nullptr ? network->fjoints() : noJoints;
    QString failure;
    try {
        fjcomm_->clear();
        if (network != nullptr) {
            for (voduzavavedur::FJoint* joint : network->fjoints()) fjcomm_->checkBoundaryFJoint(joint);
            for (voduzavavedur::Pipe* pipe : network->pipes()) fjcomm_->checkBoundaryPipe(pipe);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    bool built = everyRankSucceeded(failure.isEmpty(), context);
    if (built) {
        // Collective, and fails on every rank or none: each rank learns which joints its
        // neighbours send it.
        try {
            fjcomm_->updateMultiMaps(joints);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
            built = false;
        }
    }
    if (!built) {
        // No half-built maps: the next exchange sends and expects nothing.
        fjcomm_->clear();
        fjcomm_->updateMultiMaps(noJoints);
        throw kavoro::Exception(failure.isEmpty()
                                    ? QStringLiteral("DomainCommGhost::boundary: the fluid-joint maps failed on "
                                                     "another rank")
                                    : QStringLiteral("DomainCommGhost::boundary: %1").arg(failure));
    }
    const qint64 sends = sumOnRankZero(fjcomm_->sendBufferSize(), context);
    const qint64 receives = sumOnRankZero(fjcomm_->receiveBufferSize(), context);
    if (rank_ == 0 && network != nullptr)
        qDebug() << "\n Size of receive buffer(FJoint total) = " << receives
                 << ",  Size of send buffer(FJoint total) = " << sends << "\n";
}

void DomainCommGhost::addFJoint(voduzavavedur::FJoint* joint) {
    if (fjcomm_) fjcomm_->checkBoundaryFJoint(joint);
}

void DomainCommGhost::addPipe(voduzavavedur::Pipe* pipe) {
    if (fjcomm_) fjcomm_->checkBoundaryPipe(pipe);
}

void DomainCommGhost::boundary(const NodeArray& nodes, const SpringList& springs) {
    (void)springs;  // which nodes travel follows from the nodes each process holds
    if (!multiProcess()) return;
    resetLists();
    const qint64 ownCount = domain_->getOwnNodeCount();
    const QString context = QStringLiteral("building the node ghost maps");
    const auto rankIndex = [](int r) { return static_cast<std::size_t>(r); };
    QString failure;

    // This process's ghost nodes by global id: every neighbour is asked for all of them and
    // answers with those it owns.
    std::vector<long long> ghostIds;
    try {
        if (ownCount < 0 || ownCount > nodes.size())
            throw kavoro::Exception(QStringLiteral("%1 own nodes of %2"), ownCount, static_cast<qint64>(nodes.size()));
        for (NodeArray::Position i = ownCount; i < nodes.size(); ++i) {
            if (nodes[i] == nullptr) continue;
            const qint64 id = domain_->getNodeGlobalID(i);
            if (id < 0) throw kavoro::Exception(QStringLiteral("ghost node %1 has no global id"), static_cast<qint64>(i));
            ghostIds.push_back(id);
        }
        std::sort(ghostIds.begin(), ghostIds.end());
        if (std::adjacent_find(ghostIds.begin(), ghostIds.end()) != ghostIds.end())
            throw kavoro::Exception(QStringLiteral("two ghost nodes share a global id"));
        if (ghostIds.size() > static_cast<std::size_t>(INT_MAX / int(sizeof(GhostNodeRecord))))
            throw kavoro::Exception(QStringLiteral("too many ghost nodes"));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
        ghostIds.clear();
    }
    voduzavavedur::RankList neighbours;
    domain_->getNeighborRanks(neighbours);
    std::vector<int> requestCounts(rankIndex(size_), 0), requestedCounts(rankIndex(size_), 0);
    for (int r : neighbours)
        if (r >= 0 && r < size_ && r != rank_) requestCounts[rankIndex(r)] = static_cast<int>(ghostIds.size());

    // Round 1: every pair agrees on its request counts at once, so that a process with no
    // ghosts still answers the requests it receives and nobody waits for a message never sent.
    checkMpi(MPI_Alltoall(requestCounts.data(), 1, MPI_INT, requestedCounts.data(), 1, MPI_INT, MPI_COMM_WORLD),
             "MPI_Alltoall", context);
    std::vector<std::vector<long long>> requested(rankIndex(size_));
    std::vector<MPI_Request> requests;
    requests.reserve(rankIndex(size_));
    for (int r = 0; r < size_; ++r) {
        if (requestCounts[rankIndex(r)] == 0) continue;
        requests.emplace_back();
        checkMpi(MPI_Isend(ghostIds.data(), requestCounts[rankIndex(r)], MPI_LONG_LONG_INT, r, kRequestTag,
                           MPI_COMM_WORLD, &requests.back()),
                 "MPI_Isend", context);
    }
    for (int r = 0; r < size_; ++r) {
        const int c = requestedCounts[rankIndex(r)];
        if (c == 0) continue;
        requested[rankIndex(r)].resize(rankIndex(c));
        checkMpi(MPI_Recv(requested[rankIndex(r)].data(), c, MPI_LONG_LONG_INT, r, kRequestTag, MPI_COMM_WORLD,
                          MPI_STATUS_IGNORE),
                 "MPI_Recv", context);
    }
    if (!requests.empty())
        checkMpi(MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE), "MPI_Waitall",
                 context);

    // Each process sends the requested nodes it owns, in the requester's order.
    std::vector<long long> claimedIds;
    for (int r = 0; r < size_; ++r) {
        int count = 0;
        for (long long id : requested[rankIndex(r)]) {
            const qint64 local = domain_->getNodeLocalID(id);
            if (local < 0 || local >= ownCount || nodes[local] == nullptr) continue;
            sendNodes_.push_back(local);
            claimedIds.push_back(id);
            ++count;
        }
        sendCounts_[rankIndex(r)] = count;
    }

    // Round 2: the owners tell each requester which of its ghosts they send.
    checkMpi(MPI_Alltoall(sendCounts_.data(), 1, MPI_INT, receiveCounts_.data(), 1, MPI_INT, MPI_COMM_WORLD),
             "MPI_Alltoall", context);
    qint64 receiveTotal = 0;
    for (int c : receiveCounts_) receiveTotal += c;
    std::vector<long long> receivedIds(static_cast<std::size_t>(receiveTotal));
    requests.clear();
    qint64 offset = 0;
    for (int r = 0; r < size_; ++r) {
        const int c = sendCounts_[rankIndex(r)];
        if (c == 0) continue;
        requests.emplace_back();
        checkMpi(MPI_Isend(claimedIds.data() + offset, c, MPI_LONG_LONG_INT, r, kIdTag, MPI_COMM_WORLD,
                           &requests.back()),
                 "MPI_Isend", context);
        offset += c;
    }
    offset = 0;
    for (int r = 0; r < size_; ++r) {
        const int c = receiveCounts_[rankIndex(r)];
        if (c == 0) continue;
        checkMpi(MPI_Recv(receivedIds.data() + offset, c, MPI_LONG_LONG_INT, r, kIdTag, MPI_COMM_WORLD,
                          MPI_STATUS_IGNORE),
                 "MPI_Recv", context);
        offset += c;
    }
    if (!requests.empty())
        checkMpi(MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE), "MPI_Waitall",
                 context);

    // Every ghost must have exactly one owner among the neighbours; an id that names no ghost
    // here would index nothing.
    std::vector<char> claimed(nodes.size() > 0 ? static_cast<std::size_t>(nodes.size()) : 0, 0);
    offset = 0;
    for (int r = 0; r < size_ && failure.isEmpty(); ++r) {
        const int c = receiveCounts_[rankIndex(r)];
        for (int k = 0; k < c; ++k) {
            const qint64 id = receivedIds[static_cast<std::size_t>(offset + k)];
            const qint64 local = domain_->getNodeLocalID(id);
            if (local < ownCount || local >= nodes.size()) {
                failure = QStringLiteral("rank %1 sends node %2, which rank %3 does not hold as a ghost")
                              .arg(r)
                              .arg(id)
                              .arg(rank_);
                break;
            }
            if (claimed[static_cast<std::size_t>(local)] != 0) {
                failure = QStringLiteral("node %1 of rank %2 has two owners").arg(id).arg(rank_);
                break;
            }
            claimed[static_cast<std::size_t>(local)] = 1;
            receiveNodes_.push_back(local);
        }
        offset += c;
    }
    for (NodeArray::Position i = ownCount; i < nodes.size() && failure.isEmpty(); ++i) {
        if (nodes[i] != nullptr && claimed[static_cast<std::size_t>(i)] == 0)
            failure = QStringLiteral("ghost node %1 of rank %2 has no owner among its neighbours")
                          .arg(domain_->getNodeGlobalID(i))
                          .arg(rank_);
    }
    const bool everyone = everyRankSucceeded(failure.isEmpty(), QStringLiteral("agreeing on the node ghost maps"));
    if (!everyone) {
        resetLists();
        throw kavoro::Exception(failure.isEmpty()
                                    ? QStringLiteral("DomainCommGhost::boundary: the node ghost maps failed on another "
                                                     "rank")
                                    : QStringLiteral("DomainCommGhost::boundary: %1").arg(failure));
    }

    buildRuns(std::vector<qint64>(sendNodes_.begin(), sendNodes_.end()), sendRuns_);
    buildRuns(std::vector<qint64>(receiveNodes_.begin(), receiveNodes_.end()), receiveRuns_);
    // A node sent to several neighbours has a record for each; the runs are in node order.
    packOrder_.clear();
    packOrder_.reserve(sendNodes_.size());
    for (std::size_t i = 0; i < sendNodes_.size(); ++i) packOrder_.emplace_back(sendNodes_[i], qint64(i));
    std::sort(packOrder_.begin(), packOrder_.end());
    runPacks_.assign(1, 0);
    for (std::size_t k = 0; k < sendRuns_.end.size(); ++k) {
        const qint64 runEnd = sendRuns_.end[k];
        runPacks_.push_back(static_cast<std::size_t>(
            std::lower_bound(packOrder_.begin(), packOrder_.end(), std::make_pair(runEnd, qint64(0))) -
            packOrder_.begin()));
    }
    sendBuffer_.resize(sendNodes_.size());
    receiveBuffer_.resize(receiveNodes_.size());
    sampleSendBuffer_.resize(sendNodes_.size());
    sampleReceiveBuffer_.resize(receiveNodes_.size());
    requests_.reserve(rankIndex(size_));
    sendNodes_.firstChangeHook();
    receiveNodes_.firstChangeHook();

    const qint64 sends = sumOnRankZero(static_cast<qint64>(sendNodes_.size()), context);
    const qint64 receives = sumOnRankZero(static_cast<qint64>(receiveNodes_.size()), context);
    if (rank_ == 0)
        qDebug() << "\n Size of receive buffer(total) = " << receives << ",  Size of send buffer(total) = " << sends
                 << "\n";
}

void DomainCommGhost::communicateNodeForces() {
    if (!multiProcess()) return;
    const Global* global = Global::instance;
    voduzavavedur::Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    // The lists are empty until a boundary found a lattice, so there is nothing to copy.
    if (lattice == nullptr) return;
    communicateNodeForces(lattice->getNodes(), lattice->getClusters(), lattice->pendingForceGather());
}

void DomainCommGhost::startNodeForces() {
    if (!multiProcess()) return;
    const Global* global = Global::instance;
    voduzavavedur::Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (lattice == nullptr) return;
    startNodeForces(lattice->getNodes(), lattice->pendingForceGather());
}

void DomainCommGhost::finishNodeForces() {
    if (!nodeForcesInFlight_) return;
    const Global* global = Global::instance;
    voduzavavedur::Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (lattice == nullptr)
        throw kavoro::Exception(QStringLiteral("DomainCommGhost: the lattice of a node exchange in flight is gone"));
    finishNodeForces(lattice->getNodes(), lattice->getClusters());
}

void DomainCommGhost::communicateNodeForces(NodeArray& nodes, const std::vector<ICluster*>& clusters,
                                            voduzavavedur::SpringForceGather* pendingGather) {
    startNodeForces(nodes, pendingGather);
    finishNodeForces(nodes, clusters);
}

void DomainCommGhost::startNodeForces(NodeArray& nodes, voduzavavedur::SpringForceGather* pendingGather) {
    if (!multiProcess()) return;
    if (nodeForcesInFlight_)
        throw kavoro::Exception(QStringLiteral("DomainCommGhost: a node exchange started before the last one finished"));
    const QString context = QStringLiteral("exchanging the ghost node forces");
    GhostNodeRecord* sendBuffer = sendBuffer_.data();
    // The last exchange's sends may still read the buffer.
    completeSends(context);

    // The sent nodes take their rows now, and the motion leaves them out: the accumulators
    // then hold what is sent, and each row is summed once.  The ghosts take their owners' sums,
    // which hold every spring, so the motion leaves their rows out too.
    if (pendingGather != nullptr) {
        gatherAndPackRuns(*pendingGather, nodes.data(), sendBuffer);
        markRuns(receiveRuns_, *pendingGather);
    } else if (!sendNodes_.empty()) {
        sendNodes_.runParallel([&](IndexList::Position first, IndexList::Position end) {
            for (IndexList::Position i = first; i < end; ++i) {
                if (i + kNodesAhead < end)
                    prefetchRecordLines<0>(nodes[sendNodes_[static_cast<std::size_t>(i + kNodesAhead)]]);
                sendBuffer[i] = recordOf(*nodes[sendNodes_[static_cast<std::size_t>(i)]]);
            }
        });
    }

    postRecords(sendBuffer, receiveBuffer_.data(), sizeof(GhostNodeRecord), kNodeTag, context);
    nodeForcesInFlight_ = true;
}

void DomainCommGhost::finishNodeForces(NodeArray& nodes, const std::vector<ICluster*>& clusters) {
    if (!nodeForcesInFlight_) return;
    nodeForcesInFlight_ = false;
    waitRecords(QStringLiteral("exchanging the ghost node forces"), true);
    const GhostNodeRecord* receiveBuffer = receiveBuffer_.data();
    if (!receiveNodes_.empty()) {
        receiveNodes_.runParallel([&](IndexList::Position first, IndexList::Position end) {
            for (IndexList::Position i = first; i < end; ++i) {
                if (i + kNodesAhead < end)
                    prefetchRecordLines<1>(nodes[receiveNodes_[static_cast<std::size_t>(i + kNodesAhead)]]);
                Node& node = *nodes[receiveNodes_[static_cast<std::size_t>(i)]];
                const GhostNodeRecord& record = receiveBuffer[i];
                for (int a = 0; a < 3; ++a) {
                    node.forceAccumulators()[a].fromDouble(record.force[a]);
                    node.momentAccumulators()[a].fromDouble(record.moment[a]);
                }
                node.setIntactSpringCount(record.smallValue);
                voduzavavedur::acquireSpinLock(node.lockWord());
                node.setPathIndex(record.pathIndex);
                voduzavavedur::releaseSpinLock(node.lockWord());
                ICluster* cluster = FJointCommGhost::clusterOfId(clusters, record.clusterId);
                node.setConnectivityPath(cluster, cluster != nullptr ? static_cast<std::uint64_t>(record.clusterId) : 0);
            }
        });
    }
}

qint64 DomainCommGhost::firstReceivedNode() const {
    if (!multiProcess() || receiveRuns_.first.empty()) return std::numeric_limits<qint64>::max();
    return receiveRuns_.first[0];
}

void DomainCommGhost::completeSends(const QString& context) {
    if (pendingSends_.empty()) return;
    const int code = MPI_Waitall(static_cast<int>(pendingSends_.size()), pendingSends_.data(), MPI_STATUSES_IGNORE);
    pendingSends_.clear();
    checkMpi(code, "MPI_Waitall", context);
}

void DomainCommGhost::exchangeRecords(const void* send, void* receive, std::size_t recordSize, int tag,
                                      const QString& context) {
    // The requests of a node exchange in flight would be lost.
    if (nodeForcesInFlight_)
        throw kavoro::Exception(QStringLiteral("DomainCommGhost: %1 while a node exchange is in flight"), context);
    postRecords(send, receive, recordSize, tag, context);
    waitRecords(context);
}

void DomainCommGhost::postRecords(const void* send, void* receive, std::size_t recordSize, int tag,
                                  const QString& context) {
    const auto* sendBytes = static_cast<const char*>(send);
    auto* receiveBytes = static_cast<char*>(receive);
    kavoro::Timer::start(QStringLiteral("MPI comm time"));
    struct Stop {
        ~Stop() { kavoro::Timer::stop(QStringLiteral("MPI comm time")); }
    } stop;
    // The send buffers of the last node exchange may be written again only once its sends
    // are complete.
    completeSends(context);
    requests_.clear();
    postedReceives_ = 0;
    // Every receive is posted before the first send, so that each message can go straight into
    // its place and the messages of all neighbours travel at once, rather than one neighbour's
    // after another's.  The receives come first in the requests.
    qint64 offset = 0;
    for (int r = 0; r < size_; ++r) {
        const int c = receiveCounts_[static_cast<std::size_t>(r)];
        if (c == 0) continue;
        requests_.emplace_back();
        const int code = MPI_Irecv(receiveBytes + offset * qint64(recordSize), byteCount(c, recordSize, r), MPI_CHAR,
                                   r, tag, MPI_COMM_WORLD, &requests_.back());
        // The facade reports a failed receive and ends the job.
        if (code != MPI_SUCCESS) throw code;
        offset += c;
    }
    postedReceives_ = requests_.size();
    offset = 0;
    for (int r = 0; r < size_; ++r) {
        const int c = sendCounts_[static_cast<std::size_t>(r)];
        if (c == 0) continue;
        requests_.emplace_back();
        // MPI takes a non-const buffer in its older bindings; the send only reads it.
        checkMpi(MPI_Isend(const_cast<char*>(sendBytes) + offset * qint64(recordSize), byteCount(c, recordSize, r),
                           MPI_CHAR, r, tag, MPI_COMM_WORLD, &requests_.back()),
                 "MPI_Isend", context);
        offset += c;
    }
}

void DomainCommGhost::waitRecords(const QString& context, bool leaveSends) {
    kavoro::Timer::start(QStringLiteral("MPI comm time"));
    struct Stop {
        ~Stop() { kavoro::Timer::stop(QStringLiteral("MPI comm time")); }
    } stop;
    if (leaveSends) {
        // A send completes only once its receiver has taken the message, which may be long
        // after this process has what it needs; the next exchange waits for it.
        pendingSends_.assign(requests_.begin() + static_cast<std::ptrdiff_t>(postedReceives_), requests_.end());
        requests_.resize(postedReceives_);
    }
    if (requests_.empty()) return;
    statuses_.resize(requests_.size());
    const int code = MPI_Waitall(static_cast<int>(requests_.size()), requests_.data(), statuses_.data());
    requests_.clear();
    if (code == MPI_SUCCESS) return;
    // A failed receive is reported as its error code, as the facade expects; a failed send as
    // the checked call's exception.
    if (code == MPI_ERR_IN_STATUS) {
        for (std::size_t k = 0; k < postedReceives_; ++k) {
            const int error = statuses_[k].MPI_ERROR;
            if (error != MPI_SUCCESS && error != MPI_ERR_PENDING) throw error;
        }
    } else {
        throw code;
    }
    checkMpi(code, "MPI_Waitall", context);
}

void DomainCommGhost::communicateNodeSamples() {
    if (!multiProcess()) return;
    const Global* global = Global::instance;
    voduzavavedur::Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (lattice == nullptr) return;
    communicateNodeSamples(lattice->getNodes());
}

void DomainCommGhost::communicateNodeSamples(NodeArray& nodes) {
    if (!multiProcess()) return;
    const QString context = QStringLiteral("exchanging the ghost node samples");
    GhostSampleRecord* sendBuffer = sampleSendBuffer_.data();
    GhostSampleRecord* receiveBuffer = sampleReceiveBuffer_.data();
    if (!sendNodes_.empty()) {
        sendNodes_.runParallel([&](IndexList::Position first, IndexList::Position end) {
            for (IndexList::Position i = first; i < end; ++i) {
                const Node& node = *nodes[sendNodes_[static_cast<std::size_t>(i)]];
                GhostSampleRecord record{};
                record.temperatureSum = node.temperatureSum();
                record.pressureSum = node.rawPressureSum();
                record.count = node.temperatureSampleCount();
                sendBuffer[i] = record;
            }
        });
    }
    exchangeRecords(sendBuffer, receiveBuffer, sizeof(GhostSampleRecord), kSampleTag, context);
    if (!receiveNodes_.empty()) {
        receiveNodes_.runParallel([&](IndexList::Position first, IndexList::Position end) {
            for (IndexList::Position i = first; i < end; ++i) {
                Node& node = *nodes[receiveNodes_[static_cast<std::size_t>(i)]];
                const GhostSampleRecord& record = receiveBuffer[i];
                node.setSamples(record.temperatureSum, record.pressureSum, record.count);
            }
        });
    }
}

void DomainCommGhost::communicateFJ() {
    if (multiProcess() && fjcomm_) fjcomm_->communicate();
}

void DomainCommGhost::communicateFJPressure() {
    if (!multiProcess() || !fjcomm_) return;
    const Global* global = Global::instance;
    voduzavavedur::FluidJoint* network = global != nullptr ? global->fluidNetwork() : nullptr;
    voduzavavedur::Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    static const voduzavavedur::FJointList noJoints;
    static const std::vector<ICluster*> noClusters;
    fjcomm_->communicatePressure(network != nullptr ? network->fjoints() : noJoints,
                                 lattice != nullptr ? lattice->getClusters() : noClusters);
}

void DomainCommGhost::updateFJMultiMaps() {
    if (!fjcomm_) return;
    const Global* global = Global::instance;
    voduzavavedur::FluidJoint* network = global != nullptr ? global->fluidNetwork() : nullptr;
    if (network != nullptr) fjcomm_->updateMultiMaps(network->fjoints());
}

bool DomainCommGhost::fluidMapsChanged() const {
    if (!fjcomm_) return false;
    const Global* global = Global::instance;
    const voduzavavedur::FluidJoint* network = global != nullptr ? global->fluidNetwork() : nullptr;
    return network != nullptr && fjcomm_->needsUpdate(network->fjoints());
}

void DomainCommGhost::dumpFJMaps() const {
    if (!multiProcess() || !fjcomm_) return;
    qDebug().noquote() << fjcomm_->boundaryMapsListing(rank_) << QStringLiteral("\n");
}

} // namespace didodave
