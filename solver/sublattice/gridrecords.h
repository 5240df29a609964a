#pragma once
// The records of the sub-lattice grid's part of the model-state file, shared by its
// one-process form (gridarchive.cpp) and the form of a model decomposed over MPI processes
// (gridarchivempi.cpp).  Node, connection and spring records are big-endian QDataStream
// records written raw, without lengths.

#include <QByteArray>
#include <QDataStream>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voduzavavedur {

class Archive;
class JointProp;
class NodeSB;
class SpringSB;
struct SBConnectionList;
struct SpringReadBuffers;

namespace gridrecords {

// The first minor file version whose connection records carry the face centroid.
inline constexpr int kFirstMinorWithFacePoints = 10;

// The minor version of the file being restored (the current one without a facade).
int restoredMinor();
// Throws kavoro::Exception "Unable to restore the sub-lattice grid: <what>; the file is
// truncated or damaged."
[[noreturn]] void damaged(const QString& what);
// Writes bytes when the archive writes at all; kavoro::Exception when the stream fails.
void writeRaw(Archive& ar, const QByteArray& bytes);
// Reads exactly n bytes into buffer; damaged(what) when fewer arrive.
void readRaw(Archive& ar, std::vector<char>& buffer, std::size_t n, const QString& what);
// Big-endian, double precision, the pinned stream version.
void configure(QDataStream& s);
// The byte count of a blank node's record in files of minor version minor.
int nodeRecordSize(int minor);
// Reads node record index (recordSize bytes) into a new node.
NodeSB* readNode(Archive& ar, std::vector<char>& buffer, int recordSize, int minor, std::int64_t index);
// The records of list whose spring was not made (int32 count first), with the face centroid
// when withPoints.
QByteArray packConnections(const SBConnectionList& list, bool withPoints);
// Reads connection list index: the count, then its records of recordSize bytes (40 with face
// centroids, 16 without).  Neighbours are checked to lie in [-1, neighbourLimit).
SBConnectionList readConnectionList(Archive& ar, std::vector<char>& buffer, std::size_t recordSize,
                                    std::int64_t index, std::int64_t neighbourLimit);
// A zone spring as the file keeps it, with end1 and end2 as its ends: the identity part alone
// for a spring the zone build has not converted (flag 0x100000), else its full record.
QByteArray packSpring(const SpringSB& spring, std::int64_t end1, std::int64_t end2);
// Whether a results file leaves spring out: it keeps the cracks, broken springs and full
// springs across a joint.
bool leftOutOfResults(const SpringSB& spring);
// Reads spring record index of zone into a new spring, its ends as the file gives them.
SpringSB* readSpring(Archive& ar, SpringReadBuffers& buffers, const std::vector<JointProp*>& joints, int minor,
                     std::uint64_t index, int zone);

} // namespace gridrecords
} // namespace voduzavavedur
