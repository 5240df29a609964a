#pragma once
// A node of the sub-lattice: a lattice Node (from the same node pool) that also knows its
// nearest lattice nodes, one per octant at most, nearest first.  The grid owns its nodes.

#include "driver/neighboringnode.h"
#include "lattice/node.h"

#include <QVector>

#include <cstdint>

namespace voduzavavedur {

// Meanings of node flag bits that the sub-lattice uses.
namespace sublatticenodeflags {
// Set on a new sub-lattice node, cleared when its zone is switched on (the same bit keeps
// the node out of the motion step until then).
inline constexpr std::uint64_t kNew = std::uint64_t(1) << 31;
// Marks the nodes of the zone being switched on while the zone prepares its springs.
inline constexpr std::uint64_t kActivating = std::uint64_t(1) << 41;
// Springs at the node are made unbreakable.
inline constexpr std::uint64_t kUnbreakableSprings = std::uint64_t(1) << 44;
// The same bit on a node of an active zone: the node lies on a boundary face of its zone
// and the main lattice drives it.
inline constexpr std::uint64_t kInterface = std::uint64_t(1) << 44;
} // namespace sublatticenodeflags

class NodeSB final : public Node {
public:
    // A Node with flag kNew, no neighbours, auxiliary value 0 and no remote mark.
    NodeSB();
    ~NodeSB() override;

    // The node's packed record followed by the auxiliary value as a big-endian double.
    void packData(QByteArray& data) const override;
    // Reads what packData wrote.  Throws kavoro::Exception when the stream ends early.
    void unpackData(QDataStream& in) override;

    // The nearest lattice nodes, nearest first.
    const QVector<NeighboringNode>& neighbors() const { return neighbors_; }
    QVector<NeighboringNode>& neighbors() { return neighbors_; }
    // A value the sub-lattice build writes; travels with the packed record.
    double auxValue() const { return auxValue_; }
    void setAuxValue(double value) { auxValue_ = value; }
    // The pressure drop (Pa) a depletion gave the node; kept in the auxiliary value, so it
    // travels with the packed record.  0 until a depletion reaches the node.
    double depletionPressure() const { return auxValue_; }
    void setDepletionPressure(double dp) { auxValue_ = dp; }
    // Set while another rank owns the node; the sub-lattice node step skips marked nodes.
    // Not packed.
    bool remoteMark() const { return remoteMark_; }
    void setRemoteMark(bool on) { remoteMark_ = on; }
    // The rank whose box held the node when the model was cut to the processes' boxes, or -1
    // (no decomposition): the node stays that rank's when it moves across a box face, since
    // the springs and ghosts every rank keeps were chosen by it.  Not packed.
    int homeRank() const { return homeRank_; }
    void setHomeRank(int rank) { homeRank_ = rank; }
    // Rotational stiffness sum (N m) of the sub-lattice time-step pass, beside the node's
    // stiffness sum.  Not packed.
    double rotationalStiffnessSum() const { return rotationalStiffnessSum_; }
    void setRotationalStiffnessSum(double sum) { rotationalStiffnessSum_ = sum; }

private:
    QVector<NeighboringNode> neighbors_;
    double auxValue_ = 0.0;
    double rotationalStiffnessSum_ = 0.0;
    bool remoteMark_ = false;
    std::int32_t homeRank_ = -1;
};

} // namespace voduzavavedur
