#include "lattice/node.h"

#include "facade/archive.h"
#include "lattice/imperialunits.h"
#include "lattice/recordstream.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <QDataStream>
#include <QIODevice>

#include <cstddef>

namespace voduzavavedur {

namespace {

// Created when the library loads, released when it unloads.  The bulk of the nodes lies on
// large pages: the steps visit them all, and a decomposed process keeps a part of them
// scattered over the memory of the whole model.  Every node starts on a cache line, so that
// the lines its members are grouped on (see node.h) are the lines the loops fetch.
kavoro::BlockMemory nodeMemory(256000, "nodeMemory", 16, true, 0);

using recordstream::readVector;
using recordstream::writeVector;

void writeAccumulators(QDataStream& out, const kavoro::Accumulator* xyz) {
    out << xyz[0].toDouble() << xyz[1].toDouble() << xyz[2].toDouble();
}

void readAccumulators(QDataStream& in, kavoro::Accumulator* xyz) {
    for (int i = 0; i < 3; ++i) {
        double value = 0.0;
        in >> value;
        xyz[i].fromDouble(value);
    }
}

// The cache line of a node that the byte at offset lies on.
constexpr std::size_t lineOf(std::size_t offset) { return offset / kavoro::BlockMemory::kLineSize; }

} // namespace

static_assert(sizeof(Node) % kavoro::BlockMemory::kLineSize == 0, "a node fills whole lines");
static_assert(alignof(Node) <= 16, "the node pool hands out 16-byte aligned slots");

// The groups of members on their lines (see node.h): a member moved across a line boundary
// costs every spring visit or every node move a line more.  The class is not of standard
// layout, but it has no virtual base, so the offsets are fixed when the class is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
Node::Node() {
    // What a spring visit reads: lines 0 and 1.
    static_assert(lineOf(offsetof(Node, flags_)) == 0 && lineOf(offsetof(Node, intactSpringCount_) + 3) == 0);
    static_assert(lineOf(offsetof(Node, velocity_)) == 1 && lineOf(offsetof(Node, restartMark_)) == 1);
    static_assert(offsetof(Node, flags_) == kVisitedFirstByte &&
                  offsetof(Node, angularVelocity_) + sizeof(kavoro::DVect) - 1 == kVisitedLastByte);
    // The velocity and the angular velocity follow each other, as in the intact-spring loop's
    // copy of the node states, which reads the velocity's z with the angular velocity's x as one pair.
    static_assert(offsetof(Node, angularVelocity_) == offsetof(Node, velocity_) + sizeof(kavoro::DVect));
    // What every move writes besides: the displacements on line 2; the accumulators after
    // them, up to line 4, which a move from spring sums alone leaves untouched.
    static_assert(lineOf(offsetof(Node, displacement_)) == 2 && lineOf(offsetof(Node, totalDisplacement_) + 23) == 2);
    static_assert(lineOf(offsetof(Node, force_)) == 2 &&
                  lineOf(offsetof(Node, moment_) + 3 * sizeof(kavoro::Accumulator) - 1) == 4);
    // What neither touches: line 5.
    static_assert(lineOf(offsetof(Node, stiffnessSum_)) == 5);
    for (int i = 0; i < 3; ++i) {
        force_[i].seedFromConfig(kavoro::Accumulator::Config::NodalForces);
        moment_[i].seedFromConfig(kavoro::Accumulator::Config::Moment);
    }
    // A node made may take the place of another in an array whose copy of states was current.
    noteMotionStateWrite();
    notePositionWrite();
}
#pragma GCC diagnostic pop

Node::~Node() {
    noteMotionStateWrite();
    notePositionWrite();
    delete bookkeeping_;
}

void* Node::Bookkeeping::operator new(std::size_t size) { return nodeMemory.alloc(size); }

void Node::Bookkeeping::operator delete(void* p, std::size_t size) noexcept { nodeMemory.free(p, size); }

void* Node::operator new(std::size_t size) { return nodeMemory.alloc(size); }

void Node::operator delete(void* p, std::size_t size) noexcept { nodeMemory.free(p, size); }

kavoro::BlockMemory& Node::pool() { return nodeMemory; }

QString Node::getTypeName() const { return QStringLiteral("Node"); }

const void* Node::convertToType(kavoro::TType type) const {
    switch (type) {
    case kavoro::IThing::typeId:
    case kavoro::Thing::typeId:
    case kavoro::ThingID::typeId:
    case typeId:
        return this;
    case INode::typeId:
        return static_cast<const INode*>(this);
    default:
        return nullptr;
    }
}

void* Node::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const Node*>(this)->Node::convertToType(type));
}

kavoro::DVect Node::getVelocity(bool imperial) const {
    return imperial::scaled(velocity_, imperial, imperial::kFeetPerSecondPerMetrePerSecond);
}

kavoro::DVect Node::getPosition(bool imperial) const {
    return imperial::scaled(position_, imperial, imperial::kFeetPerMetre);
}

kavoro::DVect Node::getForce(bool imperial) const {
    return imperial::scaled(forceValue(), imperial, imperial::kPoundsForcePerNewton);
}

kavoro::DVect Node::getDisplacement(bool imperial) const {
    return imperial::scaled(displacement_, imperial, imperial::kInchesPerMetre);
}

kavoro::DVect Node::getTotalDisplacement(bool imperial) const {
    return imperial::scaled(totalDisplacement_, imperial, imperial::kInchesPerMetre);
}

void Node::archiveData(Archive& ar) {
    // A restore writes the accumulators and the motion state.
    if (!ar.storing()) {
        restartMark_ = 0;
        noteMotionStateWrite();
        notePositionWrite();
    }
    Archive::archiveVector3(ar, velocity_);
    Archive::archiveVector3(ar, position_);
    Archive::archiveAccumulatorVector3(ar, force_);
    Archive::archiveUInt64(ar, flags_);
    const std::int32_t materialBefore = materialIndex_;
    const double resolutionBefore = resolutionFactor_;
    Archive::archiveInt(ar, materialIndex_);
    if (!ar.storing()) mark_ = 0;
    Archive::archiveVector3(ar, displacement_);
    Archive::archiveAccumulatorVector3(ar, moment_);
    Archive::archiveVector3(ar, angularVelocity_);
    Archive::archiveInt(ar, layerIndex_);
    Archive::archiveDouble(ar, resolutionFactor_);
    if (materialIndex_ != materialBefore || std::bit_cast<std::uint64_t>(resolutionFactor_) !=
                                                 std::bit_cast<std::uint64_t>(resolutionBefore))
        noteKeyWrite();
    Archive::archiveBool(ar, flagD_);
    Archive::archiveInt(ar, pathIndex_);
    Archive::archiveInt(ar, springCount_);
    std::uint64_t clusterId = connectivityPathId();
    Archive::archiveUInt64(ar, clusterId);
    if (!ar.storing()) setConnectivityPath(nullptr, clusterId);
    Archive::archiveBool(ar, rotationLocked_);
    Archive::archiveDouble(ar, stiffnessSum_);
    Archive::archiveVector3(ar, totalDisplacement_);
    // Saved as a 4-byte enumeration, which has the bytes of a 32-bit integer.
    Archive::archiveInt(ar, intactSpringCount_);
}

void Node::packData(QByteArray& data) const {
    data.clear();
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out.setByteOrder(QDataStream::BigEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    writeVector(out, velocity_);
    writeVector(out, position_);
    writeAccumulators(out, force_);
    out << static_cast<qint64>(flags_) << static_cast<qint32>(materialIndex_);
    writeVector(out, displacement_);
    writeAccumulators(out, moment_);
    writeVector(out, angularVelocity_);
    out << static_cast<qint32>(layerIndex_) << resolutionFactor_ << flagD_ << static_cast<qint32>(pathIndex_)
        << static_cast<qint32>(springCount_) << static_cast<qint64>(connectivityPathId()) << rotationLocked_
        << stiffnessSum_;
    writeVector(out, totalDisplacement_);
    out << static_cast<qint32>(intactSpringCount_);
}

void Node::unpackData(QDataStream& in) {
    restartMark_ = 0;
    noteMotionStateWrite();
    notePositionWrite();
    readVector(in, velocity_);
    readVector(in, position_);
    readAccumulators(in, force_);
    qint64 flags = 0;
    qint32 materialIndex = 0;
    in >> flags >> materialIndex;
    flags_ = static_cast<std::uint64_t>(flags);
    const std::int32_t materialBefore = materialIndex_;
    const double resolutionBefore = resolutionFactor_;
    materialIndex_ = materialIndex;
    readVector(in, displacement_);
    readAccumulators(in, moment_);
    readVector(in, angularVelocity_);
    qint32 layer = 0, path = 0, springCount = 0, intact = 0;
    qint64 clusterId = 0;
    in >> layer >> resolutionFactor_ >> flagD_ >> path >> springCount >> clusterId >> rotationLocked_ >> stiffnessSum_;
    if (materialIndex_ != materialBefore || std::bit_cast<std::uint64_t>(resolutionFactor_) !=
                                                 std::bit_cast<std::uint64_t>(resolutionBefore))
        noteKeyWrite();
    readVector(in, totalDisplacement_);
    in >> intact;
    layerIndex_ = layer;
    pathIndex_ = path;
    springCount_ = springCount;
    setConnectivityPath(nullptr, static_cast<std::uint64_t>(clusterId));
    intactSpringCount_ = intact;
    if (in.status() != QDataStream::Ok)
        throw kavoro::Exception(QStringLiteral("The node record ends early: %1 bytes expected."), kPackedSize);
}

} // namespace voduzavavedur
