#pragma once
// The ghost exchange of sub-lattice nodes between the processes of a decomposed model.
//
// A sub-lattice spring whose two end nodes lie in the boxes of two processes is computed on
// both; each of them owns one end and holds a ghost of the other.  This communicator keeps,
// per neighbour rank, the own nodes to send and the ghosts to receive, keyed by (rank, global
// id), and copies the owners' force and moment sums and intact-spring count into the ghosts
// once per exchange.  Both sides of a pair order their keys by the same global ids, so record
// k that a process sends to a neighbour is record k the neighbour expects and no id travels.
//
// Registrations (checkBoundarySprings, the addTo... and removeFrom... operations) change the
// maps only; the work lists and record buffers follow at the next list update, which must run
// on every process before the next exchange.  Each exchange first agrees with every process on
// the record count of every pair, so maps that disagree, or lists not updated since the maps
// changed, end the exchange on every process with a message instead of leaving a receive
// waiting or addressing a record past the end of a buffer.

#include "lattice/multicontainer.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <mpi.h>

namespace voduzavavedur {
class IDomainInterComm;
class IMPIDomain;
class NodeArray;
class NodeSB;
class SpringSB;
}

namespace didodave {

// A sub-lattice node's state as it travels: 56 bytes, host byte order.
struct SBNodeRecord {
    double force[3];    // N, the node's force sums
    double moment[3];   // N m, the node's moment sums
    qint32 smallValue;  // the node's intact-spring count
    qint32 padding;     // not read
};
static_assert(sizeof(SBNodeRecord) == 56, "a sub-lattice node record is 56 bytes on the wire");

class SBCommGhost final {
public:
    static constexpr int kTag = 1435;

    // One slot of a work list: the neighbour, the record's place among that neighbour's
    // records, the node.
    struct RankPointerCounter {
        qint32 rank = -1;
        qint32 counter = 0;
        voduzavavedur::NodeSB* node = nullptr;  // borrowed: the grid owns its nodes
    };
    // (neighbour rank, node global id)
    using Key = std::pair<int, qint64>;
    using KeyMap = std::map<Key, qint64>;  // key -> node local index

    // Over domain (not owned), for its owner comm (not owned, not used).  A null or invalid
    // domain, or a null comm, leaves a text in errorText and a communicator whose exchange
    // does nothing.
    SBCommGhost(voduzavavedur::IMPIDomain* domain, voduzavavedur::IDomainInterComm* comm);
    ~SBCommGhost();
    SBCommGhost(const SBCommGhost&) = delete;
    SBCommGhost& operator=(const SBCommGhost&) = delete;

    // Empty, or the text of the last registration, update or exchange that could not run.
    const QString& errorText() const { return errorText_; }

    // Empties the maps and the per-node key sets; the work lists stay until the next update
    // (an exchange before it fails on every process).
    void clear();

    // Classifies spring by the decomposition (its two end nodes against this rank's box) with
    // its ends in nodes, the sub-lattice grid's node list: the ends in this rank's box lose
    // their remote marks; a spring across a box face registers its own end to be sent to the
    // other end's rank and the other end to be received from it, and both ends lose their
    // remote marks; a spring with no end here is marked remote (1).  Null does nothing.  Throws
    // std::out_of_range ("invalid vector<T> subscript") for an end outside nodes and
    // kavoro::Exception when a spring across a face names other than one neighbour.
    void checkBoundarySprings(voduzavavedur::SpringSB* spring, const voduzavavedur::NodeArray& nodes);
    // The same with the running model's sub-lattice grid; nothing without one (errorText).
    void checkBoundarySprings(voduzavavedur::SpringSB* spring);

    // Registers node localIndex to be sent to rank, once however often it is called.  A node
    // without a global id, or a rank that is negative, this process's or beyond the process
    // count, leaves a text in errorText and changes nothing.
    void addToBoundarySendMap(int rank, qint64 localIndex);
    // Registers node localIndex as a ghost received from rank; the same checks.
    void addToBoundaryReceiveMap(int rank, qint64 localIndex);
    // Withdraws node localIndex from both sides, under every rank it was registered for.
    void removeFromBoundaryMaps(qint64 localIndex);

    // Rebuild the send, respectively receive, work list and record buffer from the maps
    // (ascending rank, then global id; counter = ordinal among the rank's keys); nodes is the
    // list the local indices name.  Throws std::out_of_range ("invalid vector<T> subscript")
    // for an index outside nodes; the list is then empty and the exchange fails until a good
    // update.
    void updateSendMultiMap(const voduzavavedur::NodeArray& nodes);
    void updatReceiveMultiMap(const voduzavavedur::NodeArray& nodes);
    // The same with the running model's sub-lattice grid; nothing without one (errorText).
    void updateSendMultiMap();
    void updatReceiveMultiMap();

    // One exchange with every neighbour: the owners' force and moment sums replace those of
    // the ghosts, and the ghosts take the owners' intact-spring counts.  Collective.  Without a
    // running model on every process it only leaves a text in errorText.  Maps that disagree
    // between two processes, or lists not updated since the maps changed, throw
    // kavoro::Exception on every process; a failed receive throws its MPI error code as an int
    // (the facade reports it and ends the job).
    void communicate();

    // Records registered on each side, over all neighbours.
    qint64 sendBufferSize() const { return static_cast<qint64>(sendMap_.size()); }
    qint64 receiveBufferSize() const { return static_cast<qint64>(receiveMap_.size()); }
    const KeyMap& sendMap() const { return sendMap_; }
    const KeyMap& receiveMap() const { return receiveMap_; }
    const std::vector<RankPointerCounter>& sendList() const { return sendList_; }
    const std::vector<RankPointerCounter>& receiveList() const { return receiveList_; }
    // True when both work lists reflect the maps.
    bool listsCurrent() const { return !sendStale_ && !receiveStale_; }

private:
    using WorkList = voduzavavedur::MultiContainer<RankPointerCounter, std::vector<RankPointerCounter>>;
    using NodeKeys = std::unordered_map<qint64, std::set<Key>>;

    bool exchangeReady() const;
    bool checkRegistration(const char* operation, int rank, qint64 localIndex, qint64& global);
    void registerKey(KeyMap& map, NodeKeys& keys, bool& stale, int rank, qint64 localIndex, qint64 global);
    // One work list in map order with its per-rank counts and first-record offsets.
    void buildWorkList(const KeyMap& map, WorkList& list, std::vector<int>& counts, std::vector<qint64>& offsets,
                       std::vector<SBNodeRecord>& buffer, const voduzavavedur::NodeArray& nodes);
    const voduzavavedur::NodeArray* runningGrid(const char* operation);

    voduzavavedur::IMPIDomain* domain_ = nullptr;
    voduzavavedur::IDomainInterComm* comm_ = nullptr;
    QString errorText_;
    int rank_ = -1;
    int size_ = 0;
    KeyMap sendMap_;
    KeyMap receiveMap_;
    NodeKeys sendNodeKeys_;
    NodeKeys receiveNodeKeys_;
    WorkList sendList_;
    WorkList receiveList_;
    // Per rank, as of the last update: records and the position of the rank's first record.
    std::vector<int> sendCounts_, receiveCounts_;
    std::vector<qint64> sendOffsets_, receiveOffsets_;
    std::vector<SBNodeRecord> sendBuffer_, receiveBuffer_;
    std::vector<MPI_Request> requests_;
    std::vector<int> announced_;  // scratch of every exchange, kept so that it allocates nothing
    // The maps changed since the list of that side was last built.
    bool sendStale_ = false;
    bool receiveStale_ = false;
};

} // namespace didodave
