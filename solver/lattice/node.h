#pragma once
// A mass point of the lattice: kinematic state, the forces and moments the springs apply to it
// in a force-displacement step, its material, its seam layer, a 64-bit flag word and its link
// to a cluster's connectivity path.
//
// Kernels use the inline accessors below, which are plain member reads; INode is the view of
// plot items and exports.  Members are ordered by use: the words every spring visit reads come
// first, then the lock beside the accumulators it guards and the motion kernel's records; the
// bookkeeping of set-up passes, pressure sampling and connectivity paths comes last, each
// group on lines of its own.

#include "lattice/inode.h"
#include "lattice/spinlock.h"
#include "lattice/writeepoch.h"
#include "pelmar005_64/accumulator.h"
#include "pelmar005_64/thing.h"

#include <QByteArray>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

class QDataStream;

namespace kavoro {
class BlockMemory;
}

namespace voduzavavedur {

class Archive;

// Meanings of the node flag word's bits.
namespace nodeflags {
inline constexpr std::uint64_t kFixedVelocityX = std::uint64_t(1) << 16;
inline constexpr std::uint64_t kFixedVelocityY = std::uint64_t(1) << 17;
inline constexpr std::uint64_t kFixedVelocityZ = std::uint64_t(1) << 18;
// Platen-load markers of the calibration mode, bits 19 to 22.
inline constexpr std::uint64_t kPlatenLoad0 = std::uint64_t(1) << 19;
inline constexpr std::uint64_t kPlatenLoad1 = std::uint64_t(1) << 20;
inline constexpr std::uint64_t kPlatenLoad2 = std::uint64_t(1) << 21;
inline constexpr std::uint64_t kPlatenLoad3 = std::uint64_t(1) << 22;
// The node's volume has been added to the sheared volume.
inline constexpr std::uint64_t kShearedVolumeCounted = std::uint64_t(1) << 23;
inline constexpr std::uint64_t kFlag24 = std::uint64_t(1) << 24;
// End node of a spring that crosses a joint.
inline constexpr std::uint64_t kJointEnd = std::uint64_t(1) << 26;
// Node of a seam (the facade publishes the same mask).
inline constexpr std::uint64_t kSeam = std::uint64_t(1) << 29;
// Removed by excavation or core removal.
inline constexpr std::uint64_t kExcavated = std::uint64_t(1) << 30;
// Removed with the core of a perforation tunnel or open-hole segment.
inline constexpr std::uint64_t kCoreRemoved = std::uint64_t(1) << 31;
inline constexpr std::uint64_t kFlag32 = std::uint64_t(1) << 32;
// End node of a spring handled by an excavation step.
inline constexpr std::uint64_t kExcavationStep = std::uint64_t(1) << 33;
inline constexpr std::uint64_t kInsideCluster = std::uint64_t(1) << 37;
inline constexpr std::uint64_t kClusterBoundary = std::uint64_t(1) << 38;
inline constexpr std::uint64_t kCasing = std::uint64_t(1) << 40;
// Core removed from a borehole (cleared again by liner installation).
inline constexpr std::uint64_t kBoreholeCore = std::uint64_t(1) << 42;
inline constexpr std::uint64_t kCement = std::uint64_t(1) << 43;
// Either bit keeps the node out of the motion step.
inline constexpr std::uint64_t kMotionExcluded = kCoreRemoved | kBoreholeCore;
} // namespace nodeflags

class Node : public kavoro::ThingID, public INode {
public:
    static constexpr kavoro::TType typeId = 1284238315;
    // Stored layer values from this one on mark seam layers.
    static constexpr std::int32_t kSeamLayerBase = 1000000;
    // Bytes of the packed node record.
    static constexpr int kPackedSize = 222;

    // Every member zero, except layer index -1 and resolution factor 1.  The accumulators are
    // seeded with the force and moment limits when the accumulators run in integer mode.
    Node();
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Nodes live in the node pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // The pool of every node (nodes of derived classes included).
    static kavoro::BlockMemory& pool();

    // ---- IThing ----
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    kavoro::DVect getLocation() const override { return position_; }

    // ---- Saving and restoring ----
    // Stores or restores the node's saved members through the model-state archive; restoring
    // clears the mark and keeps the connectivity path as its cluster id until relinked.
    virtual void archiveData(Archive& ar);
    // Replaces data by the node's packed record (big-endian, 222 bytes).
    virtual void packData(QByteArray& data) const;
    // Reads a packed record into the node.  Throws kavoro::Exception when the stream ends
    // before the record does.
    virtual void unpackData(QDataStream& in);

    // ---- INode ----
    const kavoro::IThing* getThing() const override { return this; }
    kavoro::IThing* getThing() override { return this; }
    kavoro::DVect getVelocity(bool imperial) const override;
    kavoro::DVect getPosition(bool imperial) const override;
    kavoro::DVect getForce(bool imperial) const override;
    const std::uint64_t& getFlags() const override { return flags_; }
    int getMark() const override { return mark_; }
    const int& getMaterialIndex() const override { return materialIndex_; }
    bool isFlag33Set() const override { return (flags_ & nodeflags::kExcavationStep) != 0; }
    bool isClusterBoundary() const override { return (flags_ & nodeflags::kClusterBoundary) != 0; }
    bool isInsideCluster() const override { return (flags_ & nodeflags::kInsideCluster) != 0; }
    bool isFlag31Set() const override { return (flags_ & nodeflags::kCoreRemoved) != 0; }
    bool isExcavated() const override { return (flags_ & nodeflags::kExcavated) != 0; }
    bool isFlag24Set() const override { return (flags_ & nodeflags::kFlag24) != 0; }
    kavoro::DVect getDisplacement(bool imperial) const override;
    kavoro::DVect getTotalDisplacement(bool imperial) const override;
    int getLayerIndex() const override { return layerIndex_ >= kSeamLayerBase ? layerIndex_ - kSeamLayerBase : layerIndex_; }
    bool isInLayer() const override { return layerIndex_ < kSeamLayerBase; }
    void resetDisplacement() override { displacement_ = kavoro::DVect(); }
    ICluster* getConnectivityPath() const override { return bookkeeping_ != nullptr ? bookkeeping_->path : nullptr; }
    int getPathIndex() const override { return pathIndex_; }
    const double& getResolutionFactor() const override { return resolutionFactor_; }
    const kavoro::DVect& getAngularVelocity() const override { return angularVelocity_; }
    int getIntactSpringCount() const override { return intactSpringCount_; }
    const int& getIntValue() const override { return springCount_; }

    // ---- Kernel access (no virtual calls) ----
    // The spin-lock word guarding the accumulators, the pressure sum and the mark.
    int& lockWord() { return lock_; }
    // Forces and moments, x, y, z; concurrent writers hold the lock word.  The non-const
    // accessors count as writes: they clear the restart mark (see restartMark), so
    // the pointer they give is for use at once, not to keep across a motion step.
    kavoro::Accumulator* forceAccumulators() {
        restartMark_ = 0;
        return force_;
    }
    const kavoro::Accumulator* forceAccumulators() const { return force_; }
    kavoro::Accumulator* momentAccumulators() {
        restartMark_ = 0;
        return moment_;
    }
    const kavoro::Accumulator* momentAccumulators() const { return moment_; }
    // Adds f to the force; the caller holds the lock word or owns the node exclusively.
    // Inlined always: called in the hot loops of the step, where a call costs more than the
    // additions.
    [[gnu::always_inline]] void accumulateForce(const kavoro::DVect& f) {
        restartMark_ = 0;
        force_[0].accumulate(f.x());
        force_[1].accumulate(f.y());
        force_[2].accumulate(f.z());
    }
    [[gnu::always_inline]] void accumulateMoment(const kavoro::DVect& m) {
        restartMark_ = 0;
        moment_[0].accumulate(m.x());
        moment_[1].accumulate(m.y());
        moment_[2].accumulate(m.z());
    }
    // The force as doubles (N).
    kavoro::DVect forceValue() const { return {force_[0].toDouble(), force_[1].toDouble(), force_[2].toDouble()}; }
    kavoro::DVect momentValue() const { return {moment_[0].toDouble(), moment_[1].toDouble(), moment_[2].toDouble()}; }
    // Resets the force and moment sums, keeping their quanta.
    void clearForceAndMoment() {
        restartMark_ = 0;
        for (int i = 0; i < 3; ++i) {
            force_[i].fromDouble(0.0);
            moment_[i].fromDouble(0.0);
        }
    }
    // Non-zero only while the accumulators hold what the motion's restart last left in them
    // and nothing else: the force's x and y and the moments zero, the force's z the node's
    // weight alone (zero without gravity), all at the default quantum.  The value is the
    // motion's generation of weights it was set in (see RestartRecord).  Every write of an
    // accumulator (the adders, the non-const accessors, clearForceAndMoment, restores) clears
    // it, so the motion can move a marked node from its spring sums alone, without reading
    // its accumulators.  The mark lies beside the lock word, off the flag word that other
    // threads read.
    std::uint8_t restartMark() const { return restartMark_; }
    // Marks the node with generation (non-zero) when its force's x and y and its moments hold
    // zero and all six accumulators are of the default quantum, else clears the mark; the
    // motion calls it after restarting the force's z with the node's weight alone, and owns
    // the node exclusively.
    void noteRestartedAccumulators(std::uint8_t generation) {
        const int defaultShift = kavoro::Accumulator().shift();
        const auto raw = [](const kavoro::Accumulator& sum) {
            return static_cast<std::uint64_t>(sum.rawHigh()) | sum.rawLow();
        };
        const bool empty = (raw(force_[0]) | raw(force_[1]) | raw(moment_[0]) | raw(moment_[1]) | raw(moment_[2])) == 0;
        const bool quanta = ((force_[0].shift() ^ defaultShift) | (force_[1].shift() ^ defaultShift) |
                             (force_[2].shift() ^ defaultShift) | (moment_[0].shift() ^ defaultShift) |
                             (moment_[1].shift() ^ defaultShift) | (moment_[2].shift() ^ defaultShift)) == 0;
        restartMark_ = empty && quanta ? generation : 0;
    }
    // Clears the mark; for the motion when its generations start again.
    void clearRestartMark() { restartMark_ = 0; }
    // The first and last bytes a spring visit reads of a node (its flags, the end of its
    // angular velocity: lines 0 and 1), counted from the node's address, for fetches that
    // reckon the lines from a node's address as an integer (node.cpp checks them).
    static constexpr std::size_t kVisitedFirstByte = 24;
    static constexpr std::size_t kVisitedLastByte = 111;
    // Asks for the cache lines that every move of the node reads or writes, for writing: from
    // its flags to its total displacement, the first three lines (the pool starts every node on
    // a line; node.cpp checks where the members lie).  The span has a fixed length, so the
    // requests are laid out in a row: one per 64 bytes from the flags, and one for the last byte.
    [[gnu::always_inline]] void prefetchMovedLines() const {
        const char* first = reinterpret_cast<const char*>(&flags_);
        __builtin_prefetch(first, 1);
        __builtin_prefetch(first + 64, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(&totalDisplacement_ + 1) - 1, 1);
    }

    // The writable forms of the position, the velocities and the flags count as writes of the
    // node's motion state (see motionStateEpoch), whatever the caller then does with them.
    const kavoro::DVect& position() const { return position_; }
    // The position to write; reads go through position(), so that a read is never taken for a
    // write of the position.
    kavoro::DVect& writablePosition() {
        noteMotionStateWrite();
        notePositionWrite();
        return position_;
    }
    const kavoro::DVect& velocity() const { return velocity_; }
    kavoro::DVect& velocity() {
        noteMotionStateWrite();
        return velocity_;
    }
    const kavoro::DVect& angularVelocity() const { return angularVelocity_; }
    kavoro::DVect& angularVelocity() {
        noteMotionStateWrite();
        return angularVelocity_;
    }
    // The same members for the motion kernel alone, which writes them without counting: the
    // motion that keeps a copy of what it wrote settles the epoch itself once it is done (see
    // motionStateEpoch), and one that keeps none calls noteMotionStateWrite for its chunk.  A
    // motion that moves positions calls notePositionWrite for its chunk.
    kavoro::DVect& movedPosition() { return position_; }
    kavoro::DVect& movedVelocity() { return velocity_; }
    kavoro::DVect& movedAngularVelocity() { return angularVelocity_; }
    const kavoro::DVect& displacement() const { return displacement_; }
    kavoro::DVect& displacement() { return displacement_; }
    const kavoro::DVect& totalDisplacement() const { return totalDisplacement_; }
    kavoro::DVect& totalDisplacement() { return totalDisplacement_; }

    std::uint64_t flags() const { return flags_; }
    void setFlags(std::uint64_t flags) {
        noteMotionStateWrite();
        flags_ = flags;
    }
    bool hasFlag(std::uint64_t mask) const { return (flags_ & mask) != 0; }
    void addFlags(std::uint64_t mask) {
        noteMotionStateWrite();
        flags_ |= mask;
    }
    void removeFlags(std::uint64_t mask) {
        noteMotionStateWrite();
        flags_ &= ~mask;
    }

    // What a copy of nodes' positions, velocities, angular velocities and flags can tell its
    // freshness by (see WriteEpoch): every write that may change one of them in any node of the
    // process (the writable accessors and flag setters above, restores, unpacked records, nodes
    // made or deleted) is noted.  A copy made from the nodes and followed by a settle is current
    // for as long as motionStateEpoch() still returns the settled epoch.
    static void noteMotionStateWrite() { motionStateWrites_.note(); }
    // Called by one thread while no loop writes nodes.
    static std::uint64_t settleMotionStateWrites() { return motionStateWrites_.settle(); }
    static std::uint64_t motionStateEpoch() { return motionStateWrites_.epoch(); }
    // The same for the positions alone, which the steps of a run leave where they are (its
    // motion moves none): what is made from positions holds from one step to the next for as
    // long as settlePositionWrites() returns the epoch it was made at.  Noted by the writable
    // position, the motion that moves positions, restores, unpacked records, and nodes made or
    // deleted.
    static void notePositionWrite() { positionWrites_.note(); }
    // Called by one thread while no loop writes nodes.
    static std::uint64_t settlePositionWrites() { return positionWrites_.settle(); }

    int materialIndex() const { return materialIndex_; }
    void setMaterialIndex(int index) {
        if (index == materialIndex_) return;
        materialIndex_ = index;
        noteKeyWrite();
    }
    double resolutionFactor() const { return resolutionFactor_; }
    void setResolutionFactor(double factor) {
        if (std::bit_cast<std::uint64_t>(factor) == std::bit_cast<std::uint64_t>(resolutionFactor_)) return;
        resolutionFactor_ = factor;
        noteKeyWrite();
    }
    // Counts, over every node of the process, the writes that changed a material index or a
    // resolution factor (setters, restores and unpacked records alike), so that what was made
    // from those values can tell whether any may have changed since.
    static std::uint64_t keyWrites() { return keyWrites_.load(std::memory_order_relaxed); }
    double stiffnessSum() const { return stiffnessSum_; }
    void setStiffnessSum(double sum) { stiffnessSum_ = sum; }
    int intactSpringCount() const { return intactSpringCount_; }
    void setIntactSpringCount(int count) { intactSpringCount_ = count; }
    bool rotationLocked() const { return rotationLocked_; }
    void setRotationLocked(bool locked) { rotationLocked_ = locked; }

    // ---- Set-up passes and bookkeeping ----
    // Adds one pressure sample (Pa); the caller holds the lock word.  Each sample is rounded
    // once to 2^-16 Pa and summed as an integer, so the mean does not depend on the order in
    // which threads add their samples (up to about 1.4e14 Pa in all, far beyond any rock).
    void addPressureSample(double pressure) {
        pressureSum_ += static_cast<std::int64_t>(std::llround(pressure * kPressureQuanta));
        ++mark_;
    }
    double pressureSum() const { return static_cast<double>(pressureSum_) / kPressureQuanta; }
    // Empties the pressure sum and the mark.
    void clearPressureSamples() {
        pressureSum_ = 0;
        mark_ = 0;
    }
    // The mean of the pressure samples (Pa), 0 without samples.
    double meanPressure() const { return mark_ != 0 ? pressureSum() / mark_ : 0.0; }
    // Temperature samples of the heat-conduction step, which runs on one thread; they share
    // the mark with the pressure samples, the two steps never overlapping.
    void addTemperatureSample(double temperature) {
        temperatureSum_ += temperature;
        ++mark_;
    }
    void clearTemperatureSamples() {
        temperatureSum_ = 0.0;
        mark_ = 0;
    }
    int temperatureSampleCount() const { return mark_; }
    double temperatureSum() const { return temperatureSum_; }
    // The pressure sum in its fixed-point quanta, for copying it between processes exactly.
    std::int64_t rawPressureSum() const { return pressureSum_; }
    // Replaces both sample sums and their shared count by those of the node's owner.
    void setSamples(double temperatureSum, std::int64_t rawPressureSum, int count) {
        temperatureSum_ = temperatureSum;
        pressureSum_ = rawPressureSum;
        mark_ = static_cast<std::int8_t>(count);
    }
    // The mean of the temperature samples (C), 0 without samples.
    double meanTemperature() const { return mark_ != 0 ? temperatureSum_ / mark_ : 0.0; }
    // The stored layer value: the seam layer plus kSeamLayerBase for seam layers, -1 for none.
    std::int32_t storedLayerValue() const { return layerIndex_; }
    void setStoredLayerValue(std::int32_t value) { layerIndex_ = value; }
    void setSpringCount(int count) { springCount_ = count; }
    void setPathIndex(int index) { pathIndex_ = index; }
    // Links the node to the connectivity path of cluster, whose integer id is saved with the
    // node; null and 0 unlink it.
    void setConnectivityPath(ICluster* cluster, std::uint64_t clusterId) {
        if (bookkeeping_ == nullptr && cluster == nullptr && clusterId == 0) return;
        bookkeeping().path = cluster;
        bookkeeping_->pathId = clusterId;
    }
    // The id of the connectivity path's cluster (after a restore, before relinking, the only
    // trace of it); 0 without a path.
    std::uint64_t connectivityPathId() const { return bookkeeping_ != nullptr ? bookkeeping_->pathId : 0; }
    bool flagD() const { return flagD_; }
    void setFlagD(bool on) { flagD_ = on; }
    double valueF() const { return bookkeeping_ != nullptr ? bookkeeping_->valueF : 0.0; }
    void setValueF(double value) {
        if (bookkeeping_ != nullptr || std::bit_cast<std::uint64_t>(value) != 0) bookkeeping().valueF = value;
    }

private:
    static void noteKeyWrite() { keyWrites_.fetch_add(1, std::memory_order_relaxed); }
    inline static std::atomic<std::uint64_t> keyWrites_{0};
    // See motionStateEpoch and settlePositionWrites.
    inline static WriteEpoch motionStateWrites_;
    inline static WriteEpoch positionWrites_;

    // The members lie on the node's six cache lines by use (the pool starts every node on a
    // line; see the static_asserts in node.cpp).  A spring visit reads the first two lines
    // alone: the flags and position with the material and the intact-spring count of the
    // breakage test on the first, the velocities with the resolution factor on the second.
    // The motion kernel reads the first and writes the next (it writes the first only when it
    // moves the node), then the displacement records at the start of the third; the
    // accumulators follow them up to the end of the fifth line, so that a move that takes its
    // spring sums from the gather and finds the accumulators empty touches three lines, not
    // five.  The last line holds what neither loop touches.
    std::uint64_t flags_ = 0;
    kavoro::DVect position_;          // m
    std::int32_t materialIndex_ = 0;
    std::int32_t intactSpringCount_ = 0;
    kavoro::DVect velocity_;          // m/s
    kavoro::DVect angularVelocity_;   // rad/s
    double resolutionFactor_ = 1.0;
    // Written by spring kernels of several threads under lock_ (the spring step's force gather
    // and the motion kernel use them without it).
    int lock_ = 0;
    bool rotationLocked_ = false;
    std::int8_t mark_ = 0;
    bool flagD_ = false;
    // See restartMark; written with the accumulators, by their writer.
    std::uint8_t restartMark_ = 0;
    // Written by the motion kernel.
    kavoro::DVect displacement_;      // m, since the last resetDisplacement
    kavoro::DVect totalDisplacement_; // m, since the model started
    kavoro::Accumulator force_[3];   // N
    kavoro::Accumulator moment_[3];  // N m
    // Bookkeeping of set-up passes, seams, time-step estimates and connectivity paths.
    double stiffnessSum_ = 0.0;
    std::int32_t layerIndex_ = -1;
    std::int32_t pathIndex_ = 0;
    std::int32_t springCount_ = 0;
    // Quanta of the pressure sum per pascal.
    static constexpr double kPressureQuanta = 65536.0;
    std::int64_t pressureSum_ = 0;             // Pa / kPressureQuanta
    double temperatureSum_ = 0.0;              // C, summed on one thread

    // The connectivity path and value F, which few nodes ever set: kept in a block of their
    // own, made on the first value other than the defaults.
    struct Bookkeeping {
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;

        ICluster* path = nullptr;   // borrowed: the cluster owns itself
        std::uint64_t pathId = 0;
        double valueF = 0.0;
    };
    // The block, made when missing.  Only the worker that owns the node writes it.
    Bookkeeping& bookkeeping() {
        if (bookkeeping_ == nullptr) bookkeeping_ = new Bookkeeping;
        return *bookkeeping_;
    }
    Bookkeeping* bookkeeping_ = nullptr;       // owned
    // Fills the last line, so that the node is a whole number of lines long.
    char linePadding_[16] = {};
};

} // namespace voduzavavedur
