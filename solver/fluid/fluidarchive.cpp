// The fluid network's block of the model-state file, in one process.  Layout, in order:
//   four time-step values, the flow calibration factor, the fluid selection (int32, bool,
//   int32, int32), a distribution record (double, double, text), the fluid property table,
//   the fluid-joint grid geometry, the fluid-joint records, the pipe records, one connection
//   record per joint (files of minor version 4 on) and the groups.
// See fluidarchive.h for the checks a restore makes.

#include "fluid/fluidarchive.h"

#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "pelmar005_64/threadpool.h"
#include "wellbore/archivecounts.h"
#include "wellbore/icluster.h"

#include "ostrel005_64/exception.h"

#include <QDataStream>
#include <QDebug>
#include <QIODevice>

#include <cmath>
#include <cstring>
#include <vector>

namespace voduzavavedur {

// Ends a restore by throwing, so a caller needs no return after it. In a one-process restore the
// exception reaches the catch block in FluidNetworkArchive::archive, which empties the network and
// passes it on. The elements created so far must therefore already be in the network's lists when
// this is called.
void fluidarchive::refuse(const QString& message) {
    throw kavoro::Exception(QStringLiteral("Unable to restore the model state: %1").arg(message));
}

// Every stream that packs or unpacks an element record must pass through here before its first
// value. The record sizes hold only with double precision set, which makes the stream write any
// floating-point value in 8 bytes, even a float.
void fluidarchive::configure(QDataStream& stream) {
    stream.setVersion(QDataStream::Qt_4_8);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

namespace {

using fluidarchive::configure;
using fluidarchive::kConnectionHeadBytes;
using fluidarchive::kGroupHeadBytes;
using fluidarchive::refuse;

// Smallest stored sizes, for refusing counts the rest of the file cannot hold.
constexpr std::uint64_t kFluidRecordBytes = 14 * 8 + 8 + 1;
// A group member is stored as its joint's id alone, one 64-bit value.
constexpr std::uint64_t kMemberIdBytes = 8;
// The grid geometry allocates cells that the file does not hold, so its size is bounded on
// its own: 2^26 cells of 16 bytes is a 1 GiB grid, far beyond any model's node bucket.
constexpr std::int64_t kMaxGridCells = std::int64_t(1) << 26;

// Cluster members hold the stored cluster id until the driver resolves them (see
// FluidJoint::resolveFJointClusters).
ICluster* clusterIdAsPointer(qint64 id) { return reinterpret_cast<ICluster*>(static_cast<std::intptr_t>(id)); }
// Clusters are written by id, with 0 for none; clusterIdAsPointer turns that 0 back into a null
// pointer. The cluster must be a real object here, so an element whose cluster member still holds
// a stored id cannot be packed.
qint64 clusterIdOf(const ICluster* cluster) { return cluster != nullptr ? cluster->getId() : 0; }

// Writes the element at which a restore is refused to the debug output, for whoever examines
// the damaged file.  Until the network is whole its elements hold their clusters' ids in place
// of the clusters, so the element's are looked up first (the refused network is dropped).
void describeRefused(const FluidJoint& n, const QString& what, Pipe* pipe, FJoint* joint) {
    // Replaces an id held as a pointer by the lattice's cluster of that id, or by null when the id
    // is 0, there is no lattice or no cluster matches. Without this, describe() could follow a
    // pointer that is really a small number.
    const auto lookUp = [&n](ICluster*& stored) {
        const auto id = static_cast<qint64>(reinterpret_cast<std::intptr_t>(stored));
        stored = nullptr;
        if (id == 0 || n.lattice() == nullptr) return;
        for (ICluster* c : n.lattice()->getClusters())
            if (c != nullptr && c->getId() == id) stored = c;
    };
    // One of the two arguments is given: the joint is used only when pipe is null. The element is
    // changed in place, which does no harm because both callers throw right after.
    if (pipe != nullptr) {
        lookUp(pipe->cluster);
        lookUp(pipe->boundaryCluster);
        qDebug().noquote() << what + pipe->describe();
    } else {
        lookUp(joint->cluster);
        qDebug().noquote() << what + joint->describe(LatticeInterface::activeDomain());
    }
}

// Writes the record's bytes unchanged, with no length in front. A reader has to know the size
// beforehand, or find it in a fixed head as archiveConnections does.
void writeRecord(Archive& ar, QByteArray& record) {
    Archive::archiveBytes(ar, record.data(), static_cast<std::int32_t>(record.size()));
}

} // namespace

// ---- Records -----------------------------------------------------------------------------------

QByteArray FluidNetworkArchive::packFJoint(const FJoint& j, std::int64_t id, std::int64_t springId) {
    // The order and width of the fields are the file format, and unpackFJoint must read them in
    // the same order. They add up to kFJointRecordBytes: 24 doubles (192), three 64-bit ids (24),
    // two 32-bit integers (8) and 12 single bytes give 236. A field added or widened here shifts
    // everything behind it.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    configure(out);
    // Both ids come from the caller and not from the joint, so that a save can number the elements
    // its own way.
    out << qint64(id) << qint64(springId);
    out << j.position.x() << j.position.y() << j.position.z() << j.aperture;
    out << qint32(j.pipeCount) << j.averageLength.toDouble() << j.volume;
    out << j.onNorthFace << j.onSouthFace << j.onEastFace << j.onWestFace << j.onUpperFace << j.onDownFace;
    out << j.state << j.pressure << j.flowRate.toDouble() << j.saturation << j.reservedValue << j.injectionRate;
    out << j.proppantConcentration << j.proppantStress << j.secondaryValue;
    out << j.reservedFlag << j.zeroApertureAtSetUp << clusterIdOf(j.cluster) << qint32(j.reservedInt);
    out << j.previousVolume << j.reservedFlag2 << j.leakoffStartTime << j.leakoffVolume;
    out << j.stiffness << j.matrixFlowRate << j.proppantChange.toDouble() << j.reservedAccumulator.toDouble();
    out << j.pathFront << j.finesPlugged << j.fluidFraction << j.fluidFractionChange << j.auxValue;
    return bytes;
}

void FluidNetworkArchive::unpackFJoint(FJoint& j, const char* bytes) {
    // fromRawData does not copy: the stream reads straight from the caller's buffer, which must
    // hold at least kFJointRecordBytes and stay alive until this method returns.
    const QByteArray raw = QByteArray::fromRawData(bytes, kFJointRecordBytes);
    QDataStream in(raw);
    configure(in);
    // Values whose member has another type or needs a conversion are read into locals of exactly
    // the stored width first. Reading them directly into the members would make the number of
    // bytes consumed depend on the member's type.
    qint64 id = 0, springId = 0, clusterId = 0;
    qint32 pipeCount = 0, reservedInt = 0;
    double x = 0.0, y = 0.0, z = 0.0, averageLength = 0.0, flowRate = 0.0, proppantChange = 0.0, reservedAcc = 0.0;
    in >> id >> springId >> x >> y >> z >> j.aperture;
    in >> pipeCount >> averageLength >> j.volume;
    in >> j.onNorthFace >> j.onSouthFace >> j.onEastFace >> j.onWestFace >> j.onUpperFace >> j.onDownFace;
    in >> j.state >> j.pressure >> flowRate >> j.saturation >> j.reservedValue >> j.injectionRate;
    in >> j.proppantConcentration >> j.proppantStress >> j.secondaryValue;
    in >> j.reservedFlag >> j.zeroApertureAtSetUp >> clusterId >> reservedInt;
    in >> j.previousVolume >> j.reservedFlag2 >> j.leakoffStartTime >> j.leakoffVolume;
    in >> j.stiffness >> j.matrixFlowRate >> proppantChange >> reservedAcc;
    in >> j.pathFront >> j.finesPlugged >> j.fluidFraction >> j.fluidFractionChange >> j.auxValue;
    // Replaces the temporary id the joint was constructed with. The spring is known only by id at
    // this stage; archiveFJoints looks it up and sets the pointer.
    j.id = id;
    j.springGlobalId = springId;
    j.position = kavoro::DVect(x, y, z);
    // This is only the stored number. The pipes list, the upstream joint and the group are not
    // part of this record; archiveConnections and archiveGroups restore them.
    j.pipeCount = pipeCount;
    j.reservedInt = reservedInt;
    j.averageLength.fromDouble(averageLength);
    j.flowRate.fromDouble(flowRate);
    j.proppantChange.fromDouble(proppantChange);
    j.reservedAccumulator.fromDouble(reservedAcc);
    j.cluster = clusterIdAsPointer(clusterId);
}

QByteArray FluidNetworkArchive::packPipe(const Pipe& p, std::int64_t id, std::int64_t end1, std::int64_t end2) {
    // Fixed layout, mirrored by unpackPipe: three ids (24), three doubles (24), one flag (1), two
    // cluster ids (16) and two doubles (16) make the 81 bytes of kPipeRecordBytes.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    configure(out);
    out << qint64(id) << qint64(end1) << qint64(end2);
    out << p.conductance << p.flowRate << p.aperture << p.impermeable;
    out << clusterIdOf(p.cluster) << clusterIdOf(p.boundaryCluster) << p.previousFlowRate << p.length;
    return bytes;
}

void FluidNetworkArchive::unpackPipe(Pipe& p, const char* bytes) {
    // The same borrowed buffer as in unpackFJoint, here of kPipeRecordBytes.
    const QByteArray raw = QByteArray::fromRawData(bytes, kPipeRecordBytes);
    QDataStream in(raw);
    configure(in);
    qint64 id = 0, end1 = 0, end2 = 0, cluster = 0, boundary = 0;
    in >> id >> end1 >> end2 >> p.conductance >> p.flowRate >> p.aperture >> p.impermeable;
    in >> cluster >> boundary >> p.previousFlowRate >> p.length;
    // Only the ids of the ends are set. The pointers joint1 and joint2 are left to the caller,
    // which has the table of joints.
    p.id = id;
    p.joint1Id = end1;
    p.joint2Id = end2;
    p.cluster = clusterIdAsPointer(cluster);
    p.boundaryCluster = clusterIdAsPointer(boundary);
}

// ---- The block ---------------------------------------------------------------------------------

void FluidJoint::archive(Archive& ar, QHash<std::int64_t, FJoint*>& fjointsById,
                         const std::function<void(int)>& progress) {
    FluidNetworkArchive::archive(*this, ar, fjointsById, progress);
}

void FluidNetworkArchive::archive(FluidJoint& network, Archive& ar, QHash<std::int64_t, FJoint*>& fjointsById,
                                  const std::function<void(int)>& progress) {
    // A decomposed run takes its own path for both saving and restoring, so none of the checks or
    // clean-up below apply to it.
    if (LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn()) {
        archiveDecomposed(network, ar, fjointsById, progress);
        return;
    }
    auto report = [&](int percent) {
        if (progress) progress(percent);
    };
    const bool storing = ar.storing();
    // This test stands before the try block on purpose: a network that already has elements is
    // refused untouched, whereas a failure inside the block ends in discard, which deletes every
    // joint, pipe and group.
    if (!storing && (network.fjoints_.size() != 0 || network.pipes_.size() != 0 || network.groups_ != nullptr))
        throw kavoro::Exception(QStringLiteral("A fluid network can only be restored into an empty network."));
    // The id table is built locally and handed over only at the end, so the caller's table keeps
    // its content when a restore fails. While saving it stays empty and is not used.
    QHash<std::int64_t, FJoint*> byId;
    try {
        // The calls follow the order of the file and serve both directions, so they cannot be
        // rearranged. The order also meets the needs of a restore: the fluid selection is checked
        // once the table is read, pipes need the indexed joints, connections need joints and
        // pipes, and groups need the joints.
        archiveScalars(network, ar);
        archiveFluids(network, ar);
        archiveGrid(network, ar);
        report(77);
        archiveFJoints(network, ar);
        report(74);
        // Must follow the last joint and precede the first pipe, since pipes, upstream joints and
        // group members are all found through this table.
        if (!storing) indexFJoints(network, byId);
        archivePipes(network, ar, byId);
        if (archivecounts::fileMinorVersion() > 3) archiveConnections(network, ar, byId);
        if (!storing) {
            // The file holds the grid's geometry but not which joints lie in which cell, so the
            // cells are filled again from the restored joints.
            FJointGrid& grid = *network.grid_;
            for (FJoint* joint : network.fjoints_) grid.insert(joint);
        }
        report(88);
        archiveGroups(network, ar, byId);
    } catch (...) {
        // A failed save leaves the network as it is; only a half-built restore is thrown away. The
        // exception goes on to the caller in both cases.
        if (!storing) discard(network);
        throw;
    }
    if (!storing) fjointsById.swap(byId);
}

void FluidNetworkArchive::archiveScalars(FluidJoint& n, Archive& ar) {
    // The fluid time step, the network's time, the safety factor and the largest
    // conductance-to-volume ratio of the last time-step computation.  The modulus step and its
    // scaled ratio are not kept: the next time-step computation makes them again.
    Archive::archiveDouble(ar, n.fTimeStep_);
    Archive::archiveDouble(ar, n.time_);
    Archive::archiveDouble(ar, n.timeStepSafetyFactor_);
    Archive::archiveDouble(ar, n.largestConductanceRatio_);
    Archive::archiveDouble(ar, n.flowCalibrationFactor_);
    // The archive calls take a reference that is written when saving and overwritten when
    // restoring. The selection is reached through accessors, so it travels in local copies and is
    // put back by select() below.
    std::int32_t fluidIndex = n.fluids_.fluidIndex();
    bool single = n.fluids_.singleFluid();
    std::int32_t baseIndex = n.fluids_.baseFluidIndex();
    std::int32_t highIndex = n.fluids_.highViscosityFluidIndex();
    Archive::archiveInt(ar, fluidIndex);
    Archive::archiveBool(ar, single);
    Archive::archiveInt(ar, baseIndex);
    Archive::archiveInt(ar, highIndex);
    // The network carries no random distribution; the record keeps its place in the file.
    double value = 0.0, deviation = 0.0;
    // While restoring, these three values are read and dropped. They must still be read, or every
    // later value would be taken from the wrong place.
    QString name;
    Archive::archiveDouble(ar, value);
    Archive::archiveDouble(ar, deviation);
    Archive::archiveQString(ar, name);
    // The number of fluid records is not known yet, so the indices are accepted here unchecked and
    // tested in archiveFluids.
    if (!ar.storing()) n.fluids_.select(fluidIndex, single, baseIndex, highIndex);
}

void FluidNetworkArchive::archiveFluids(FluidJoint& n, Archive& ar) {
    // One loop serves both directions: target is the live table when saving and a separate vector
    // when restoring. The live table is replaced only after the whole new one has been read and
    // the selection checked against it.
    std::vector<FluidRecord>& records = n.fluids_.records();
    std::int32_t count = static_cast<std::int32_t>(records.size());
    Archive::archiveInt(ar, count);
    // Has to come before the resize below, so that a damaged count is refused before memory is
    // allocated for it. A record takes at least 112 + 8 + 1 = 121 bytes, so a count of 1000 needs
    // 121000 bytes.
    archivecounts::check(ar, count, kFluidRecordBytes, "the fluid property count");
    std::vector<FluidRecord> restored;
    std::vector<FluidRecord>& target = ar.storing() ? records : restored;
    if (!ar.storing()) restored.resize(static_cast<std::size_t>(count));
    for (FluidRecord& r : target) {
        Archive::archiveDouble(ar, r.bulkModulus);
        Archive::archiveDouble(ar, r.flowCoefficient);
        Archive::archiveDouble(ar, r.density);
        Archive::archiveStdString(ar, r.name);
        Archive::archiveDouble(ar, r.thermalConductivity);
        Archive::archiveDouble(ar, r.specificHeat);
        Archive::archiveDouble(ar, r.thermalExpansion);
        Archive::archiveDouble(ar, r.consistencyIndex);
        Archive::archiveDouble(ar, r.behaviorIndex);
        Archive::archiveDouble(ar, r.lowerBoundViscosity);
        Archive::archiveDouble(ar, r.upperBoundViscosity);
        Archive::archiveDouble(ar, r.viscosity);
        Archive::archiveDouble(ar, r.inertialFactor);
        Archive::archiveBool(ar, r.newtonian);
        Archive::archiveDouble(ar, r.carterLeakoffCoefficient);
        Archive::archiveDouble(ar, r.carterSpurtLoss);
    }
    // A save is finished here. For a restore the bounds below allow -1 to count - 1: with three
    // records, -1 and 2 pass and 3 is refused.
    if (ar.storing()) return;
    // The fluid selection read before must name records of this table (or none).
    for (int index : {n.fluids_.fluidIndex(), n.fluids_.baseFluidIndex(), n.fluids_.highViscosityFluidIndex()})
        if (index < -1 || index >= count)
            refuse(QStringLiteral("the fluid index %1 is not one of the %2 fluid records; the file is damaged.")
                       .arg(index)
                       .arg(count));
    records.swap(restored);
}

void FluidNetworkArchive::archiveGrid(FluidJoint& n, Archive& ar) {
    FJointGrid& grid = *n.grid_;
    // Local copies again: when saving they carry the grid's values out, when restoring they are
    // overwritten and reach the grid only after the check.
    std::int32_t cellCount = grid.cellCount();
    double cellSize = grid.cellSize();
    kavoro::DVect origin = grid.origin();
    std::int32_t nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    Archive::archiveInt(ar, cellCount);
    Archive::archiveDouble(ar, cellSize);
    Archive::archiveVector3(ar, origin);
    Archive::archiveInt(ar, nx);
    Archive::archiveInt(ar, ny);
    Archive::archiveInt(ar, nz);
    if (ar.storing()) return;
    // A grid without a positive, finite cell size counts as zero cells, so its stored cell count
    // must be 0 too. With a cell size, the count must equal the product of the three dimensions:
    // 10 x 20 x 5 goes with 1000 and nothing else.
    const bool laidOut = cellSize > 0.0 && std::isfinite(cellSize);
    const std::int64_t cells = laidOut ? std::int64_t(std::max(nx, 0)) * std::max(ny, 0) * std::max(nz, 0) : 0;
    if (nx < 0 || ny < 0 || nz < 0 || cells > kMaxGridCells || cells != cellCount)
        refuse(QStringLiteral("the fluid-joint grid of %1 cells (%2 x %3 x %4, cell size %5) is inconsistent; the "
                              "file is damaged.")
                   .arg(cellCount)
                   .arg(nx)
                   .arg(ny)
                   .arg(nz)
                   .arg(cellSize, 0, 'g', 6));
    // Lays out the cells without any joint in them; archive() inserts the joints once they are
    // restored.
    grid.rebuild(origin, cellSize, nx, ny, nz);
}

void FluidNetworkArchive::archiveFJoints(FluidJoint& n, Archive& ar) {
    std::int32_t count = static_cast<std::int32_t>(n.fjoints_.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (FJoint* joint : n.fjoints_) {
            // The spring is stored by id, with -1 for a joint that has none.
            QByteArray record = packFJoint(*joint, joint->id, joint->spring != nullptr ? joint->spring->id() : -1);
            writeRecord(ar, record);
        }
        return;
    }
    // Checked before any joint is created, because each one is a separate allocation.
    archivecounts::check(ar, count, kFJointRecordBytes, "the fluid-joint count");
    if (count > 0 && n.lattice_ == nullptr)
        throw kavoro::Exception(QStringLiteral("A fluid network can only be restored after its lattice."));
    n.restartCreationOrder();
    // One buffer serves all records; unpackFJoint copies the values out before the next read
    // overwrites it.
    std::vector<char> record(kFJointRecordBytes);
    std::int64_t nextId = n.nextFJointId_.load(std::memory_order_relaxed);
    for (std::int32_t i = 0; i < count; ++i) {
        Archive::archiveBytes(ar, record.data(), kFJointRecordBytes);
        // The fresh id is temporary: unpackFJoint replaces it with the stored one.
        auto* joint = new FJoint(n.nextFJointId());
        // The joint enters the list before its record is checked. If a check below throws, discard
        // finds the joint there and deletes it; added later, it would leak.
        n.fjoints_.add(joint);
        n.fileRestoredJoint(*joint, i);
        unpackFJoint(*joint, record.data());
        // A negative id turns into a huge number in this cast, so the sign is tested separately
        // below.
        SpringML* spring = n.lattice_->springById(static_cast<std::uint64_t>(joint->springGlobalId));
        if (spring == nullptr || joint->springGlobalId < 0)
            refuse(QStringLiteral("fluid joint %1 sits at spring %2, which the lattice does not hold; the file is "
                                  "damaged.")
                       .arg(joint->id)
                       .arg(joint->springGlobalId));
        // A spring refers back to one joint only. Linking a second one would silently detach the
        // first from its spring.
        if (spring->fjoint() != nullptr)
            refuse(QStringLiteral("fluid joints %1 and %2 sit at the same spring %3; the file is damaged.")
                       .arg(spring->fjoint()->id)
                       .arg(joint->id)
                       .arg(joint->springGlobalId));
        // The two links are set together and only after both checks, so a refused joint never
        // takes over the back reference of the joint that already sits at the spring.
        joint->spring = spring;
        spring->setFluidJoint(joint);
        // Keeps the next free id above every restored one, whatever order they come in: ids 0, 7
        // and 3 raise it to at least 8.
        nextId = std::max(nextId, joint->id + 1);
    }
    // Done once for the complete list, after the last joint has been added.
    n.fjoints_.refreshChunks(true, kavoro::ThreadPool::global_);
    // Joints created from now on must not take an id a restored joint carries.
    n.nextFJointId_.store(nextId, std::memory_order_relaxed);
}

void FluidNetworkArchive::indexFJoints(FluidJoint& n, QHash<std::int64_t, FJoint*>& byId) {
    byId.clear();
    byId.reserve(static_cast<qsizetype>(n.fjoints_.size()));
    for (FJoint* joint : n.fjoints_) {
        // Inserting the same id again would replace the earlier entry, and pipes and groups meant
        // for the first joint would be tied to the second without notice.
        if (byId.contains(joint->id))
            refuse(QStringLiteral("the fluid joint id %1 occurs twice; the file is damaged.").arg(joint->id));
        byId.insert(joint->id, joint);
    }
}

void FluidNetworkArchive::archivePipes(FluidJoint& n, Archive& ar, const QHash<std::int64_t, FJoint*>& joints) {
    std::int32_t count = static_cast<std::int32_t>(n.pipes_.size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (Pipe* pipe : n.pipes_) {
            // A save also refreshes the end ids kept in the pipe, since the pointers are what
            // counts while the network is live. An end that is missing is stored as -1.
            pipe->joint1Id = pipe->joint1 != nullptr ? pipe->joint1->id : -1;
            pipe->joint2Id = pipe->joint2 != nullptr ? pipe->joint2->id : -1;
            QByteArray record = packPipe(*pipe, pipe->id, pipe->joint1Id, pipe->joint2Id);
            writeRecord(ar, record);
        }
        return;
    }
    archivecounts::check(ar, count, kPipeRecordBytes, "the pipe count");
    // The ends are found by joint id: the joints are all restored and indexed by now.
    std::vector<char> record(kPipeRecordBytes);
    // Follows the scheme of the joints: temporary id from the counter, stored id from the record,
    // counter raised above the largest restored id at the end.
    std::int64_t nextId = n.nextPipeId_.load(std::memory_order_relaxed);
    for (std::int32_t i = 0; i < count; ++i) {
        Archive::archiveBytes(ar, record.data(), kPipeRecordBytes);
        auto* pipe = new Pipe(static_cast<int>(n.nextPipeId()));
        // Added before its ends are looked up, so that discard can delete it if the pipe is
        // refused.
        n.pipes_.add(pipe);
        unpackPipe(*pipe, record.data());
        // value() gives null for an id that is not in the table, and the test below then refuses
        // the pipe.
        pipe->joint1 = joints.value(pipe->joint1Id, nullptr);
        pipe->joint2 = joints.value(pipe->joint2Id, nullptr);
        // Every flow pass reads both ends: a pipe without them cannot be run.
        if (pipe->joint1 == nullptr || pipe->joint2 == nullptr) {
            describeRefused(n, QStringLiteral("Restoring a pipe without its ends:"), pipe, nullptr);
            refuse(QStringLiteral("pipe %1 joins fluid joints %2 and %3, which the file does not both hold; the file "
                                  "is damaged.")
                       .arg(pipe->id)
                       .arg(pipe->joint1Id)
                       .arg(pipe->joint2Id));
        }
        nextId = std::max(nextId, pipe->id + 1);
    }
    n.pipes_.refreshChunks(true, kavoro::ThreadPool::global_);
    n.nextPipeId_.store(nextId, std::memory_order_relaxed);
}

void FluidNetworkArchive::archiveConnections(FluidJoint& n, Archive& ar,
                                             const QHash<std::int64_t, FJoint*>& fjointsById) {
    // The record has a variable length: the upstream joint's id (8 bytes), the number of pipes (4)
    // and 8 bytes for each pipe id. A joint with three pipes takes 12 + 24 = 36 bytes.
    if (ar.storing()) {
        for (FJoint* joint : n.fjoints_) {
            QByteArray record;
            QDataStream out(&record, QIODevice::WriteOnly);
    configure(out);
            // An upstream id of -1 stands for none, and the restore tests for exactly this value.
            out << qint64(joint->upstream != nullptr ? joint->upstream->id : -1) << qint32(joint->pipes.size());
            for (const Pipe* pipe : joint->pipes) {
                // A null entry has no id to write, so the save stops here and does not produce a
                // file that could not be linked again.
                if (pipe == nullptr)
                    throw kavoro::Exception(QStringLiteral("Fluid node=%1 has a bad connected pipe pointer"),
                                            static_cast<qlonglong>(joint->id));
                out << qint64(pipe->id);
            }
            writeRecord(ar, record);
        }
        return;
    }
    QHash<std::int64_t, Pipe*> pipesById;
    // The table of pipes is built here because only this step looks pipes up by id. A repeated id
    // is refused for the same reason as with joints.
    for (Pipe* pipe : n.pipes_) {
        if (pipesById.contains(pipe->id))
            refuse(QStringLiteral("the pipe id %1 occurs twice; the file is damaged.").arg(pipe->id));
        pipesById.insert(pipe->id, pipe);
    }
    // Starts with room for 20 pipe ids and grows below when a joint has more; it is shared by all
    // joints.
    std::vector<char> ids(20 * 8);
    // The record does not name its joint. The first record belongs to the first joint of the list,
    // the second to the second, so the list must still be in the order in which archiveFJoints
    // filled it.
    for (FJoint* joint : n.fjoints_) {
        char head[kConnectionHeadBytes];
        // Read in two steps, because the length of the id list is known only from the head.
        Archive::archiveBytes(ar, head, kConnectionHeadBytes);
        const QByteArray headBytes = QByteArray::fromRawData(head, kConnectionHeadBytes);
        QDataStream in(headBytes);
    configure(in);
        qint64 upstream = 0;
        qint32 k = 0;
        in >> upstream >> k;
        // A joint has a few dozen pipes at most; the bound keeps k * 8 inside an int.
        if (k > (1 << 24)) archivecounts::refuse("the connected-pipe count", k);
        // Comes before the buffer grows and before the ids are read, so both rely on a count that
        // has passed.
        archivecounts::check(ar, k, 8, "the connected-pipe count");
        if (ids.size() < static_cast<std::size_t>(k) * 8) ids.assign(static_cast<std::size_t>(k) * 8, 0);
        Archive::archiveBytes(ar, ids.data(), k * 8);
        const QByteArray idBytes = QByteArray::fromRawData(ids.data(), k * 8);
        QDataStream idStream(idBytes);
    configure(idStream);
        // The list is rebuilt from the file in its stored order, replacing whatever the joint
        // held.
        joint->pipes.clear();
        joint->pipes.reserve(static_cast<std::size_t>(k));
        for (qint32 i = 0; i < k; ++i) {
            qint64 pipeId = 0;
            idStream >> pipeId;
            Pipe* pipe = pipesById.value(pipeId, nullptr);
            if (pipe == nullptr) {
                describeRefused(n, QStringLiteral("Restoring a fluid joint with a pipe the file lacks:"), nullptr,
                                joint);
                throw kavoro::Exception(QStringLiteral("Cannot remap connected Pipe seq=%1 for Fuid Joint seq=%2"),
                                        static_cast<qlonglong>(pipeId), static_cast<qlonglong>(joint->id));
            }
            joint->pipes.push_back(pipe);
        }
        // Cleared first, so that -1 leaves the joint without an upstream joint. The lookup may
        // name a joint further down the list, which works because all joints are indexed by now.
        joint->upstream = nullptr;
        if (upstream != -1) {
            joint->upstream = fjointsById.value(upstream, nullptr);
            if (joint->upstream == nullptr)
                refuse(QStringLiteral("fluid joint %1 names upstream fluid joint %2, which the file does not hold; "
                                      "the file is damaged.")
                           .arg(joint->id)
                           .arg(upstream));
        }
    }
}

void FluidNetworkArchive::archiveGroups(FluidJoint& n, Archive& ar,
                                        const QHash<std::int64_t, FJoint*>& fjointsById) {
    // The chain keeps no count of its own, so it is walked. In a restore the network has no
    // groups, the result is 0, and the stored count overwrites it.
    std::int32_t count = 0;
    for (FJointGroup* g = n.groups_; g != nullptr; g = g->next) ++count;
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (FJointGroup* g = n.groups_; g != nullptr; g = g->next) {
            Archive::archiveDouble(ar, g->pressure);
            Archive::archiveDouble(ar, g->fluidFraction);
            Archive::archiveDouble(ar, g->proppantConcentration);
            std::int32_t members = static_cast<std::int32_t>(g->members.size());
            Archive::archiveInt(ar, members);
            for (FJoint* joint : g->members) {
                // archiveUInt64 needs a variable it could write to, so the signed id is copied;
                // the restore casts it back.
                std::uint64_t id = static_cast<std::uint64_t>(joint->id);
                Archive::archiveUInt64(ar, id);
            }
        }
        return;
    }
    archivecounts::check(ar, count, kGroupHeadBytes, "the fluid-joint group count");
    // Groups are appended at the tail, so that the chain keeps its saved order and a second
    // save writes the same bytes.
    FJointGroup* tail = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        auto* g = new FJointGroup;
        // The group is hooked into the chain before its values are read. If a member is refused
        // later, discard still reaches the group through groups_.
        g->previous = tail;
        if (tail != nullptr)
            tail->next = g;
        else
            n.groups_ = g;
        tail = g;
        std::int32_t members = 0;
        Archive::archiveDouble(ar, g->pressure);
        Archive::archiveDouble(ar, g->fluidFraction);
        Archive::archiveDouble(ar, g->proppantConcentration);
        Archive::archiveInt(ar, members);
        // Checked before the reserve below, so a damaged count cannot ask for more memory than the
        // rest of the file could fill.
        archivecounts::check(ar, members, kMemberIdBytes, "the fluid-joint group member count");
        g->members.reserve(members);
        for (std::int32_t m = 0; m < members; ++m) {
            std::uint64_t id = 0;
            Archive::archiveUInt64(ar, id);
            // Besides an unknown id, the test refuses a joint that already has a group, so no
            // joint ends up in two of them.
            FJoint* joint = fjointsById.value(static_cast<std::int64_t>(id), nullptr);
            if (joint == nullptr || joint->group != nullptr)
                refuse(QStringLiteral("a fluid-joint group names fluid joint %1, which the file does not hold or "
                                      "another group holds; the file is damaged.")
                           .arg(static_cast<qlonglong>(id)));
            g->addMember(joint);
        }
    }
}

void FluidNetworkArchive::discard(FluidJoint& n) {
    // Groups go first, while the joints they refer to still exist. The time values, the fluid
    // selection and the fluid table are not reset here.
    n.deleteGroups();
    for (FJoint* joint : n.fjoints_) {
        // The cluster member may hold a stored id; only the spring's back reference is live.
        if (joint->spring != nullptr && joint->spring->fjoint() == joint) joint->spring->setFluidJoint(nullptr);
        // The list holds plain pointers and does not delete the joints itself, so they are deleted
        // one by one before it is cleared. The spring's reference has to be removed before this,
        // or the lattice would keep a pointer to freed memory.
        delete joint;
    }
    n.fjoints_.clear();
    n.fjoints_.refreshChunks(true, kavoro::ThreadPool::global_);
    // Pipes are deleted in a loop of their own, because a restore can fail before any pipe is
    // linked to a joint.
    for (Pipe* pipe : n.pipes_) delete pipe;
    n.pipes_.clear();
    n.pipes_.refreshChunks(true, kavoro::ThreadPool::global_);
    // A restore that fails in the groups has already put its joints into the grid. Rebuilding it
    // with no cells removes these pointers to deleted joints.
    n.grid_->rebuild(kavoro::DVect(0.0), 0.0, 0, 0, 0);
}

} // namespace voduzavavedur
