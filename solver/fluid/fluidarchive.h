#pragma once
// The fluid network's block of the model-state file (FluidJoint::archive), in one process.
//
// Fluid joints, pipes and their connections are fixed-size big-endian records (QDataStream)
// written raw into the little-endian archive; everything else goes through the archive's
// own values.  Every element is stored with its id, and a restore links pipes to joints,
// joints to pipes and upstream joints, and groups to their members through tables keyed by
// those ids, never by the order of the lists.
//
// A restore checks every count, id and grid size it reads; a damaged file throws
// kavoro::Exception and leaves the network empty (no joint, pipe or group, no spring pointing
// at a joint of the failed restore).
//
// A model decomposed over MPI processes (fluidarchivempi.cpp) writes the same block, as one
// file that does not depend on the decomposition: rank 0 gathers every joint from its owner
// and every pipe from the processes that hold one of its ends, and writes them in ascending
// order of their position keys, numbered 0, 1, 2, ... in that order; every id in the element
// records, the connections and the groups is such a number, and a joint's spring is the id
// the lattice block wrote for it (Lattice::springFileOrder, by the spring's global id).
// Every process restores from the whole file, keeps the joints of its box and of its
// neighbours' boxes, links them by the stored ids, and then shrinks the network to its box
// and its ghost margin.  A file written by one process restores the same way.  Every process
// must make the call; a failure on one process throws on every process.

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>

namespace voduzavavedur {

class Archive;
class FJoint;
class IMPIDomain;
class FluidJoint;
class Pipe;

// What the two readers of the block (one process, and a decomposed run's) share.
namespace fluidarchive {
// Smallest stored sizes of a connection's and of a group's head.
inline constexpr std::uint64_t kConnectionHeadBytes = 12;
inline constexpr std::uint64_t kGroupHeadBytes = 3 * 8 + 4;
// Element records are big-endian, double precision: the stream format of the saved files.
void configure(QDataStream& stream);
// Ends a restore with message.
[[noreturn]] void refuse(const QString& message);
} // namespace fluidarchive

class FluidNetworkArchive {
public:
    // Sizes of the element records.
    static constexpr int kFJointRecordBytes = 236;
    static constexpr int kPipeRecordBytes = 81;

    // The whole block (see FluidJoint::archive).
    static void archive(FluidJoint& network, Archive& ar, QHash<std::int64_t, FJoint*>& fjointsById,
                        const std::function<void(int)>& progress);

    // The fluid-joint record of joint with the given ids in its first two fields.
    static QByteArray packFJoint(const FJoint& joint, std::int64_t id, std::int64_t springId);
    // Reads a fluid-joint record into joint: its id, its spring id (springGlobalId) and its
    // values; the cluster member receives the stored cluster id as a pointer value, as
    // FluidJoint::resolveFJointClusters expects.
    static void unpackFJoint(FJoint& joint, const char* bytes);
    // The pipe record of pipe with the given ids.
    static QByteArray packPipe(const Pipe& pipe, std::int64_t id, std::int64_t end1, std::int64_t end2);
    // Reads a pipe record: id, end ids (joint1Id, joint2Id), values and cluster ids (as
    // pointer values, as FluidJoint::resolvePipeClusters expects).
    static void unpackPipe(Pipe& pipe, const char* bytes);
    // The key under which a decomposed save gathers a pipe: the pair id of its ends' global
    // ids, smaller first, so that the processes holding its two ends send it under one key
    // whatever order its ends have on each of them.
    static std::int64_t pipeSaveKey(const IMPIDomain& domain, std::int64_t end1GlobalId, std::int64_t end2GlobalId);

private:
    static void archiveScalars(FluidJoint& network, Archive& ar);
    static void archiveFluids(FluidJoint& network, Archive& ar);
    static void archiveGrid(FluidJoint& network, Archive& ar);
    static void archiveFJoints(FluidJoint& network, Archive& ar);
    static void archivePipes(FluidJoint& network, Archive& ar, const QHash<std::int64_t, FJoint*>& fjointsById);
    static void archiveConnections(FluidJoint& network, Archive& ar, const QHash<std::int64_t, FJoint*>& fjointsById);
    static void archiveGroups(FluidJoint& network, Archive& ar, const QHash<std::int64_t, FJoint*>& fjointsById);
    // Enters every restored joint in fjointsById, refusing an id that occurs twice.
    static void indexFJoints(FluidJoint& network, QHash<std::int64_t, FJoint*>& fjointsById);
    // Empties the network after a failed restore.
    static void discard(FluidJoint& network);

    // ---- Decomposed model (fluidarchivempi.cpp) ----
    static void archiveDecomposed(FluidJoint& network, Archive& ar, QHash<std::int64_t, FJoint*>& fjointsById,
                                  const std::function<void(int)>& progress);
    static void saveDecomposed(FluidJoint& network, Archive& ar, const std::function<void(int)>& progress);
    static void restoreDecomposed(FluidJoint& network, Archive& ar, QHash<std::int64_t, FJoint*>& fjointsById,
                                  const std::function<void(int)>& progress);
};

} // namespace voduzavavedur
