#pragma once
// The rectangular decomposition: the model box cut into nx x ny x nz equal boxes, one for
// each process of the world communicator.  Box (ix, iy, iz) belongs to rank
// ix + nx*(iy + ny*iz).  Every point of the closed global box belongs to exactly one rank:
// a point on a face between two boxes to the box on the upper side, a point on an upper face
// of the global box to the last box along that axis.

#include "mpi/impidomain.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>

namespace didodave {

using voduzavavedur::RankList;

// This process's rank and the number of processes, given instead of asking MPI.
struct ProcessPlace {
    int rank = 0;
    int size = 1;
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
    // owner is a neighbour of this rank.
    int classifyPoint(const kavoro::DVect& p, RankList* ranks, const double* pEpsilon) const;
    // A two-point element: 1 both ends own; 2 one end own (ranks receives the other end's
    // owner, -1 outside the global box); 3 both ends within the margin; 0 otherwise.
    int classifyPair(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList* ranks,
                     const double* pEpsilon) const;
    // A segment element such as a spring: 1 both ends own; 2 the segment meets this rank's
    // box and another's (ranks receives those ranks); 3 both ends within the margin; 0
    // otherwise.  Throws kavoro::Exception when the crossing cannot be told apart.
    int classifySegment(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList* ranks,
                        const double* pEpsilon) const;
    // True when the segment p1-p2 meets this rank's box and both ends lie within one box
    // size of it; hits receives the other ranks it meets.  Throws kavoro::Exception when the
    // crossing cannot be told apart.
    bool segmentIntersection(const kavoro::DVect& p1, const kavoro::DVect& p2, RankList& hits) const;
    // True when an end, the midpoint or the foot of a corner of rank r's box on the segment
    // lies in that box.
    bool segmentTouchesRank(const kavoro::DVect& p1, const kavoro::DVect& p2, int r) const;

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
    // Whether this rank owns a box next to (not equal to) box r.
    bool isNeighbour(int r) const;
    // Lower face of box i along axis (0 x, 1 y, 2 z); face n is the global upper bound.
    double face(int axis, int i) const;
    // Index of the box along axis that holds coordinate v, -1 outside the global box.
    int boxIndexAlong(int axis, double v) const;
    bool withinMargin(const kavoro::DVect& p, double margin) const;

    int rank_ = 0;
    int size_ = 0;
    bool valid_ = false;
    QString errorText_;
    int nx_ = 0, ny_ = 0, nz_ = 0;
    int ix_ = 0, iy_ = 0, iz_ = 0;
    kavoro::DVect boxBegin_, boxEnd_;
    double dx_ = 0.0, dy_ = 0.0, dz_ = 0.0;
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
