#pragma once
// The inter-domain communicator of the lattice nodes: after every force-displacement step the
// force sums of every node that another process holds as a ghost are copied from the process
// that owns the node to its ghosts.  A step that leaves its force gather to the motion (as the
// cycle's step does, so that each node takes its sums just before it moves) is served too: the
// exchange then adds the rows of the nodes it sends to their accumulators itself, and the
// motion leaves those nodes and the ghosts out.
//
// Which nodes travel is decided once per cycle (boundary), from the nodes every process holds:
// a process asks each neighbour for all its ghost nodes, and each neighbour sends those it
// owns.  Ownership is the one the lattice shrink fixed: the first getOwnNodeCount() nodes of a
// process's node array are its own, the rest are ghosts, so a node that moves across a box face
// during the run keeps its owner.  The request and reply counts of every pair of processes are
// agreed through an all-to-all, so no receive waits for a message that is never posted.  Every
// ghost must then have exactly one owner, else the maps fail on every process.  Both sides of a
// pair keep the requester's order (ascending global id); a node message carries no ids.

#include "mpi/idomainintercomm.h"
#include "mpi/fjointcommghost.h"
#include "mpi/sbcommghost.h"
#include "lattice/multicontainer.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <mpi.h>

namespace voduzavavedur {
class FluidJoint;
class ICluster;
class IMPIDomain;
class Node;
class NodeArray;
class SBLattice;
class SpringForceGather;
class SpringList;
class SpringSB;
}

namespace didodave {

// One node's state as it travels: 64 bytes, host byte order.
struct GhostNodeRecord {
    double force[3];     // N, the node's force sums
    double moment[3];    // N m, the node's moment sums
    qint32 smallValue;   // the node's intact-spring count
    qint32 pathIndex;    // the node's connectivity path index
    qint32 clusterId;    // id of the connectivity path's cluster, -1 without one
    qint32 padding;      // not read
};
static_assert(sizeof(GhostNodeRecord) == 64, "a node record is 64 bytes on the wire");

// What the diffusion sub-steps have gathered on one node from its springs, as it travels: 24
// bytes, host byte order.  Only the owner holds every spring of a node, so its sums replace
// what a ghost gathered from the few springs this process holds.
struct GhostSampleRecord {
    double temperatureSum;  // C, sum of the temperature samples
    qint64 pressureSum;     // fixed-point sum of the pressure samples
    qint32 count;           // the number of samples (springs) in either sum
    qint32 padding;         // not read
};
static_assert(sizeof(GhostSampleRecord) == 24, "a sample record is 24 bytes on the wire");

class DomainCommGhost final : public voduzavavedur::IDomainInterComm {
public:
    // Message tags of the node exchange.
    static constexpr int kRequestTag = 3228;
    static constexpr int kIdTag = 3229;
    static constexpr int kNodeTag = 3335;
    static constexpr int kSampleTag = 3337;

    // A communicator over domain (not owned).  A null or invalid domain leaves an error text
    // and a communicator whose operations do nothing.
    explicit DomainCommGhost(voduzavavedur::IMPIDomain* domain);
    ~DomainCommGhost() override;
    DomainCommGhost(const DomainCommGhost&) = delete;
    DomainCommGhost& operator=(const DomainCommGhost&) = delete;

    // Lets the solver facade create this communicator; call once before the facade needs it.
    static void registerWithFacade();

    QString getTypeName() const { return QStringLiteral("DomainInterCommunicatorGhostNodes"); }
    const QString& errorText() const { return errorText_; }

    // boundary on the running model's lattice, then boundarySubLattice on its sub-lattice and
    // boundaryFluid on its fluid network.  Collective.
    void boundary() override;
    // Builds the send and receive lists for nodes (springs are not needed: the ghosts are the
    // nodes past the own count).  Collective: every rank calls it at the same point.  A ghost
    // without exactly one owner among the neighbours, an id that names no ghost here, or a
    // failure on any rank throws kavoro::Exception on every rank.
    void boundary(const voduzavavedur::NodeArray& nodes, const voduzavavedur::SpringList& springs);

    // The node exchange on the running model's lattice.  Collective.
    void communicateNodeForces() override;
    // Copies the owners' states into the ghosts of nodes, which must be the node array the
    // lists were built for.  pendingGather is the gather whose node sums the motion is still
    // to add (Lattice::pendingForceGather()), or null when the sums are in the accumulators:
    // an owner then adds the rows of the nodes it sends to their accumulators, and the ghosts
    // take their owners' sums, which hold every spring; both are marked gathered
    // (SpringForceGather::markGathered), so that the motion adds no row of theirs again and each
    // ghost moves under its owner's sums bit for bit.  (The lattice's step readies its gather
    // with the own node count, which leaves the ghosts' rows out already.)  A receive that
    // fails throws its MPI error code as an int.  Collective.
    void communicateNodeForces(voduzavavedur::NodeArray& nodes, const std::vector<voduzavavedur::ICluster*>& clusters,
                               voduzavavedur::SpringForceGather* pendingGather = nullptr);

    // communicateNodeForces in two halves, so that work which touches no ghost can run while
    // the records travel: startNodeForces does everything up to the sends and receives, which
    // it posts and leaves in flight; finishNodeForces waits for them and copies the owners'
    // states into the ghosts (nothing when no exchange is in flight).  Between the two, the
    // nodes before firstReceivedNode() may move, and no other exchange of this communicator may
    // run.  Starting while an exchange is in flight throws kavoro::Exception.  Collective.
    void startNodeForces() override;
    void finishNodeForces() override;
    void startNodeForces(voduzavavedur::NodeArray& nodes, voduzavavedur::SpringForceGather* pendingGather = nullptr);
    void finishNodeForces(voduzavavedur::NodeArray& nodes, const std::vector<voduzavavedur::ICluster*>& clusters);
    // The first node position that finishNodeForces writes (the smallest ghost index of the
    // lists); the largest qint64 when it writes none.
    qint64 firstReceivedNode() const override;

    // The exchange of the diffusion samples on the running model's lattice.  Collective.
    void communicateNodeSamples() override;
    // Copies the owners' temperature and pressure sample sums and counts into the ghosts of
    // nodes, which must be the node array the lists were built for.  A receive that fails
    // throws its MPI error code as an int.  Collective.
    void communicateNodeSamples(voduzavavedur::NodeArray& nodes);

    // The fluid-joint exchanges over the joints registered with fluidJoints(); the pressure
    // exchange resolves links in the running model's fluid network and cluster list.
    // Collective.
    void communicateFJ() override;
    void communicateFJPressure() override;
    // A fluid joint or pipe created during the run (the joint with its global id entered):
    // classified and registered for the fluid exchanges (FJointCommGhost::checkBoundaryFJoint,
    // FJointCommGhost::checkBoundaryPipe).  The caller serialises the calls.
    void addFJoint(voduzavavedur::FJoint* joint) override;
    void addPipe(voduzavavedur::Pipe* pipe) override;
    // Makes the registrations since the last call take part in the next fluid exchanges.
    void updateFJMultiMaps() override;
    // FJointCommGhost::needsUpdate on the running model's fluid network; false without one.
    bool fluidMapsChanged() const override;
    // The fluid part of boundary: every joint and pipe of network (null: none) classified
    // afresh, the work lists rebuilt and the record totals reported on rank 0.  Collective; a
    // failure on any rank leaves empty fluid maps and throws kavoro::Exception on every rank.
    void boundaryFluid(voduzavavedur::FluidJoint* network);
    // The sub-lattice part of boundary: every sub-lattice node marked remote, then every
    // spring of every zone made computed here (remote 0) and classified afresh
    // (SBCommGhost::checkBoundarySprings), which clears the marks of the nodes this process
    // computes, the work lists rebuilt and the record totals reported on rank 0.  Runs when the
    // sub-lattice is active on some process; otherwise the sub-lattice maps are emptied.
    // Collective; a failure on any rank leaves empty sub-lattice maps and throws
    // kavoro::Exception on every rank.
    void boundarySubLattice(voduzavavedur::SBLattice* subLattice);
    // The sub-lattice node exchange (SBCommGhost::communicate).  Collective.
    void communicateSB() override;
    // A sub-lattice spring made during a run: classified and its ends registered
    // (SBCommGhost::checkBoundarySprings on the running model's sub-lattice grid).
    void addSpringSB(voduzavavedur::SpringSB* spring) override;
    // Both end nodes of spring withdrawn from the sub-lattice exchange, except where another
    // spring of the running model's sub-lattice across a box face still needs them.  Null does
    // nothing.
    void removeSpringSB(voduzavavedur::SpringSB* spring) override;
    // Rebuilds the sub-lattice work lists from the registrations on the running model's
    // sub-lattice grid.
    void updateSBMultiMaps() override;
    // The link changes of the sent nodes in own go to the neighbours that hold them as
    // ghosts, by their place in each neighbour's list (see IDomainInterComm).  Collective.
    std::int64_t exchangeLinkChanges(const std::vector<voduzavavedur::LinkChange>& own,
                                     std::vector<voduzavavedur::LinkChange>& ghosts) override;
    // Writes the fluid-joint record counts to the debug output.
    void dumpFJMaps() const override;
    // The fluid-joint communicator; null over an invalid domain.
    FJointCommGhost* fluidJoints() { return fjcomm_.get(); }
    // The sub-lattice communicator; null over an invalid domain.
    SBCommGhost* subLatticeNodes() { return sbcomm_.get(); }

    // ---- the lists of the last boundary ----
    // Node indices this process sends, grouped by destination rank in ascending rank order.
    const std::vector<qint64>& sendNodes() const { return sendNodes_; }
    // Ghost node indices this process receives, grouped by source rank, in the sender's order.
    const std::vector<qint64>& receiveNodes() const { return receiveNodes_; }
    // Records sent to and received from every rank (index = rank).
    const std::vector<int>& sendCounts() const { return sendCounts_; }
    const std::vector<int>& receiveCounts() const { return receiveCounts_; }

private:
    using IndexList = voduzavavedur::MultiContainer<qint64, std::vector<qint64>>;

    // Runs of node indices whose rows a pending gather sums in one call each: the gather
    // fetches the rows after the one it sums, so a call per node would fetch rows that nobody
    // reads.  Per run its first node and its end.
    struct RowRuns {
        IndexList first;
        std::vector<qint64> end;
    };

    bool multiProcess() const;
    // Sends recordSize-byte records from send to every rank of sendCounts_ and receives those
    // of every rank of receiveCounts_ into receive, in the lists' order, under tag.
    void exchangeRecords(const void* send, void* receive, std::size_t recordSize, int tag, const QString& context);
    // The two halves of exchangeRecords: the receives and sends posted, then waited for.
    void postRecords(const void* send, void* receive, std::size_t recordSize, int tag, const QString& context);
    // With leaveSends, only the receives are waited for and the sends are left to the next
    // exchange (pendingSends_).
    void waitRecords(const QString& context, bool leaveSends = false);
    // Waits for the sends that an exchange left in flight.
    void completeSends(const QString& context);
    void resetLists();
    // The runs of the listed nodes.
    static void buildRuns(const std::vector<qint64>& listed, RowRuns& runs);
    // The pending gather's sums of every sent node added to its accumulators, a block of a run
    // at a time, and the block's records packed into sendBuffer while its accumulators are
    // still in the cache; then the runs marked gathered in it.
    void gatherAndPackRuns(voduzavavedur::SpringForceGather& gather, voduzavavedur::Node* const* nodes,
                           GhostNodeRecord* sendBuffer);
    // The runs that the pending gather still sums marked gathered in it, so that it leaves them
    // out.
    static void markRuns(const RowRuns& runs, voduzavavedur::SpringForceGather& gather);

    voduzavavedur::IMPIDomain* domain_ = nullptr;
    std::unique_ptr<FJointCommGhost> fjcomm_;
    std::unique_ptr<SBCommGhost> sbcomm_;
    QString errorText_;
    int rank_ = -1;
    int size_ = 0;
    IndexList sendNodes_;
    IndexList receiveNodes_;
    std::vector<int> sendCounts_;     // per rank
    std::vector<int> receiveCounts_;  // per rank
    std::vector<GhostNodeRecord> sendBuffer_;
    std::vector<GhostNodeRecord> receiveBuffer_;
    // The rows of the sent and of the received nodes in a pending gather, as runs.
    RowRuns sendRuns_;
    RowRuns receiveRuns_;
    // Every record of sendNodes_ as (node index, record position), in node order, and per run
    // of sendRuns_ where its records begin (one more entry: the end).
    std::vector<std::pair<qint64, qint64>> packOrder_;
    std::vector<std::size_t> runPacks_;
    std::vector<GhostSampleRecord> sampleSendBuffer_;
    std::vector<GhostSampleRecord> sampleReceiveBuffer_;
    std::vector<MPI_Request> requests_;
    std::size_t postedReceives_ = 0;   // the receives at the front of requests_
    std::vector<MPI_Request> pendingSends_;  // the last node exchange's sends, not waited for yet
    bool nodeForcesInFlight_ = false;  // startNodeForces posted records that nobody waited for
    std::vector<MPI_Status> statuses_;

    // One cluster-link change as it travels: 24 bytes, host byte order.  slot is the node's
    // place in the list of nodes the sender sends to the receiver.
    struct LinkChangeRecord {
        qint64 slot;
        qint64 position;
        qint32 pathIndex;
        qint32 clusterId;
    };
    static_assert(sizeof(LinkChangeRecord) == 24, "a link change is 24 bytes on the wire");
    // The link-change exchange's buffers, kept from step to step.
    std::vector<LinkChangeRecord> linkSend_;
    std::vector<LinkChangeRecord> linkReceive_;
    std::vector<int> linkSendBytes_, linkReceiveBytes_, linkSendOffsets_, linkReceiveOffsets_;
};

} // namespace didodave
