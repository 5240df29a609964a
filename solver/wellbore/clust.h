#pragma once
// A perforation cluster of the running model: one injection point of a borehole (a cluster of
// a cased segment, a whole open-hole segment or one perforation tunnel).  It ties the lattice
// springs inside and across its surface to the fluid joints there, and carries the
// per-cluster state that the wellbore flow, the simplified cluster logic, the volume sums and
// the proppant operations read and write.  All values are SI.
//
// Ownership: the lattice owns its clusters; a cluster owns its lists, rings and texts, and
// refers to springs, fluid joints and its borehole without owning them.

#include "lattice/exacttotal.h"
#include "wellbore/icluster.h"

#include "pelmar005_64/accumulator.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace voduzavavedur {

class Archive;
class Borehole;
class FJoint;
class FluidJoint;
class Lattice;
class ModelData;

// Names a cluster record of the model description: 0-based borehole, segment and cluster.
struct ClusterKey {
    std::int32_t borehole = 0;
    std::int32_t segment = 0;
    std::int32_t cluster = 0;
};

// A fixed ring of samples; the next write goes to next, wrapping after capacity.
class SampleRing {
public:
    static constexpr std::int32_t kCapacity = 5000;
    // capacity zero samples, next 0.
    SampleRing() : samples_(std::make_unique<double[]>(kCapacity)) {}
    // Stores value at next and moves next on, starting again at 0 once the ring is full.
    void record(double value);
    // Mean over the samples taken so far: the written slots, all of them once the ring has
    // wrapped; 0 before the first sample.
    double mean() const;
    // Number of slots written so far (at most capacity).
    std::int32_t taken() const { return taken_; }
    std::int32_t next() const { return next_; }
    std::int32_t capacity() const { return capacity_; }
    double at(std::int32_t i) const { return samples_[static_cast<std::size_t>(i)]; }
    // Saves or restores next, capacity and the samples (clusterarchive.cpp); a restore clears
    // every sample first and refuses a damaged next or capacity with kavoro::Exception.
    void archive(Archive& ar);

private:
    std::int32_t next_ = 0;
    std::int32_t capacity_ = kCapacity;
    std::int32_t taken_ = 0;
    std::unique_ptr<double[]> samples_; // owned, capacity_ values
};

class Clust final : public ICluster {
public:
    // Cluster kinds.
    enum Kind : int { CasedCluster = 0, OpenHole = 1, Tunnel = 2 };
    // shape 1 is a cylinder around the axis; any other value a sphere around the position.
    static constexpr int kCylinder = 1;

    // Every value SI.  The perforation coefficient follows from the perforation numbers when
    // pressureLossActive; the location indices start at -1, every state value at 0.
    Clust(Borehole* borehole, const kavoro::DVect& position, double radius,
          const QVector<QPair<double, double>>& cyclicTable, int initializationType, int id, bool pressureLossActive,
          const int& perforationCount, const double& perforationDiameter, const double& dischargeCoefficient,
          const double& perforationFactor, int kind, int shape, const kavoro::DVect& axisStart,
          const kavoro::DVect& axisEnd, const QString& stageName);
    ~Clust() = default;
    Clust(const Clust&) = delete;
    Clust& operator=(const Clust&) = delete;

    // ---- ICluster ----
    kavoro::DVect getPosition(bool imperial) const override;
    const double& getRadius() const override { return radius_; }
    IBorehole* getBorehole() const override;
    const QVector<ISpring*>& getSpringsInside() const override { return springsInside_; }
    const QVector<ISpring*>& getSpringsIntersecting() const override { return springsIntersecting_; }
    const int& getId() const override { return id_; }
    // Not to be called for one cluster from two threads at once: it fills a cache.
    const QString& getPrintableIndex() const override;
    double getAverageAperture(bool imperial) const override;
    double getPressure(bool imperial) const override;
    const std::vector<IFJoint*>& getFJointsInOut() const override { return fJointsInOut_; }
    const std::vector<IFJoint*>& getFJointsInside() const override { return fJointsInside_; }
    bool isActive() const override { return active_; }
    QTextStream& printCsvHeader(bool imperial, QTextStream& out) const override;
    QTextStream& printCsvRow(bool imperial, QTextStream& out) const override;
    ClusterListingShare listingShare() const override;
    QTextStream& printCsvRow(bool imperial, const ClusterListingShare& share, QTextStream& out) const override;

    // ---- Identity and place ----
    Borehole* borehole() const { return borehole_; }
    const kavoro::DVect& position() const { return position_; }
    double radius() const { return radius_; }
    int id() const { return id_; }
    int kind() const { return kind_; }
    int shape() const { return shape_; }
    const kavoro::DVect& axisStart() const { return axisStart_; }
    const kavoro::DVect& axisEnd() const { return axisEnd_; }
    const QString& stageName() const { return stageName_; }
    int initializationType() const { return initializationType_; }
    const QVector<QPair<double, double>>& cyclicTable() const { return cyclicTable_; }
    double perforationCoefficient() const { return perforationCoefficient_; }
    int perforationCount() const { return perforationCount_; }
    // Position in the lattice's cluster list.
    int latticeIndex() const { return latticeIndex_; }
    void setLatticeIndex(int index) { latticeIndex_ = index; }
    // Index in the segment, of the segment in the borehole, of the borehole in the model.
    void setIndices(int clusterIndex, int segmentIndex, int boreholeIndex) {
        clusterIndex_ = clusterIndex;
        segmentIndex_ = segmentIndex;
        boreholeIndex_ = boreholeIndex;
    }
    int clusterIndex() const { return clusterIndex_; }
    int segmentIndex() const { return segmentIndex_; }
    int boreholeIndex() const { return boreholeIndex_; }
    // True when the location indices are valid in the model and equal the key.
    bool matches(const ClusterKey& key, const ModelData& model) const;
    // True when the point lies in the cylinder (end planes included) or the ball.
    bool contains(const kavoro::DVect& point) const;

    // ---- Lattice springs ----
    void appendSpringInside(ISpring* spring) { springsInside_.append(spring); }
    void appendSpringIntersecting(ISpring* spring) { springsIntersecting_.append(spring); }
    // The two spring lists for the operations that rebuild them (excavation, core removal).
    QVector<ISpring*>& springsInside() { return springsInside_; }
    QVector<ISpring*>& springsIntersecting() { return springsIntersecting_; }

    // ---- Fluid joints ----
    // Appends the joint to the inside list and counts the list as the global joint count.
    void addFJointInside(IFJoint* joint) {
        fJointsInside_.push_back(joint);
        globalFJointCount_ = static_cast<std::int32_t>(fJointsInside_.size());
    }
    void addFJointInOut(IFJoint* joint) { fJointsInOut_.push_back(joint); }
    // The two fluid-joint lists for the operations that purge or rebuild them.
    std::vector<IFJoint*>& fJointsInside() { return fJointsInside_; }
    std::vector<IFJoint*>& fJointsInOut() { return fJointsInOut_; }
    QSet<IFJoint*>& pathOneFJoints() { return pathOneFJoints_; }
    std::int32_t& fluidJointCount() { return fluidJointCount_; }
    std::int32_t& globalFJointCount() { return globalFJointCount_; }
    std::int32_t& pipeCount() { return pipeCount_; }

    // ---- State ----
    // pressure := the mean pressure (Pa) of the fluid joints inside, 0 without any; returns it.
    double updatePressure();
    // Stores the active flag only; activating the cluster's springs is the caller's pass.
    void setActiveFlag(bool active) { active_ = active; }
    // Stores the active flag; switching the cluster on also hands it the fluid joints of its
    // inside springs that are open to flow (activateCluster over the running model's lattice).
    void setActive(bool active);
    // The spin-lock word of writers adding into the cluster from parallel loops.
    int& lockWord() { return lock_; }
    // Adds volume (m3) that a fluid joint of the cluster lost by Carter leak-off to
    // totalCarterLeakoff and, with pending, to carterIncVol, which the simplified logic's next
    // volume balance takes out of the stage.  Takes the lock; the sums are exact, so the
    // totals do not depend on the order in which threads add.
    void addCarterLeakoff(double volume, bool pending);
    // The value of the cyclic table at time (s): clamped to the first and last values,
    // linear in between; 0 for an empty table.
    double interpolateCyclicTable(double time) const;
    // Records the fracture growth rate since the last sample; nothing when dt is 0.
    void recordGrowthRate(double dt);
    // averageGrowthRate := the mean of the growth-rate ring.
    void updateAverageGrowthRate() { averageGrowthRate_ = growthRateRing_.mean(); }
    const SampleRing& growthRateRing() const { return growthRateRing_; }
    const SampleRing& auxiliaryRing() const { return auxiliaryRing_; }
    double averageGrowthRate() const { return averageGrowthRate_; }

    // Plain state values, written by the passes that own their computation.
    double pressure = 0.0;           // Pa
    double averageAperture = 0.0;    // m
    double averageAperture0 = 0.0;   // m
    double maxAverageAperture = 0.0; // m
    double maxAperture = 0.0;        // m
    std::int32_t averageApertureCount = 0;
    kavoro::Accumulator apertureSum;  // m, the exact sum behind averageAperture while it is made
    double proppantVolume = 0.0; // m3, "Prop Volume"
    double proppantAmount = 0.0; // concentration x volume over the counted joints
    double volume = 0.0;         // m3
    double pluggedVolume = 0.0;  // m3
    double stagePropConcInc = 0.0;
    double oldVolume = 0.0;          // m3
    double totalCarterLeakoff = 0.0; // m3, added under the lock through totalCarterLeakoffSum
    ExactTotal totalCarterLeakoffSum;
    // m3: the exact leak-off sums are seeded for volumes up to this, a quantum of about 1e-32
    // m3, since leak-off volumes are tiny.
    static constexpr double kCarterLeakoffLimit = 1e6;
    double carterIncVol = 0.0;       // m3 since the last fluid step, added through carterIncVolSum
    ExactTotal carterIncVolSum;
    std::int32_t ballsPlugged = 0;
    double pressureDrop = 0.0;  // Pa
    // pressureDrop is the last flow pass's sum over the boundary pipes (over several
    // processes, this process's share of it), not a value the stage logic set.
    bool pressureDropFromPipes = false;
    // The pipe pass's sum of pressureDrop, in fixed point so that the drop does not depend on
    // which thread took which boundary pipe first.
    kavoro::Accumulator pressureDropSum;
    double area = 0.0;          // m2
    double areaIncrement = 0.0; // m2, added under the lock through areaIncrementSum
    ExactTotal areaIncrementSum;
    double oldArea = 0.0;       // m2
    double finesVolume = 0.0;   // m3
    bool finesDropped = false;
    double volumeChange = 0.0; // m3, "Acc. Volume Change"
    bool dropExceeded = false;
    double bucketPropConc = 0.0;
    double volumeIncrement = 0.0; // m3, "Volume Inc"
    // The cluster's nodes (the end nodes of its inside springs) over all processes, counted by
    // Lattice::countClusterNodes.
    std::int32_t totalNodeCount = 0;

    // ---- Model-state file (clusterarchive.cpp) ----
    // Saves or restores the cluster block.  A restore takes the borehole with the stored id
    // from lattice (none when absent) and the springs by their ids (unknown ids skipped; each
    // spring found gets this cluster as its cluster reference).  Damaged counts throw
    // kavoro::Exception before anything is allocated.
    void archive(Archive& ar, const Lattice& lattice);
    // Saves or restores the three fluid-joint lists as joint ids.  Restored ids are kept
    // aside and the lists emptied until resolveFJointIds turns the ids into joints.  In a
    // decomposed model the save gathers the joints from their owners to rank 0, which writes
    // them as network's block wrote them (FluidJoint::fjointSaveMap), and the spring lists of
    // archive are gathered the same way; every process must make the calls, in one order.
    void archiveFluidJoints(Archive& ar, const FluidJoint* network = nullptr);
    // In a decomposed model: gathers the three lists to rank 0 now, so that the next
    // archiveFluidJoints only writes (no collective call); the wellbore block gathers every
    // cluster's lists before it writes anything.  Collective; nothing happens in one process.
    void gatherFluidJointsForSave(const FluidJoint* network);
    // Replaces the ids read by archiveFluidJoints by the joints of byId; negative ids and ids
    // without a joint are dropped, and so, in a decomposed model, are the joints this process
    // does not own.  Does nothing when no ids are pending.
    void resolveFJointIds(const QHash<std::int64_t, FJoint*>& byId);
    // True between archiveFluidJoints (restoring) and resolveFJointIds.
    bool fJointIdsPending() const { return fJointIdsPending_; }

private:
    int lock_ = 0;
    int id_;
    int latticeIndex_ = 0;
    mutable QString printableIndexCache_;
    kavoro::DVect position_;                     // m
    double radius_;                              // m
    QVector<QPair<double, double>> cyclicTable_; // (s, Pa or m3/s), ascending time
    int initializationType_;
    std::int32_t fluidJointCount_ = 0;
    Borehole* borehole_;              // borrowed: the lattice owns its boreholes
    QVector<ISpring*> springsInside_; // borrowed springs of the same lattice
    QVector<ISpring*> springsIntersecting_;
    int clusterIndex_ = -1;
    int segmentIndex_ = -1;
    int boreholeIndex_ = -1;
    double perforationCoefficient_ = 0.0;
    int perforationCount_;
    std::int32_t pipeCount_ = 0;
    int kind_;
    int shape_;
    kavoro::DVect axisStart_;
    kavoro::DVect axisEnd_;
    std::vector<IFJoint*> fJointsInside_; // borrowed from the fluid network
    std::vector<IFJoint*> fJointsInOut_;  // borrowed from the fluid network
    QString stageName_;
    bool active_ = false;
    SampleRing auxiliaryRing_;
    SampleRing growthRateRing_;
    QSet<IFJoint*> pathOneFJoints_; // borrowed; only its size is listed
    double averageGrowthRate_ = 0.0;
    std::int32_t globalFJointCount_ = 0;
    // Fluid-joint ids read from a model-state file, waiting for resolveFJointIds.
    std::vector<std::int64_t> storedFJointsInside_;
    std::vector<std::int64_t> storedFJointsInOut_;
    std::vector<std::int64_t> storedPathOne_;
    bool fJointIdsPending_ = false;
    // A decomposed save: the lists rank 0 writes, gathered before writing began.
    std::array<std::vector<std::int64_t>, 3> gatheredFJoints_;
    bool fJointsGathered_ = false;
    struct GatheredSprings {
        std::vector<std::int64_t> inside, crossing;
        bool rankZero = false;
    };
    // The cluster block; gathered holds the spring lists of a decomposed save (null otherwise).
    void archiveBlock(Archive& ar, const Lattice& lattice, GatheredSprings* gathered);
};

// Starts cluster's connectivity path at the springs that carry flow into it
// (Lattice::connectClusterSprings).  Repeating it changes nothing.
void activateCluster(Lattice& lattice, const QVector<ISpring*>& springs, Clust& cluster);

} // namespace voduzavavedur
