#pragma once
// The box decomposition of one model over the MPI processes, as the solver facade sees it.
//
// The first four queries are what every decomposition must answer.  The operations after them
// have neutral answers here (no rank, no box, no neighbours, no ids, zero counts, setters that
// keep nothing) so that a small stand-in which only reports whether it is initialised needs
// nothing more; the rectangular decomposition implements all of them.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/farray.h"
#include "ostrel005_64/vect.h"

#include <QPair>
#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace voduzavavedur {

class FJoint;
class FJointList;
class IFJoint;
class INode;
class IPipe;
class Node;
class NodeArray;
class NodeSB;
class Pipe;
class PipeList;
class SBLattice;
class Spring;
class SpringList;
class SpringSB;

// Rank numbers filled by the decomposition's queries; owned by the caller, so that worker
// threads each pass their own and a query allocates nothing (a box has at most 26 neighbours).
using RankList = kavoro::FArray<int, 32>;

class IMPIDomain {
public:
    // The facade owns its domain and deletes it through this destructor.
    virtual ~IMPIDomain() = default;

    // This process's rank, -1 while the domain is not initialised.
    virtual int rank() const = 0;
    // The number of processes, -1 while the domain is not initialised.
    virtual int size() const = 0;
    // True once the decomposition has been set up over the processes.
    virtual bool isInitialized() const = 0;
    // What the decomposition reports about itself; empty after construction.
    virtual QString statusText() const = 0;

    // The name under which model descriptions select this kind of decomposition.
    virtual QString getTypeName() const { return QString(); }
    // Same as rank(): this process's rank, -1 while not valid.
    virtual int getRank() const { return rank(); }
    // Same as size(): the number of processes, -1 while not valid.
    virtual int getSize() const { return size(); }
    // Same as isInitialized(): true when the set-up succeeded.
    virtual bool isValid() const { return isInitialized(); }
    // Empty, or the text of the set-up check that failed; lives as long as the domain.
    virtual const QString& getErrorText() const;
    // The processes of the run (this one included) on this process's host, which share its
    // memory bandwidth and last-level cache; 1 when unknown.
    virtual int getHostProcessCount() const { return 1; }

    // Empties ranks and appends the ranks of the boxes that touch this rank's box.
    virtual void getNeighborRanks(RankList& ranks) const { ranks.clear(); }
    // The rank whose box holds p, -1 outside the global box.
    virtual int getRankOfPoint(const kavoro::DVect& p) const;
    // The shortest edge of a rank box.
    virtual double getMinBoxEdge() const { return 0.0; }
    // The box of any rank (x lower, x upper, y lower, y upper, z lower, z upper).
    virtual kavoro::Cube<double> getRankBox(int rank) const;
    // An id of the grid cell that holds p, equal on every rank for equal coordinates; -1
    // outside the global box.
    virtual std::int64_t generateGlobalIDBasedOnPos(const kavoro::DVect& p) const;
    // id + (getRank() + 1) * 2^43, which no other rank produces for an id below 2^43; -1 for
    // a negative id.
    virtual qint64 makeRankGlobalID(const qint64& id) const;
    // An id for the ordered pair (a, b), the same on every rank: the first 8 bytes, read
    // little-endian, of the SHA-1 digest of a and b as 8 little-endian bytes each; -1 when a
    // or b is negative.  Any other value, negative ones included, is a valid id.
    virtual qint64 combineGlobalIDs(qint64 a, qint64 b) const;
    // This rank's box enlarged on every side by |*margin|; for a null margin by the running
    // model's ghost margin (Global::getGhostWidth), not at all without a running model.
    virtual kavoro::Cube<double> getExtendedBox(const double* margin) const;

    // ---- global ids of elements ----
    // A set operation makes global the id of the element at local key and lets global lead
    // back to that key; a global id entered earlier for the same key still leads back to it.
    // A get operation answers -1 for a key or id never entered.
    virtual void setNodeGlobalID(qint64 local, qint64 global);
    virtual void setSpringGlobalID(qint64 local, qint64 global);
    virtual void setFJointGlobalID(qint64 local, qint64 global);
    virtual void setPipeGlobalID(qint64 local, qint64 global);
    virtual void setNodeSBGlobalID(qint64 local, qint64 global);
    // packedPair holds the zone index in its low 32 bits and the position in the zone in its
    // high 32 bits.
    virtual void setSpringSBGlobalID(qint64 packedPair, qint64 global);
    virtual qint64 getNodeGlobalID(qint64 local) const;
    virtual qint64 getNodeLocalID(qint64 global) const;
    virtual qint64 getSpringGlobalID(qint64 local) const;
    virtual qint64 getSpringLocalID(qint64 global) const;
    virtual qint64 getFJointGlobalID(qint64 local) const;
    virtual qint64 getFJointLocalID(qint64 global) const;
    virtual qint64 getPipeGlobalID(qint64 local) const;
    virtual qint64 getPipeLocalID(qint64 global) const;
    virtual qint64 getNodeSBGlobalID(qint64 local) const;
    virtual qint64 getNodeSBLocalID(qint64 global) const;
    virtual qint64 getSpringSBGlobalID(qint64 packedPair) const;
    // (zone index, position in the zone); (-1, -1) for an id never entered.
    virtual QPair<int, int> getSpringSBLocalID(qint64 global) const;

    // ---- element counts ----
    // Each setter stores its count and the getter of the same name returns it.
    // Elements of the whole model:
    virtual void setRealSpringCount(qint64 count);
    virtual qint64 getRealSpringCount() const;
    virtual void setRealNodeCount(qint64 count);
    virtual qint64 getRealNodeCount() const;
    virtual void setRealFJointCount(qint64 count);
    virtual qint64 getRealFJointCount() const;
    virtual void setRealPipeCount(qint64 count);
    virtual qint64 getRealPipeCount() const;
    virtual void setRealSpringSBCount(qint64 count);
    virtual qint64 getRealSpringSBCount() const;
    virtual void setRealNodeSBCount(qint64 count);
    virtual qint64 getRealNodeSBCount() const;
    // This rank's own elements, and its own plus those it shares across a box face:
    virtual void setLocalSpringCount(qint64 count);
    virtual qint64 getLocalSpringCount() const;
    virtual void setOwnNodeCount(qint64 count);
    virtual qint64 getOwnNodeCount() const;
    virtual void setLocalNodeCount(qint64 count);
    virtual qint64 getLocalNodeCount() const;
    virtual void setLocalFJointCount(qint64 count);
    virtual qint64 getLocalFJointCount() const;
    virtual qint64 getOwnFJointCount() const;
    virtual void setLocalPipeCount(qint64 count);
    virtual qint64 getLocalPipeCount() const;
    virtual void setOwnNodeSBCount(qint64 count);
    virtual qint64 getOwnNodeSBCount() const;
    virtual void setLocalNodeSBCount(qint64 count);
    virtual qint64 getLocalNodeSBCount() const;
    virtual void setLocalSpringSBCount(qint64 count);
    virtual qint64 getLocalSpringSBCount() const;

    // ---- membership of elements ----
    // Each test empties ranks (may be null) and answers 1 own, 2 boundary (a spring across a
    // box face; ranks receives the other ranks it meets), 3 ghost (within this rank's box
    // enlarged by |*pEpsilon|; never without a margin) or 0.  Neutral here: 0.
    virtual int isIn(const INode* node, RankList* ranks, const double* pEpsilon) const;
    virtual int isIn(const Node* node, RankList* ranks, const double* pEpsilon) const;
    // A lattice spring, by the positions of its end nodes in the running model's lattice.
    virtual int isIn(const Spring* spring, RankList* ranks, const double* pEpsilon) const;
    // A fluid joint by its position (never 2).
    virtual int isIn(const IFJoint* joint, RankList* ranks, const double* pEpsilon) const;
    virtual int isIn(const FJoint* joint, RankList* ranks, const double* pEpsilon) const;
    // A pipe by its two end joints: 2 when exactly one end lies in this rank's box.
    virtual int isIn(const IPipe* pipe, RankList* ranks, const double* pEpsilon) const;
    virtual int isIn(const Pipe* pipe, RankList* ranks, const double* pEpsilon) const;
    // A sub-lattice node by its position, as a lattice node (mpi/mpidomainsublattice.cpp).
    virtual int isIn(const NodeSB* node, RankList* ranks, const double* pEpsilon) const;
    // A sub-lattice spring by its two end nodes in the running model's sub-lattice grid: 2
    // when exactly one end lies in this rank's box (ranks receives the other end's owner).
    virtual int isIn(const SpringSB* spring, RankList* ranks, const double* pEpsilon) const;

    // ---- after a restore or a spring build ----
    // Reduces nodes and springs to this rank's own, boundary and ghost elements, renumbers
    // them densely (own first) and reports the counts over all ranks.  Collective.  Neutral
    // here: nothing changes.
    virtual void shrinkLattice(NodeArray* nodes, SpringList* springs);
    // The same for the fluid network's joints and pipes; run after the lattice's shrink.
    virtual void shrinkFluidNetwork(FJointList* joints, PipeList* pipes);
    // Gives every spring of the running model's lattice the position id of its midpoint and
    // checks that every node has a position id.  Neutral here: nothing changes.
    virtual void renumberLatticeGlobalIDs();
    // Gives every fluid joint of the running model's fluid network the position id of its
    // position.  Neutral here: nothing changes.
    virtual void renumberFJointGlobalIDs();
    // Reduces the sub-lattice restored whole on every rank to this rank's zones' own and
    // boundary springs and the nodes they and the sub-lattice margin need, and reports the
    // counts over all ranks.  Collective.  Neutral here: nothing changes.
    virtual void shrinkSubLattice(SBLattice* subLattice);
    // Writes whether every node of the running model's sub-lattice and every neighbour in
    // its connectivity graph has a global id.  Neutral here: nothing is written.
    virtual void printNodeSBConnectivityCheck();
};

} // namespace voduzavavedur
