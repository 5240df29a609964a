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

#include <QByteArray>
#include <QHash>

#include <cstdint>
#include <functional>

namespace voduzavavedur {

class Archive;
class FJoint;
class FluidJoint;
class Pipe;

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
};

} // namespace voduzavavedur
