/*
 * Supplies the neutral answers a domain falls back on when it overrides only the pure queries:
 * lookups report -1 or a default box, counts are zero, setters discard their arguments and
 * membership tests answer 0. Two id functions do real work even here: one offsets an id by the
 * rank it gets through the virtual getRank, the other hashes a pair of ids. Nothing is stored
 * between calls, so no order of calls matters and a get after a set still gives the neutral value.
 */
#include "mpi/impidomain.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace voduzavavedur {

const QString& IMPIDomain::getErrorText() const {
    // A stand-in keeps no text; one shared empty string gives callers a reference that never
    // dangles.
    static const QString none;
    return none;
}

// The same -1 as for a point outside the global box, so a caller cannot tell the two cases apart.
int IMPIDomain::getRankOfPoint(const kavoro::DVect&) const { return -1; }

kavoro::Cube<double> IMPIDomain::getRankBox(int) const { return kavoro::Cube<double>(); }

std::int64_t IMPIDomain::generateGlobalIDBasedOnPos(const kavoro::DVect&) const { return -1; }

// Gives each rank its own block of 2^43 ids. Rank 0 with id 5 yields 2^43 + 5 = 8796093022213, and
// rank 1 with id 5 yields 2 * 2^43 + 5. An id of 2^43 or more would run into the next rank's
// block.
qint64 IMPIDomain::makeRankGlobalID(const qint64& id) const {
    if (id < 0) return -1;
    // getRank is -1 while not valid, which leaves the id as it is.
    return (qint64(getRank()) + 1) * (qint64(1) << 43) + id;
}

// The order of the arguments counts: a fills bytes 0 to 7 and b bytes 8 to 15, so (a, b) and (b,
// a) hash different input. The result may be negative, and passing such a result back in as a or b
// gives -1.
qint64 IMPIDomain::combineGlobalIDs(qint64 a, qint64 b) const {
    if (a < 0 || b < 0) return -1;
    uchar bytes[16];
    // The fixed byte order makes the digest independent of the host's own, which ids compared
    // between processes rely on.
    qToLittleEndian<qint64>(a, bytes);
    qToLittleEndian<qint64>(b, bytes + 8);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(bytes), sizeof bytes), QCryptographicHash::Sha1);
    // SHA-1 gives 20 bytes; the last 12 are dropped.
    return qFromLittleEndian<qint64>(digest.constData());
}

// The margin is never read, so null is accepted and no running model is needed.
kavoro::Cube<double> IMPIDomain::getExtendedBox(const double*) const { return kavoro::Cube<double>(); }

void IMPIDomain::setNodeGlobalID(qint64, qint64) {}
void IMPIDomain::setSpringGlobalID(qint64, qint64) {}
void IMPIDomain::setFJointGlobalID(qint64, qint64) {}
void IMPIDomain::setPipeGlobalID(qint64, qint64) {}
void IMPIDomain::setNodeSBGlobalID(qint64, qint64) {}
void IMPIDomain::setSpringSBGlobalID(qint64, qint64) {}
qint64 IMPIDomain::getNodeGlobalID(qint64) const { return -1; }
qint64 IMPIDomain::getNodeLocalID(qint64) const { return -1; }
qint64 IMPIDomain::getSpringGlobalID(qint64) const { return -1; }
qint64 IMPIDomain::getSpringLocalID(qint64) const { return -1; }
qint64 IMPIDomain::getFJointGlobalID(qint64) const { return -1; }
qint64 IMPIDomain::getFJointLocalID(qint64) const { return -1; }
qint64 IMPIDomain::getPipeGlobalID(qint64) const { return -1; }
qint64 IMPIDomain::getPipeLocalID(qint64) const { return -1; }
qint64 IMPIDomain::getNodeSBGlobalID(qint64) const { return -1; }
qint64 IMPIDomain::getNodeSBLocalID(qint64) const { return -1; }
qint64 IMPIDomain::getSpringSBGlobalID(qint64) const { return -1; }
// Both halves are -1, since zone 0, position 0 would be a valid place.
QPair<int, int> IMPIDomain::getSpringSBLocalID(qint64) const { return {-1, -1}; }

void IMPIDomain::setRealSpringCount(qint64) {}
qint64 IMPIDomain::getRealSpringCount() const { return 0; }
void IMPIDomain::setRealNodeCount(qint64) {}
qint64 IMPIDomain::getRealNodeCount() const { return 0; }
void IMPIDomain::setRealFJointCount(qint64) {}
qint64 IMPIDomain::getRealFJointCount() const { return 0; }
void IMPIDomain::setRealPipeCount(qint64) {}
qint64 IMPIDomain::getRealPipeCount() const { return 0; }
void IMPIDomain::setRealSpringSBCount(qint64) {}
qint64 IMPIDomain::getRealSpringSBCount() const { return 0; }
void IMPIDomain::setRealNodeSBCount(qint64) {}
qint64 IMPIDomain::getRealNodeSBCount() const { return 0; }
void IMPIDomain::setLocalSpringCount(qint64) {}
qint64 IMPIDomain::getLocalSpringCount() const { return 0; }
void IMPIDomain::setOwnNodeCount(qint64) {}
qint64 IMPIDomain::getOwnNodeCount() const { return 0; }
void IMPIDomain::setLocalNodeCount(qint64) {}
qint64 IMPIDomain::getLocalNodeCount() const { return 0; }
void IMPIDomain::setLocalFJointCount(qint64) {}
qint64 IMPIDomain::getLocalFJointCount() const { return 0; }
void IMPIDomain::setLocalPipeCount(qint64) {}
qint64 IMPIDomain::getLocalPipeCount() const { return 0; }
void IMPIDomain::setOwnNodeSBCount(qint64) {}
qint64 IMPIDomain::getOwnNodeSBCount() const { return 0; }
void IMPIDomain::setLocalNodeSBCount(qint64) {}
qint64 IMPIDomain::getLocalNodeSBCount() const { return 0; }
void IMPIDomain::setLocalSpringSBCount(qint64) {}
qint64 IMPIDomain::getLocalSpringSBCount() const { return 0; }
// Unlike the counts above, this one has no setter paired with it.
qint64 IMPIDomain::getOwnFJointCount() const { return 0; }

// The element and margin are not read, so either may be null. The list is still emptied, as in the
// overloads below, because callers reuse it and would otherwise see the ranks of an earlier query.
int IMPIDomain::isIn(const INode*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}
int IMPIDomain::isIn(const Node*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}
int IMPIDomain::isIn(const Spring*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}
int IMPIDomain::isIn(const IFJoint*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}
int IMPIDomain::isIn(const FJoint*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}
int IMPIDomain::isIn(const IPipe*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}
int IMPIDomain::isIn(const Pipe*, RankList* ranks, const double*) const {
    if (ranks) ranks->clear();
    return 0;
}
// The empty bodies from here on exchange no messages, so a process calling one never waits for the
// others.
void IMPIDomain::shrinkLattice(NodeArray*, SpringList*) {}
void IMPIDomain::shrinkFluidNetwork(FJointList*, PipeList*) {}
void IMPIDomain::renumberLatticeGlobalIDs() {}
void IMPIDomain::renumberFJointGlobalIDs() {}
void IMPIDomain::shrinkSubLattice(SBLattice*) {}
void IMPIDomain::printNodeSBConnectivityCheck() {}

} // namespace voduzavavedur
