// Registration and exchange of ghost sub-lattice nodes.
#include "mpi/sbcommghost.h"

#include "driver/global.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/timer.h"
#include "sublattice/isublattice.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace didodave {

using voduzavavedur::Global;
using voduzavavedur::NodeArray;
using voduzavavedur::NodeSB;
using voduzavavedur::RankList;
using voduzavavedur::SpringSB;

namespace {

// The two timers nest: this one covers packing, messages and unpacking in communicate, the next
// one only the messages, so its time is contained in this one. The agreement step before them is
// in neither.
const QString kCommTimer = QStringLiteral("SB comm time");
const QString kMpiTimer = QStringLiteral("SB MPI comm time");

// A bad index throws, but a removed node comes back as null, and the caller must deal with it:
// checkBoundarySprings treats such an end as not owned, buildWorkList refuses it.
NodeSB* gridNode(const NodeArray& nodes, qint64 index) {
    if (index < 0 || index >= nodes.size()) throw std::out_of_range("invalid vector<T> subscript");
    // Every entry of the sub-lattice grid's node list is a NodeSB (or null once removed).
    return static_cast<NodeSB*>(nodes[static_cast<NodeArray::Position>(index)]);
}

} // namespace

// A bad argument does not throw. The constructor stores a message in errorText_ and returns before
// it reads rank_ and size_ from the domain or sizes the per-rank arrays, so callers have to look
// at the error text.
SBCommGhost::SBCommGhost(voduzavavedur::IMPIDomain* domain, voduzavavedur::IDomainInterComm* comm)
    : domain_(domain), comm_(comm) {
    sendList_.setChunkSize(WorkList::kDefaultChunkSize);
    receiveList_.setChunkSize(WorkList::kDefaultChunkSize);
    if (domain == nullptr) {
        errorText_ = QStringLiteral("SBCommGhost constructor : domain pointer is NULL");
        return;
    }
    if (!domain->isValid()) {
        errorText_ = QStringLiteral("SBCommGhost constructor : mpi domain is not valid");
        return;
    }
    if (comm == nullptr) {
        errorText_ = QStringLiteral("SBCommGhost constructor : comm pointer is NULL");
        return;
    }
    rank_ = domain->getRank();
    size_ = domain->getSize();
    // A negative size would turn into a huge unsigned length, hence the lower bound of 0.
    const auto ranks = static_cast<std::size_t>(std::max(size_, 0));
    sendCounts_.assign(ranks, 0);
    receiveCounts_.assign(ranks, 0);
    sendOffsets_.assign(ranks, 0);
    receiveOffsets_.assign(ranks, 0);
}

SBCommGhost::~SBCommGhost() { clear(); }

// A single process has no neighbour to exchange with, so size_ must exceed 1. The domain's
// validity is asked again on each call, not remembered from construction.
bool SBCommGhost::exchangeReady() const {
    return domain_ != nullptr && comm_ != nullptr && rank_ >= 0 && size_ > 1 && domain_->isValid();
}

void SBCommGhost::clear() {
    // Emptying a map that was already empty changes nothing, so a list built from it stays
    // current. The work lists themselves are not touched here and keep their old node pointers
    // until the next build.
    if (!sendMap_.empty()) sendStale_ = true;
    if (!receiveMap_.empty()) receiveStale_ = true;
    sendMap_.clear();
    receiveMap_.clear();
    sendNodeKeys_.clear();
    receiveNodeKeys_.clear();
}

// ---------------------------------------------------------------- registration

bool SBCommGhost::checkRegistration(const char* operation, int rank, qint64 localIndex, qint64& global) {
    // This case fails without setting errorText_, unlike the two below.
    if (domain_ == nullptr || rank_ < 0) return false;
    // Local indices mean something only within one process, so the maps are keyed by the global
    // id, which both sides of an exchange share.
    global = domain_->getNodeSBGlobalID(localIndex);
    if (global < 0) {
        errorText_ = QStringLiteral("SBCommGhost::%1 :NodeSB local id%2 has no global id")
                         .arg(QLatin1String(operation))
                         .arg(localIndex);
        return false;
    }
    // A process never registers itself as a neighbour. With size_ 4 and rank_ 1, the ranks
    // accepted are 0, 2 and 3.
    if (rank < 0 || rank == rank_ || rank >= size_) {
        errorText_ = QStringLiteral("SBCommGhost::%1 : wrong rank supplied rank =%2.")
                         .arg(QLatin1String(operation))
                         .arg(rank);
        return false;
    }
    return true;
}

// Adds one (rank, global id) entry to a map and records its key under the local index, so that
// removeFromBoundaryMaps can find a node's entries without scanning the map. The two containers
// must change together.
void SBCommGhost::registerKey(KeyMap& map, NodeKeys& keys, bool& stale, int rank, qint64 localIndex,
                              qint64 global) {
    const Key key(rank, global);
    // Springs that share a node register it repeatedly. A repeated key keeps its first local index
    // and leaves the lists current, so each node is sent to a rank once.
    if (!map.emplace(key, localIndex).second) return;
    keys[localIndex].insert(key);
    stale = true;
}

void SBCommGhost::addToBoundarySendMap(int rank, qint64 localIndex) {
    qint64 global = -1;
    if (checkRegistration("addToBoundarySendMap", rank, localIndex, global))
        registerKey(sendMap_, sendNodeKeys_, sendStale_, rank, localIndex, global);
}

void SBCommGhost::addToBoundaryReceiveMap(int rank, qint64 localIndex) {
    qint64 global = -1;
    if (checkRegistration("addToBoundaryReceiveMap", rank, localIndex, global))
        registerKey(receiveMap_, receiveNodeKeys_, receiveStale_, rank, localIndex, global);
}

void SBCommGhost::removeFromBoundaryMaps(qint64 localIndex) {
    if (auto it = sendNodeKeys_.find(localIndex); it != sendNodeKeys_.end()) {
        // The erase stands left of the || on purpose: the other way round, an already set flag
        // would short-circuit and leave the key in the map.
        for (const Key& key : it->second) sendStale_ = sendMap_.erase(key) > 0 || sendStale_;
        sendNodeKeys_.erase(it);
    }
    if (auto it = receiveNodeKeys_.find(localIndex); it != receiveNodeKeys_.end()) {
        for (const Key& key : it->second) receiveStale_ = receiveMap_.erase(key) > 0 || receiveStale_;
        receiveNodeKeys_.erase(it);
    }
}

// Sorts a spring by the domain's answer: kind 2 registers its ends for exchange with the one
// neighbour rank, kind 0 marks it remote, and another kind registers nothing. Whatever the kind,
// an end owned here loses its remote mark. Registering only marks the lists stale; they must be
// rebuilt before communicate.
void SBCommGhost::checkBoundarySprings(SpringSB* spring, const NodeArray& nodes) {
    if (spring == nullptr || domain_ == nullptr || rank_ < 0) return;
    const qint64 i1 = spring->end1();
    const qint64 i2 = spring->end2();
    NodeSB* end1 = gridNode(nodes, i1);
    NodeSB* end2 = gridNode(nodes, i2);
    RankList ranks;
    const int kind = domain_->isIn(spring, &ranks, nullptr);
    const bool own1 = end1 != nullptr && domain_->isIn(end1, nullptr, nullptr) != 0;
    const bool own2 = end2 != nullptr && domain_->isIn(end2, nullptr, nullptr) != 0;
    if (own1) end1->setRemoteMark(false);
    if (own2) end2->setRemoteMark(false);

    if (kind == 2) {
        // The code below has a single partner to send to and receive from, so another number of
        // ranks cannot be handled.
        if (ranks.size() != 1)
            throw kavoro::Exception(
                QStringLiteral("this is rank %1 :Error:1339: boundary SpringSB (local id %2) - has number of neighbor "
                               "ranks != 1")
                    .arg(rank_)
                    .arg(static_cast<qint64>(spring->getId())));
        const int other = ranks[0];
        // The owned end is sent and the other one received. If rank 0 owns i1 and rank 1 owns i2,
        // rank 0 registers i1 for sending to 1 and i2 for receiving from 1. Rank 1, handling the
        // same spring, must register the mirror image, or the counts compared in communicate will
        // differ.
        if (own1) {
            addToBoundarySendMap(other, i1);
            addToBoundaryReceiveMap(other, i2);
        } else {
            addToBoundarySendMap(other, i2);
            addToBoundaryReceiveMap(other, i1);
        }
        // The ghost end is computed here too: its owner's sums arrive with every exchange.
        if (end1 != nullptr) end1->setRemoteMark(false);
        if (end2 != nullptr) end2->setRemoteMark(false);
    } else if (kind == 0) {
        spring->setRemote(1);
    }
}

// Returns null and leaves the reason in errorText_ when there is no model or no grid; operation
// only names the caller in the message.
const NodeArray* SBCommGhost::runningGrid(const char* operation) {
    const Global* global = Global::instance;
    if (global == nullptr) {
        errorText_ = QStringLiteral("SBCommGhost::%1 :error:  Global::instance() returns null!").arg(QLatin1String(operation));
        return nullptr;
    }
    const voduzavavedur::ISubLattice* sub = global->getSubLattice();
    const NodeArray* nodes = sub != nullptr ? sub->gridNodes() : nullptr;
    if (nodes == nullptr)
        errorText_ = QStringLiteral("SBCommGhost::%1 :error:  the running model has no sub-lattice grid!")
                         .arg(QLatin1String(operation));
    return nodes;
}

void SBCommGhost::checkBoundarySprings(SpringSB* spring) {
    if (spring == nullptr) return;
    if (const NodeArray* nodes = runningGrid("checkBoundarySprings")) checkBoundarySprings(spring, *nodes);
}

// ---------------------------------------------------------------- work lists

void SBCommGhost::buildWorkList(const KeyMap& map, WorkList& list, std::vector<int>& counts,
                                std::vector<qint64>& offsets, std::vector<SBNodeRecord>& buffer,
                                const NodeArray& nodes) {
    // The old contents go first and the new entries are collected in a local vector, so an
    // exception on the way leaves the list empty instead of half built.
    list.clear();
    list.firstChangeHook();
    std::fill(counts.begin(), counts.end(), 0);
    std::fill(offsets.begin(), offsets.end(), 0);
    buffer.clear();
    std::vector<RankPointerCounter> built;
    built.reserve(map.size());
    qint32 counter = 0;
    int previousRank = -1;
    for (const auto& [key, local] : map) {
        // The counter numbers the entries within one rank and relies on the map yielding each
        // rank's keys together. Keys (1,40), (1,57), (3,12) get counters 0, 1, 0.
        if (key.first != previousRank) counter = 0;
        previousRank = key.first;
        built.push_back(RankPointerCounter{key.first, counter++, gridNode(nodes, local)});
    }
    for (const RankPointerCounter& e : built) {
        if (e.node == nullptr)
            throw kavoro::Exception(QStringLiteral("SBCommGhost: a registered sub-lattice node has been removed from "
                                                   "the grid"));
        // communicate passes count * sizeof(SBNodeRecord) to MPI as an int; stopping here keeps
        // that product from overflowing.
        if (counts[static_cast<std::size_t>(e.rank)] == INT_MAX / int(sizeof(SBNodeRecord)))
            throw kavoro::Exception(QStringLiteral("SBCommGhost: too many sub-lattice records for rank %1"), e.rank);
        ++counts[static_cast<std::size_t>(e.rank)];
    }
    // Running sums give each rank a contiguous stretch of the buffer. With four ranks and counts
    // 0, 2, 0, 1 the offsets are 0, 0, 2, 2, so rank 3's first record lies in slot 2.
    qint64 offset = 0;
    for (std::size_t r = 0; r < counts.size(); ++r) {
        offsets[r] = offset;
        offset += counts[r];
    }
    // One slot per entry; the buffer must keep this size until the next build, because the offsets
    // index straight into it.
    buffer.assign(built.size(), SBNodeRecord{});
    // The move assigns the base vector directly, so firstChangeHook is called separately after it,
    // as after the clear above.
    static_cast<std::vector<RankPointerCounter>&>(list) = std::move(built);
    list.firstChangeHook();
}

void SBCommGhost::updateSendMultiMap(const NodeArray& nodes) {
    if (rank_ < 0) return;
    // A failed build leaves an empty list that still counts as out of date.
    sendStale_ = true;
    buildWorkList(sendMap_, sendList_, sendCounts_, sendOffsets_, sendBuffer_, nodes);
    sendStale_ = false;
    // communicate posts one send for each rank with a non-zero count, so with this reserve the
    // request vector need not grow during an exchange.
    int sendRanks = 0;
    for (int c : sendCounts_) sendRanks += c > 0 ? 1 : 0;
    requests_.reserve(static_cast<std::size_t>(sendRanks));
}

// Mirrors updateSendMultiMap for the receiving side, but reserves no requests, since communicate
// receives with blocking calls.
void SBCommGhost::updatReceiveMultiMap(const NodeArray& nodes) {
    if (rank_ < 0) return;
    receiveStale_ = true;
    buildWorkList(receiveMap_, receiveList_, receiveCounts_, receiveOffsets_, receiveBuffer_, nodes);
    receiveStale_ = false;
}

void SBCommGhost::updateSendMultiMap() {
    if (Global::instance == nullptr) {
        errorText_ = QStringLiteral("SBCommGhost::updateSendMultiMap :error:  Global::instance() returns null!");
        return;
    }
    if (const NodeArray* nodes = runningGrid("updateSendMultiMap")) updateSendMultiMap(*nodes);
}

void SBCommGhost::updatReceiveMultiMap() {
    if (Global::instance == nullptr) {
        errorText_ = QStringLiteral("SBCommGhost::updatReceiveMultiMap :error:  Global::instance() returns null!");
        return;
    }
    if (const NodeArray* nodes = runningGrid("updatReceiveMultiMap")) updatReceiveMultiMap(*nodes);
}

// ---------------------------------------------------------------- exchange

void SBCommGhost::communicate() {
    // The check is silent, so a single process passes through without an error. Otherwise the call
    // is collective: each process of the world communicator has to make it, or the MPI_Alltoall
    // below does not finish.
    if (!exchangeReady()) return;
    static const QString context = QStringLiteral("exchanging the ghost sub-lattice nodes (tag %1)").arg(kTag);
    const auto at = [](int r) { return static_cast<std::size_t>(r); };

    // Agreement first: every process learns what each neighbour will send it, so that no
    // receive waits for a message that is never posted and none overruns its buffer.
    const bool haveModel = Global::instance != nullptr;
    QString problem;
    // Stale lists are noted, not thrown at once, because this rank still has to take part in the
    // two collective calls below; leaving now would keep the others waiting.
    if (!listsCurrent())
        problem = QStringLiteral("the sub-lattice exchange maps of rank %1 changed since their lists were last "
                                 "built")
                      .arg(rank_);
    std::vector<int>& announced = announced_;
    announced.assign(at(size_), 0);
    // Afterwards announced[r] is the number of records rank r is about to send to this process.
    checkMpi(MPI_Alltoall(sendCounts_.data(), 1, MPI_INT, announced.data(), 1, MPI_INT, MPI_COMM_WORLD),
             "MPI_Alltoall", context);
    for (int r = 0; r < size_ && problem.isEmpty(); ++r)
        if (announced[at(r)] != receiveCounts_[at(r)])
            problem = QStringLiteral("rank %1 sends %2 sub-lattice nodes, rank %3 expects %4")
                          .arg(r)
                          .arg(announced[at(r)])
                          .arg(rank_)
                          .arg(receiveCounts_[at(r)]);
    // Both answers in one reduction: a model on every process, and maps that agree.
    const int mine[2] = {haveModel ? 1 : 0, problem.isEmpty() ? 1 : 0};
    // With MPI_MIN a single 0 decides for everyone. Answers {1,1}, {1,0}, {1,1} reduce to {1,0}:
    // the model exists everywhere, but one rank has a problem, so all of them throw below.
    int everywhere[2] = {0, 0};
    checkMpi(MPI_Allreduce(mine, everywhere, 2, MPI_INT, MPI_MIN, MPI_COMM_WORLD), "MPI_Allreduce", context);
    // A missing model is tested before disagreeing maps, so in that case the ranks return without
    // an exception even if the maps differ too.
    if (everywhere[0] == 0) {
        // Nothing to copy into: no process exchanges.
        if (!haveModel)
            errorText_ = QStringLiteral("SBCommGhost::communicate :error:  Global::instance() returns null!");
        return;
    }
    if (everywhere[1] == 0)
        throw kavoro::Exception(problem.isEmpty()
                                    ? QStringLiteral("The sub-lattice exchange maps disagree on another rank")
                                    : QStringLiteral("The sub-lattice exchange maps disagree: %1").arg(problem));

    kavoro::TimerScope whole(kCommTimer);
    SBNodeRecord* send = sendBuffer_.data();
    SBNodeRecord* receive = receiveBuffer_.data();
    const qint64* sendOffsets = sendOffsets_.data();
    const qint64* receiveOffsets = receiveOffsets_.data();
    // Each entry writes its own slot, offset of its rank plus counter, so the parallel ranges
    // share no record and need no lock.
    if (!sendList_.empty())
        sendList_.runParallel([&](WorkList::Position first, WorkList::Position end) {
            for (WorkList::Position i = first; i < end; ++i) {
                const RankPointerCounter& e = sendList_[static_cast<std::size_t>(i)];
                const NodeSB& node = *e.node;
                SBNodeRecord record{};
                for (int a = 0; a < 3; ++a) {
                    // The record is sent as raw bytes, so the accumulators are turned into plain
                    // doubles here and back again on the receiving side.
                    record.force[a] = node.forceAccumulators()[a].toDouble();
                    record.moment[a] = node.momentAccumulators()[a].toDouble();
                }
                record.smallValue = node.intactSpringCount();
                send[sendOffsets[e.rank] + e.counter] = record;
            }
        });

    {
        kavoro::TimerScope messages(kMpiTimer);
        // Clearing keeps the capacity reserved by updateSendMultiMap.
        requests_.clear();
        for (int r = 0; r < size_; ++r) {
            const int c = sendCounts_[at(r)];
            // Skipping empty ranks cannot leave a partner waiting, because both sides agreed on
            // the counts above.
            if (c == 0) continue;
            // All sends are posted without blocking before the first receive; with blocking sends,
            // two neighbours could each wait for the other to receive. The send buffer must stay
            // unchanged until MPI_Waitall returns.
            requests_.emplace_back();
            // Older MPI bindings take a non-const buffer; the send only reads it.
            checkMpi(MPI_Isend(send + sendOffsets_[at(r)], c * int(sizeof(SBNodeRecord)), MPI_CHAR, r, kTag,
                               MPI_COMM_WORLD, &requests_.back()),
                     "MPI_Isend", context);
        }
        for (int r = 0; r < size_; ++r) {
            const int c = receiveCounts_[at(r)];
            if (c == 0) continue;
            MPI_Status status;
            status.MPI_ERROR = MPI_SUCCESS;
            const int code = MPI_Recv(receive + receiveOffsets_[at(r)], c * int(sizeof(SBNodeRecord)), MPI_CHAR, r,
                                      kTag, MPI_COMM_WORLD, &status);
            if (code != MPI_SUCCESS) throw code;  // the facade reports it and ends the job
        }
        // Only after this may sendBuffer_ be refilled or rebuilt, as MPI can read from it until
        // the sends complete.
        if (!requests_.empty())
            checkMpi(MPI_Waitall(static_cast<int>(requests_.size()), requests_.data(), MPI_STATUSES_IGNORE),
                     "MPI_Waitall", context);
    }

    // A ghost is received from the one process that owns it, so no two entries write one node.
    if (!receiveList_.empty())
        receiveList_.runParallel([&](WorkList::Position first, WorkList::Position end) {
            for (WorkList::Position i = first; i < end; ++i) {
                const RankPointerCounter& e = receiveList_[static_cast<std::size_t>(i)];
                NodeSB& node = *e.node;
                // The record carries no node id, so the position alone pairs it with its node.
                // Sender and receiver therefore have to list their shared nodes in the same order,
                // which the global ids in the map keys provide; the count check above would not
                // notice a different order.
                const SBNodeRecord& record = receive[receiveOffsets[e.rank] + e.counter];
                for (int a = 0; a < 3; ++a) {
                    node.forceAccumulators()[a].fromDouble(record.force[a]);
                    node.momentAccumulators()[a].fromDouble(record.moment[a]);
                }
                // The ghost takes over its owner's count of intact springs along with the force
                // and moment sums.
                node.setIntactSpringCount(record.smallValue);
            }
        });
}

} // namespace didodave
