#pragma once
// The rectangular decomposition: the model box cut into nx x ny x nz boxes, one for each
// process of the world communicator.  The boxes start equal; an automatic decomposition then
// moves its faces along each axis so that every slab costs its process about the same: its
// springs, and the exchange that each spring across one of its faces brings.  Box
// (ix, iy, iz) belongs to rank ix + nx*(iy + ny*iz).  Every point of the closed global box
// belongs to exactly one rank: a point on a face between two boxes to the box on the upper
// side, a point on an upper face of the global box to the last box along that axis.

#include "mpi/impidomain.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace voduzavavedur {
class GridSB;
class Pipe;
class SpringML;
class ZoneVector;
struct SBConnectionList;
}

namespace didodave {

using voduzavavedur::RankList;

// The margins a lattice shrink keeps elements within.
struct ShrinkMargins {
    double ghost = 0.0;         // m, the ghost margin around the rank's box
    bool subgridActive = false; // the model's "subgrid active" setting
    double subLattice = 0.0;    // m, the sub-lattice ghost margin, used when subgridActive
};

// The element kinds whose ids the decomposition maps with 64-bit local keys.
enum class IdKind { Node, Spring, FJoint, Pipe, NodeSB };

// The end positions of one spring, by which an automatic decomposition places its faces.
struct SpringSpan {
    kavoro::DVect end1;
    kavoro::DVect end2;
};

// This process's rank and the number of processes, given instead of asking MPI, and how many
// of the processes (this one included) run on this process's host.
struct ProcessPlace {
    int rank = 0;
    int size = 1;
    int hostProcesses = 1;
};

class MPIDomainSimple final : public voduzavavedur::IMPIDomain {
public:
    // Boxes along x, y and z.
    using Factorization = std::array<int, 3>;

    // Cells per axis of the grid behind position ids.
    static constexpr int kIdCells = 2000000;

    // Decomposition of the box (-lx, -ly/2, -lz) .. (0, ly/2, 0) over all processes, with
    // the box counts chosen to keep the cut surface small.  Collective: every rank must call
    // it; all ranks end up equally valid or invalid.
    MPIDomainSimple(double lx, double ly, double lz);
    // The same with nx, ny, nz boxes along the axes; collective.
    MPIDomainSimple(int nx, int ny, int nz, double lx, double ly, double lz);
    // The automatic decomposition for a process at place, without any MPI call.
    MPIDomainSimple(const ProcessPlace& place, double lx, double ly, double lz);
    // The explicit decomposition for a process at place, without any MPI call.
    MPIDomainSimple(const ProcessPlace& place, int nx, int ny, int nz, double lx, double ly, double lz);
    MPIDomainSimple(const MPIDomainSimple&) = delete;
    MPIDomainSimple& operator=(const MPIDomainSimple&) = delete;
    ~MPIDomainSimple() override;

    // Lets the solver facade create this decomposition; call once before the facade needs it.
    static void registerWithFacade();

    // Every ordered triple (u, v, w) of positive integers with u*v*w = n, ordered by u, then v.
    static void listFactorizations(int n, QList<Factorization>& list);
    // Index of the triple whose rank box has the smallest surface for a box of lx x ly x lz,
    // the earliest among equals; -1 for an empty list.
    static int selectFactorization(const QList<Factorization>& list, double lx, double ly, double lz);

    // ---- the common domain queries ----
    int rank() const override { return getRank(); }
    int size() const override { return getSize(); }
    bool isInitialized() const override { return valid_; }
    QString statusText() const override { return errorText_; }
    QString getTypeName() const override;
    int getRank() const override { return valid_ ? rank_ : -1; }
    int getSize() const override { return valid_ ? size_ : -1; }
    bool isValid() const override { return valid_; }
    const QString& getErrorText() const override { return errorText_; }

    // ---- layout ----
    // Rank of box (ix, iy, iz); the indices are not range-checked.
    int rankOf(int ix, int iy, int iz) const { return ix + nx_ * (iy + ny_ * iz); }
    // Box indices of rank; the rank is not range-checked.
    void indicesOf(int rank, int& ix, int& iy, int& iz) const;
    // Boxes along x, y, z.
    kavoro::IVect boxCounts() const { return {nx_, ny_, nz_}; }
    // Indices of this rank's box.
    kavoro::IVect boxIndices() const { return {ix_, iy_, iz_}; }
    // The global box the decomposition was built for.
    kavoro::Cube<double> globalBox() const { return kavoro::Cube<double>(boxBegin_, boxEnd_); }
    // Whether the box counts were chosen here rather than given: only then do the faces follow
    // the springs (balanceFaces).
    bool isAutomatic() const { return valid_ && automatic_; }
    // Places the inner faces of an automatic decomposition so that each slab along each axis
    // costs about the same (from the springs of the whole model, the same on every process, so
    // that every process places the same faces without talking to the others).  First it takes
    // the box counts that the constructor's rule (the smallest half surface of a box) gives for
    // the extent of the springs instead of the global box: where the springs fill only part of
    // that box, its empty part would count in the surfaces, while the faces that follow the
    // springs divide the springs' extent alone.  A slab holds,
    // and its process computes, every spring whose span along the axis reaches into it: the
    // springs across a face count on both sides.  Each of those also costs both processes
    // kFaceSpringCost springs' worth more: the ends it gives the exchange to send or to take
    // and, as ghosts, to move.  A slab between two faces is therefore narrower than one at the
    // end, and holds fewer springs.  Only the springs whose midpoint lies within the global box
    // along the axis count.  Every slab stays at least minWidth wide, so that a ghost margin
    // and any spring shorter than minWidth reach only the adjacent boxes.  When there are no
    // springs or the slabs cannot be that wide, the faces stay equal (and the counts those of
    // the global box), and the reach (setReach) takes in further boxes.  An explicit
    // decomposition keeps its counts and its equal boxes.
    // Call before any element is classified.
    void balanceFaces(const std::vector<SpringSpan>& springs, double minWidth);
    // What a spring across a face costs each of its two processes beyond its own computation,
    // in springs computed: the sums of its end on this side that the exchange gathers and
    // sends, the sums of its end on the other side that it takes, and that ghost's motion.
    // Measured on a block of 1.3 10^6 springs over four processes, whose middle slabs spent
    // about 0.5 ms a step more than the end slabs on their second face (1 thread a process).
    static constexpr double kFaceSpringCost = 2.5;
    // The faces along axis (0 x, 1 y, 2 z), from the global lower bound to the upper one.
    const std::vector<double>& faces(int axis) const { return faces_[static_cast<std::size_t>(axis)]; }
    // How far beyond its box a process keeps or computes elements (m, not negative): the
    // widest of the ghost margin, the sub-lattice margin and the longest spring.  The ranks
    // whose boxes come within it of this rank's box are its neighbours: where every slab is
    // at least that wide, the adjacent boxes alone; where slabs are narrower (a small model
    // over many processes), further boxes along such an axis too, since the ghosts and the far
    // ends of springs kept here lie in them.  Every process sets the same reach, before any
    // element is classified; until then only the adjacent boxes are neighbours.
    void setReach(double reach);
    // The ranks of the boxes within the reach of this rank's box, other than its own: along
    // each axis at least the adjacent boxes, x outermost and z innermost, in ascending order.
    void getNeighborRanks(RankList& ranks) const override;
    int getRankOfPoint(const kavoro::DVect& p) const override;
    double getMinBoxEdge() const override;
    // Boxes of neighbouring ranks share their faces exactly, and the last box along an axis
    // ends exactly on the global box.
    kavoro::Cube<double> getRankBox(int rank) const override;
    std::int64_t generateGlobalIDBasedOnPos(const kavoro::DVect& p) const override;
    kavoro::Cube<double> getExtendedBox(const double* margin) const override;

    // ---- global ids of elements ----
    void setNodeGlobalID(qint64 local, qint64 global) override { nodeIds_.set(local, global); }
    void setSpringGlobalID(qint64 local, qint64 global) override { springIds_.set(local, global); }
    void setFJointGlobalID(qint64 local, qint64 global) override { fjointIds_.set(local, global); }
    void setPipeGlobalID(qint64 local, qint64 global) override { pipeIds_.set(local, global); }
    void setNodeSBGlobalID(qint64 local, qint64 global) override { nodeSBIds_.set(local, global); }
    void setSpringSBGlobalID(qint64 packedPair, qint64 global) override {
        springSBIds_.set(unpackPair(packedPair), global);
    }
    qint64 getNodeGlobalID(qint64 local) const override { return nodeIds_.global(local); }
    qint64 getNodeLocalID(qint64 global) const override { return nodeIds_.local(global, -1); }
    qint64 getSpringGlobalID(qint64 local) const override { return springIds_.global(local); }
    qint64 getSpringLocalID(qint64 global) const override { return springIds_.local(global, -1); }
    qint64 getFJointGlobalID(qint64 local) const override { return fjointIds_.global(local); }
    qint64 getFJointLocalID(qint64 global) const override { return fjointIds_.local(global, -1); }
    qint64 getPipeGlobalID(qint64 local) const override { return pipeIds_.global(local); }
    qint64 getPipeLocalID(qint64 global) const override { return pipeIds_.local(global, -1); }
    qint64 getNodeSBGlobalID(qint64 local) const override { return nodeSBIds_.global(local); }
    qint64 getNodeSBLocalID(qint64 global) const override { return nodeSBIds_.local(global, -1); }
    qint64 getSpringSBGlobalID(qint64 packedPair) const override {
        return springSBIds_.global(unpackPair(packedPair));
    }
    QPair<int, int> getSpringSBLocalID(qint64 global) const override {
        return springSBIds_.local(global, QPair<int, int>(-1, -1));
    }

    // ---- element counts ----
    void setRealSpringCount(qint64 count) override { realSprings_ = count; }
    qint64 getRealSpringCount() const override { return realSprings_; }
    void setRealNodeCount(qint64 count) override { realNodes_ = count; }
    qint64 getRealNodeCount() const override { return realNodes_; }
    void setRealFJointCount(qint64 count) override { realFJoints_ = count; }
    qint64 getRealFJointCount() const override { return realFJoints_; }
    void setRealPipeCount(qint64 count) override { realPipes_ = count; }
    qint64 getRealPipeCount() const override { return realPipes_; }
    void setRealSpringSBCount(qint64 count) override { realSpringsSB_ = count; }
    qint64 getRealSpringSBCount() const override { return realSpringsSB_; }
    void setRealNodeSBCount(qint64 count) override { realNodesSB_ = count; }
    qint64 getRealNodeSBCount() const override { return realNodesSB_; }
    void setLocalSpringCount(qint64 count) override { localSprings_ = count; }
    qint64 getLocalSpringCount() const override { return localSprings_; }
    void setOwnNodeCount(qint64 count) override { ownNodes_ = count; }
    qint64 getOwnNodeCount() const override { return ownNodes_; }
    int getHostProcessCount() const override { return hostProcesses_; }
    void setLocalNodeCount(qint64 count) override { localNodes_ = count; }
    qint64 getLocalNodeCount() const override { return localNodes_; }
    void setLocalFJointCount(qint64 count) override { localFJoints_ = count; }
    qint64 getLocalFJointCount() const override { return localFJoints_; }
    // This rank's own fluid joints.
    void setOwnFJointCount(qint64 count) { ownFJoints_ = count; }
    qint64 getOwnFJointCount() const override { return ownFJoints_; }
    void setLocalPipeCount(qint64 count) override { localPipes_ = count; }
    qint64 getLocalPipeCount() const override { return localPipes_; }
    void setOwnNodeSBCount(qint64 count) override { ownNodesSB_ = count; }
    qint64 getOwnNodeSBCount() const override { return ownNodesSB_; }
    void setLocalNodeSBCount(qint64 count) override { localNodesSB_ = count; }
    qint64 getLocalNodeSBCount() const override { return localNodesSB_; }
    void setLocalSpringSBCount(qint64 count) override { localSpringsSB_ = count; }
    qint64 getLocalSpringSBCount() const override { return localSpringsSB_; }

    // ---- membership of positions ----
    // Without a margin: 1 when this rank owns p, else 0.  With a margin: 1 when p lies within
    // this rank's box enlarged by |*pEpsilon|, owned or not, else 0.
    int isIn(const kavoro::DVect& p, const double* pEpsilon) const;
    // A one-point element at p: 1 own; 3 ghost (within the margin, not own); 0 otherwise or
    // without a margin.  ranks (may be null) is emptied and receives the owner when the
    // owner is a neighbour of this rank (see getNeighborRanks).
    int classifyPoint(const kavoro::DVect& p, RankList* ranks, const double* pEpsilon) const;
    // The same for a point at p that belongs to rank owner (-1: none).
    int classifyOwnedPoint(int owner, const kavoro::DVect& p, RankList* ranks, const double* pEpsilon) const;
    // A two-point element: 1 both ends own; 2 one end own (ranks receives the other end's
    // owner, -1 outside the global box); 3 both ends within the margin; 0 otherwise.
    int classifyPair(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList* ranks,
                     const double* pEpsilon) const;
    // The same for ends that belong to ranks r1 and r2 (-1: none).
    int classifyOwnedPair(int r1, int r2, const kavoro::DVect& p1, const kavoro::DVect& p2, RankList* ranks,
                          const double* pEpsilon) const;
    // A segment element such as a spring: 1 both ends own; 2 the segment meets this rank's
    // box and another's (ranks receives those ranks); 3 both ends within the margin; 0
    // otherwise.  Throws kavoro::Exception when the crossing cannot be told apart.
    int classifySegment(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList* ranks,
                        const double* pEpsilon) const;
    // True when the segment p1-p2 meets this rank's box and both ends lie within one box
    // size or the reach of it; hits receives the other ranks it meets.  Throws
    // kavoro::Exception when the crossing cannot be told apart.
    bool segmentIntersection(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList& hits) const;
    // True when an end, the midpoint or the foot of a corner of rank r's box on the segment
    // lies in that box.
    bool segmentTouchesRank(const kavoro::DVect& p1, const kavoro::DVect& p2, int r) const;

    // ---- membership of elements ----
    // A lattice node by its position; a null node is 0.
    int isIn(const voduzavavedur::Node* node, RankList* ranks, const double* pEpsilon) const override;
    // The node behind the interface, as above.
    int isIn(const voduzavavedur::INode* node, RankList* ranks, const double* pEpsilon) const override;
    // A lattice spring by its end nodes in the running model's lattice.  Throws
    // kavoro::Exception without a running lattice or for a sub-lattice spring (flag 0x80000),
    // std::out_of_range for an end index outside its node array.
    int isIn(const voduzavavedur::Spring* spring, RankList* ranks, const double* pEpsilon) const override;
    // A lattice spring by its end nodes in nodes, as classifySegment.  Throws std::out_of_range
    // ("invalid vector<T> subscript") for an end index outside nodes and kavoro::Exception for
    // an end at a removed (null) node.
    int isIn(const voduzavavedur::Spring& spring, const voduzavavedur::NodeArray& nodes, RankList* ranks,
             const double* pEpsilon) const;

    // A fluid joint by its position; a null joint is 0.
    int isIn(const voduzavavedur::FJoint* joint, RankList* ranks, const double* pEpsilon) const override;
    int isIn(const voduzavavedur::IFJoint* joint, RankList* ranks, const double* pEpsilon) const override;
    // A pipe by the positions of its two end joints, as classifyPair; both ends must be set.
    int isIn(const voduzavavedur::Pipe* pipe, RankList* ranks, const double* pEpsilon) const override;
    int isIn(const voduzavavedur::IPipe* pipe, RankList* ranks, const double* pEpsilon) const override;
    // A sub-lattice node by its position, as a lattice node (mpidomainsublattice.cpp).
    int isIn(const voduzavavedur::NodeSB* node, RankList* ranks, const double* pEpsilon) const override;
    // A sub-lattice spring by its end nodes in the running model's sub-lattice grid, as
    // classifyPair.  Throws kavoro::Exception without a running sub-lattice grid.
    int isIn(const voduzavavedur::SpringSB* spring, RankList* ranks, const double* pEpsilon) const override;
    // A sub-lattice spring by its end nodes in nodes (the grid's node list), as classifyPair.
    // Throws std::out_of_range ("invalid vector<T> subscript") for an end index outside nodes
    // and kavoro::Exception for an end at a removed (null) node.
    int isIn(const voduzavavedur::SpringSB& spring, const voduzavavedur::NodeArray& nodes, RankList* ranks,
             const double* pEpsilon) const;

    // ---- id maps as a whole ----
    // The local-key-to-global-id hash of kind.
    const QHash<qint64, qint64>& globalIds(IdKind kind) const;
    // Moves the entries of kind to new local keys: an entry whose old key k has
    // newKey[k] >= 0 goes to newKey[k], every other entry is dropped; so is an entry whose key
    // lies outside newKey.  Ids follow their elements; the global-to-local map is rebuilt to
    // match.
    void moveLocalKeys(IdKind kind, const std::vector<qint64>& newKey);
    // Replaces both maps of kind.
    void replaceIds(IdKind kind, QHash<qint64, qint64> toGlobal, QMap<qint64, qint64> toLocal);
    // The sub-lattice springs' map from (zone index, place in the zone) to global id.
    const QHash<QPair<int, int>, qint64>& springSBGlobalIds() const { return springSBIds_.toGlobal; }
    // Forgets every sub-lattice spring id.
    void clearSpringSBIds() { springSBIds_.clear(); }

    // ---- shrinking the lattice to this rank's box ----
    // Keeps the nodes of the springs this rank computes (own nodes first, then the far ends of
    // boundary springs, the nodes within the sub-lattice margin when the sub-lattice is on,
    // then the ends of ghost springs), destroys the others, rewrites the springs' end numbers
    // and the node id maps, and stores the own and local node counts.  Every spring must be
    // own, boundary or (with a ghost margin) ghost, else kavoro::Exception
    // "MPIDomainSimple::shrink: error: Never should gone here" before anything changes.
    void shrinkNodes(voduzavavedur::NodeArray& nodes, voduzavavedur::SpringList& springs, const ShrinkMargins& margins);
    // Keeps the own and boundary springs, then the ghost springs, rebuilds the spring id maps
    // and stores the local spring count.  Run after shrinkNodes.  Dropped springs are unlinked,
    // not destroyed: when dropped is given they are appended to it for the caller to free once
    // nothing refers to them.
    void shrinkSprings(const voduzavavedur::NodeArray& nodes, voduzavavedur::SpringList& springs,
                       const ShrinkMargins& margins, std::vector<voduzavavedur::SpringML*>* dropped = nullptr);
    // Puts the nodes of each group (own, local, ghost: the counts of the last shrinkNodes) in
    // ascending global id and rewrites the springs' end numbers and the node id maps to match;
    // a node without an id goes after those of its group with one.  The own nodes at a spring
    // across a box face (one whose other end is not own), which the ghost exchange sends, come
    // after the other own nodes, each part in ascending global id.  The global ids are the
    // nodes' places in the whole model, which is the order they were made and lie in memory, so
    // that the loops over a rank's nodes, and over its springs' ends, walk memory forward as a
    // single process does.  Counts that do not fit the array throw kavoro::Exception, an end
    // outside it std::out_of_range, before anything changes.
    void orderNodesByGlobalId(voduzavavedur::NodeArray& nodes, voduzavavedur::SpringList& springs);
    // shrinkNodes, shrinkSprings and orderNodesByGlobalId, then every spring's id becomes its
    // list position and rank 0 reports the counts summed over every rank.  Collective, also when
    // it fails: a failing rank rethrows its error, every other rank throws kavoro::Exception
    // "the shrink failed on another rank", and no rank reports.
    void shrinkLattice(voduzavavedur::NodeArray& nodes, voduzavavedur::SpringList& springs,
                       const ShrinkMargins& margins, std::vector<voduzavavedur::SpringML*>* dropped = nullptr);
    // The entry point of a restore or a spring build: shrinkLattice with the running model's
    // ghost margin.  Collective.
    void shrinkLattice(voduzavavedur::NodeArray* nodes, voduzavavedur::SpringList* springs) override;

    // ---- shrinking the fluid network to this rank's box ----
    // The lattice the fluid shrink classifies carrying springs in: the already shrunk node
    // array and spring list (a spring's local id is its list position).  Null members: no
    // joint has a carrying spring.
    struct ShrunkLattice {
        const voduzavavedur::NodeArray* nodes = nullptr;
        const voduzavavedur::SpringList* springs = nullptr;
    };
    // Keeps the fluid joints of the pipes and springs this rank computes (own joints first,
    // then those at boundary pipes and boundary springs, then ghosts within the margin),
    // destroys the others (clearing their springs' links to them), renumbers the joints' ids
    // to their new places and rebuilds the joint id maps; stores the own and local joint
    // counts.  A joint's id must be its place in joints and every pipe end a joint of joints
    // (kavoro::Exception otherwise); a pipe that is neither own, boundary nor ghost throws
    // "MPIDomainSimple::shrink (fluid logic): error: Never should gone here".  Both checks run
    // before anything changes.
    void shrinkFJoints(voduzavavedur::FJointList& joints, voduzavavedur::PipeList& pipes, const ShrunkLattice& lattice,
                       const ShrinkMargins& margins);
    // Keeps the own and boundary pipes, then the ghost pipes, rebuilds the pipe id maps, stores
    // the local pipe count and drops unkept pipes from the joints' pipe lists.  Run after
    // shrinkFJoints.  Dropped pipes are unlinked, not destroyed: when dropped is given they
    // are appended to it.
    void shrinkPipes(voduzavavedur::FJointList& joints, voduzavavedur::PipeList& pipes, const ShrinkMargins& margins,
                     std::vector<voduzavavedur::Pipe*>* dropped = nullptr);
    // shrinkFJoints and shrinkPipes, then every pipe's id becomes its list position, every
    // joint and pipe is marked a ghost or not by this rank's box (a network built as a whole
    // model has none marked), and rank 0 reports the counts summed over every rank.
    // Collective, also when it fails (as shrinkLattice).
    void shrinkFluidNetwork(voduzavavedur::FJointList& joints, voduzavavedur::PipeList& pipes,
                            const ShrunkLattice& lattice, const ShrinkMargins& margins,
                            std::vector<voduzavavedur::Pipe*>* dropped = nullptr);
    // The entry point of the fluid network's restore: shrinkFluidNetwork with the running
    // model's lattice and ghost margin.  Collective.
    void shrinkFluidNetwork(voduzavavedur::FJointList* joints, voduzavavedur::PipeList* pipes) override;

    // ---- renumbering after a restore ----
    // Checks that every mapped node of nodes has a position id (kavoro::Exception
    // " bad new global node ID!") and gives every mapped spring of springs the position id of
    // its midpoint (" bad new global spring ID!").  A mapped index outside its container, or
    // a spring end outside nodes, throws kavoro::Exception: an id unknown here is an error.
    // The spring maps change only when the whole pass succeeds.
    void renumberLattice(const voduzavavedur::NodeArray& nodes, const voduzavavedur::SpringList& springs);
    // renumberLattice on the running model's lattice; kavoro::Exception without one.
    void renumberLatticeGlobalIDs() override;
    // Gives every mapped fluid joint of joints the position id of its position (kavoro::
    // Exception " bad new global FJoint ID!" outside the global box; an index outside joints
    // is an error too).  The maps change only when the whole pass succeeds.
    void renumberFJoints(const voduzavavedur::FJointList& joints);
    // renumberFJoints on the running model's fluid network (none: no joints).
    void renumberFJointGlobalIDs() override;

    // ---- shrinking the sub-lattice to this rank's box (mpidomainshrinksb.cpp) ----
    // Every zone of grid keeps its own and boundary springs, in that order, and deletes the
    // others; then the own nodes, the outer ends of the boundary springs and the nodes within
    // margin (m, none when 0) are kept, in that order and densely renumbered, the others
    // destroyed, and the springs' ends, the connectivity graph and both id maps follow.  A
    // spring's id becomes its place in its zone.  Stores the own, local and real counts, runs
    // the connectivity check and rank 0 reports the counts over all ranks.  Everything that
    // can fail is checked before anything changes (std::out_of_range for a spring end outside
    // the node list, kavoro::Exception for a removed end node or a graph that is not one row
    // per node).  Collective, also when it fails: as shrinkLattice.
    void shrinkSubLattice(voduzavavedur::GridSB& grid, double margin);
    // The restore's entry point: the shrink above on subLattice's grid with the running
    // model's sub-lattice margin.  Collective.
    void shrinkSubLattice(voduzavavedur::SBLattice* subLattice) override;
    // The check on the running model's sub-lattice (nothing without one).
    void printNodeSBConnectivityCheck() override;
    // Writes one line per call: "ok" when every row of grid's connectivity graph and every
    // neighbour it names has a global sub-lattice node id, else the counts of the rows and
    // entries without one; a graph whose row count differs from the node count adds a line.
    // Returns whether all had ids.
    bool printNodeSBConnectivityCheck(const voduzavavedur::GridSB& grid) const;

private:
    // Local key to global id, and global id back to the key.  No lock: look-ups may run in
    // parallel, an insertion must run alone.
    template <typename Key>
    struct IdMaps {
        QHash<Key, qint64> toGlobal;
        QMap<qint64, Key> toLocal;

        void set(const Key& local, qint64 global) {
            toGlobal.insert(local, global);
            toLocal.insert(global, local);
        }
        qint64 global(const Key& local) const { return toGlobal.value(local, -1); }
        Key local(qint64 global, const Key& absent) const { return toLocal.value(global, absent); }
        void clear() {
            toGlobal.clear();
            toLocal.clear();
        }
    };

    // Zone index from the low 32 bits, position in the zone from the high 32 bits.
    static QPair<int, int> unpackPair(qint64 packed) {
        const quint64 bits = static_cast<quint64>(packed);
        return {static_cast<int>(static_cast<quint32>(bits)), static_cast<int>(static_cast<quint32>(bits >> 32))};
    }

    // Outcome of asking MPI (or the caller) where this process stands.
    struct PlaceQuery {
        ProcessPlace place;
        QString failure; // empty when place holds the answer
    };

    static PlaceQuery askMpiForPlace();
    // Stores the layout, runs the checks in their fixed order and, when they pass, sets the
    // rank, the box indices and the valid flag.
    void initDecomposition(int nx, int ny, int nz, const kavoro::DVect& boxBegin, const kavoro::DVect& boxEnd,
                           const PlaceQuery& query);
    void fail(const QString& text);
    // Makes every rank as valid as the least valid one, so that no rank goes on alone.
    void agreeOnValidity();
    // Chooses the box counts for the process count and sets the decomposition up; returns
    // every candidate for the report.
    QList<Factorization> setUpAutomatic(const PlaceQuery& query, double lx, double ly, double lz);
    // Rank 0 of a valid decomposition tells how it was cut.
    void reportAutomatic(const QList<Factorization>& candidates) const;
    void reportExplicit() const;
    // Whether n slabs minWidth wide (not negative) fit in width.
    static bool slabsFit(int n, double minWidth, double width) {
        return minWidth >= 0.0 && double(n) * minWidth <= width;
    }
    // Equal boxes for the box counts, and this rank's box indices among them.
    void layEqualBoxes();
    // The box counts that the surface rule of the constructor gives for the extent of the
    // springs whose midpoint lies in the global box, in place of the global box's own (see
    // balanceFaces), and the equal boxes of those counts.  The counts stay where each axis
    // they would cut cannot hold slabs minWidth wide.
    void chooseCountsBySprings(const std::vector<SpringSpan>& springs, double minWidth);
    // Whether box r is a neighbour of this rank's box (see getNeighborRanks).
    bool isNeighbour(int r) const;
    // The first and the last box index along each axis of the boxes within the reach of this
    // rank's box, from the faces, the box indices and the reach.
    void measureNeighbourhood();
    // Lower face of box i along axis (0 x, 1 y, 2 z); face n is the global upper bound.
    double face(int axis, int i) const { return faces_[static_cast<std::size_t>(axis)][static_cast<std::size_t>(i)]; }
    // The widest slab along each axis, the narrowest over all axes.
    void measureSlabs();
    // Index of the box along axis that holds coordinate v, -1 outside the global box.
    int boxIndexAlong(int axis, double v) const;
    bool withinMargin(const kavoro::DVect& p, double margin) const;
    // The maps of kind.
    IdMaps<qint64>& idMaps(IdKind kind);
    const IdMaps<qint64>& idMaps(IdKind kind) const;
    // Rank 0 writes the lattice report; every rank takes part in its sums.
    void reportLatticeShrink(const voduzavavedur::NodeArray& nodes, const voduzavavedur::SpringList& springs) const;
    void reportFluidShrink(const voduzavavedur::FJointList& joints, const voduzavavedur::PipeList& pipes) const;
    // The sub-lattice shrink's steps, on the springs' classes (one list per zone) found
    // before anything changed.  shrinkSpringsSB returns the springs kept and, of them, the
    // boundary springs.
    std::pair<qint64, qint64> shrinkSpringsSB(voduzavavedur::ZoneVector& zones,
                                              const std::vector<std::vector<std::int8_t>>& classes);
    void shrinkNodesSB(voduzavavedur::NodeArray& nodes, voduzavavedur::ZoneVector& zones,
                       QVector<voduzavavedur::SBConnectionList>& graph, double margin);
    void reportSubLatticeShrink(const voduzavavedur::GridSB& grid, double margin) const;

    int rank_ = 0;
    int size_ = 0;
    int hostProcesses_ = 1;
    bool valid_ = false;
    QString errorText_;
    int nx_ = 0, ny_ = 0, nz_ = 0;
    int ix_ = 0, iy_ = 0, iz_ = 0;
    kavoro::DVect boxBegin_, boxEnd_;
    bool automatic_ = false;
    // The widest slab along x, y and z.
    double dx_ = 0.0, dy_ = 0.0, dz_ = 0.0;
    double narrowest_ = 0.0;
    double reach_ = 0.0;
    // Along x, y and z: the first and the last index of the neighbouring boxes (this rank's
    // own index in between).
    std::array<std::pair<int, int>, 3> neighbourhood_{};
    std::array<std::vector<double>, 3> faces_;
    double xmin_ = 0.0, xmax_ = 0.0, ymin_ = 0.0, ymax_ = 0.0, zmin_ = 0.0, zmax_ = 0.0;
    IdMaps<qint64> nodeIds_, springIds_, fjointIds_, pipeIds_, nodeSBIds_;
    IdMaps<QPair<int, int>> springSBIds_;
    qint64 ownNodes_ = 0, ownFJoints_ = 0, localFJoints_ = 0, localSprings_ = 0, localNodes_ = 0;
    qint64 realSprings_ = 0, realNodes_ = 0, realFJoints_ = 0, realPipes_ = 0, localPipes_ = 0;
    qint64 ownNodesSB_ = 0, localSpringsSB_ = 0, localNodesSB_ = 0, realSpringsSB_ = 0, realNodesSB_ = 0;
    int N_ = 0;
    double cx_ = 0.0, cy_ = 0.0, cz_ = 0.0;
};

} // namespace didodave
