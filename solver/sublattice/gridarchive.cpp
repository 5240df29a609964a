// The sub-lattice grid's part of the model-state file, in one process: the spring counter,
// the node block, the connection block, the zones with their springs, and the faces.  Counts
// and numbers go through the archive (little-endian); node, connection and spring records are
// big-endian QDataStream records written raw, without lengths.
//
// Record sizes: a node record is as long as the packing of a blank node (a plain lattice node
// in files of minor version 4 or less); a connection record is 40 bytes (16 before minor
// version 10, without the face centroid); a spring record is the spring's own record, its
// identity part alone for a spring the zone build has not converted yet (flag 0x100000).

#include "sublattice/gridsb.h"

#include "facade/archive.h"
#include "sublattice/gridrecords.h"
#include "facade/latticeinterface.h"
#include "lattice/jointprop.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace voduzavavedur {

namespace {

// Grids beyond this many zones are refused: a zone edge far below the extent's size is a
// mistake in the description, not a model.
constexpr double kMaxZones = 4e6;
// Decides both the length of a node record and the unpack routine, so nodeRecordSize and readNode
// must test it the same way.
constexpr int kFirstMinorWithSubLatticeNodes = 5;
constexpr std::uint64_t kConnectionCountBytes = 4;

// Without a LatticeInterface the grid counts as undecomposed and takes the one-process path.
bool decomposed() { return LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn(); }

} // namespace

namespace gridrecords {

// With no LatticeInterface the answer is 12, which is past the limits for sub-lattice node records
// and for face points, so the newest layouts are read.
int restoredMinor() {
    return LatticeInterface::me_ != nullptr ? LatticeInterface::me_->minorRestoredVersion() : 12;
}

// Never returns. Callers go straight on to use the value they have just tested, so it must keep
// throwing.
void damaged(const QString& what) {
    throw kavoro::Exception(QStringLiteral("Unable to restore the sub-lattice grid: %1; the file is truncated or "
                                           "damaged."),
                            what);
}

// Does nothing when the archive is not enabled for writing or there are no bytes. The stream is
// tested after each record, so a failed write stops the save at that record.
void writeRaw(Archive& ar, const QByteArray& bytes) {
    if (!ar.writeEnabled() || bytes.isEmpty()) return;
    std::ostream& out = ar.stream();
    out.write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw kavoro::Exception(QStringLiteral("Unable to save the sub-lattice grid: writing the file failed."));
}

// Leaves buffer exactly n bytes long, whatever it held before; readConnectionList relies on this
// when it takes buffer.size() as the length of its records.
void readRaw(Archive& ar, std::vector<char>& buffer, std::size_t n, const QString& what) {
    buffer.resize(n);
    if (n == 0) return;
    std::istream& in = ar.stream();
    const std::ios_base::iostate mask = in.exceptions();
    // Stream exceptions are off during the read, so that a short read shows in gcount and the
    // state and is reported by damaged with the name of the item.
    in.exceptions(std::ios_base::goodbit);
    in.read(buffer.data(), static_cast<std::streamsize>(n));
    const bool complete = in.gcount() == static_cast<std::streamsize>(n) && !in.fail();
    // The fail and eof bits must go before the mask comes back, because exceptions(mask) throws at
    // once if a bit it covers is still set. A bad bit is kept.
    in.clear(in.rdstate() & ~std::ios_base::failbit & ~std::ios_base::eofbit);
    in.exceptions(mask);
    if (!complete) damaged(what);
}

void configure(QDataStream& s) {
    // Pins the encoding whatever Qt version is in use. With double precision each floating-point
    // number takes 8 bytes, which the fixed record sizes of 40 and 16 depend on.
    s.setVersion(QDataStream::Qt_4_8);
    s.setByteOrder(QDataStream::BigEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

// Measures the record by packing a default-constructed node, so it holds only while the packed
// length does not depend on a node's contents.
int nodeRecordSize(int minor) {
    QByteArray bytes;
    if (minor >= kFirstMinorWithSubLatticeNodes) {
        const NodeSB blank;
        blank.packData(bytes);
    } else {
        const Node blank;
        blank.packData(bytes);
    }
    return static_cast<int>(bytes.size());
}

// The caller owns the returned node. If unpacking throws, the node is deleted here first.
NodeSB* readNode(Archive& ar, std::vector<char>& buffer, int recordSize, int minor, std::int64_t index) {
    readRaw(ar, buffer, static_cast<std::size_t>(recordSize), QStringLiteral("sub-lattice node %1").arg(index));
    auto* node = new NodeSB;
    try {
        // fromRawData does not copy: the stream reads directly from buffer, which must stay
        // unchanged until unpacking is done.
        const QByteArray bytes = QByteArray::fromRawData(buffer.data(), recordSize);
        QDataStream in(bytes);
        configure(in);
        // Older files hold only the base-class record, hence the qualified call to Node's own
        // unpackData.
        if (minor >= kFirstMinorWithSubLatticeNodes)
            node->unpackData(in);
        else
            node->Node::unpackData(in);
    } catch (...) {
        delete node;
        throw;
    }
    return node;
}

// Gives an int32 count followed by the records of the pairs whose spring has not been made. A list
// of three pairs, one with its spring made, packs with points to 4 + 2 * 40 = 84 bytes.
QByteArray packConnections(const SBConnectionList& list, bool withPoints) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    configure(out);
    // The count stands before the records, so it needs a pass of its own. Both loops must leave
    // out the same pairs, or the reader loses its place in the file.
    qint32 n = 0;
    for (const SBConnection& c : list.connections) n += c.springCreated ? 0 : 1;
    out << n;
    for (const SBConnection& c : list.connections) {
        if (c.springCreated) continue;
        out << static_cast<qint64>(c.neighbour) << c.area;
        if (withPoints) out << c.point.x() << c.point.y() << c.point.z();
    }
    return bytes;
}

// Reads one list in two steps, the 4-byte count and then n records in one block. Neighbours are
// file numbers below neighbourLimit, or -1, which a decomposed save writes for a node the file
// does not hold.
SBConnectionList readConnectionList(Archive& ar, std::vector<char>& buffer, std::size_t recordSize,
                                    std::int64_t index, std::int64_t neighbourLimit) {
    readRaw(ar, buffer, 4, QStringLiteral("connection list %1").arg(index));
    qint32 n = 0;
    {
        QDataStream in(QByteArray::fromRawData(buffer.data(), 4));
        configure(in);
        in >> n;
    }
    // Tested before the cast to unsigned below, where -1 would turn into a huge count.
    if (n < 0) damaged(QStringLiteral("connection list %1 has a negative length").arg(index));
    ar.requireAvailable(static_cast<std::uint64_t>(n), recordSize, "sub-lattice connections");
    readRaw(ar, buffer, static_cast<std::size_t>(n) * recordSize, QStringLiteral("connection list %1").arg(index));
    // A 16-byte record is the neighbour and the area, 8 bytes each; a longer one adds the three
    // coordinates of the point.
    const bool withPoints = recordSize > 16;
    SBConnectionList list;
    list.connections.resize(n);
    QDataStream in(QByteArray::fromRawData(buffer.data(), static_cast<qsizetype>(buffer.size())));
    configure(in);
    for (SBConnection& c : list.connections) {
        qint64 neighbour = 0;
        in >> neighbour >> c.area;
        if (withPoints) in >> c.point.x() >> c.point.y() >> c.point.z();
        if (neighbour < -1 || neighbour >= neighbourLimit)
            damaged(QStringLiteral("connection list %1 names node %2 of %3")
                        .arg(index)
                        .arg(neighbour)
                        .arg(neighbourLimit));
        c.neighbour = neighbour;
    }
    return list;
}

// The ends are passed separately from the spring so that a decomposed save can put global node ids
// in the record, while a single process passes the spring's own end indices.
QByteArray packSpring(const SpringSB& spring, std::int64_t end1, std::int64_t end2) {
    if ((spring.flags() & springflags::kFlag20) != 0) return spring.packCoreRecord(end1, end2);
    return spring.packData(true, end1, end2);
}

// A broken spring is always kept. An unbroken one is kept only if it has been converted and has
// joint properties.
bool leftOutOfResults(const SpringSB& spring) {
    const bool plain = (spring.flags() & springflags::kFlag20) != 0;
    return !spring.isBroken() && (plain || spring.getJointProperties() == nullptr);
}

// The core record comes first because its flags tell whether more data follows: with kFlag20 set
// the record ends there, otherwise readData takes the rest. The caller owns the returned spring.
SpringSB* readSpring(Archive& ar, SpringReadBuffers& buffers, const std::vector<JointProp*>& joints, int minor,
                     std::uint64_t index, int zone) {
    std::istream& in = ar.stream();
    auto* spring = new SpringSB;
    try {
        const std::ios_base::iostate mask = in.exceptions();
        in.exceptions(std::ios_base::goodbit);
        spring->readCoreRecord(in, buffers);
        bool complete = !in.fail();
        if (complete && (spring->flags() & springflags::kFlag20) == 0)
            complete = spring->readData(false, joints, in, buffers, minor);
        // As in readRaw, the failure bits are cleared before the mask is restored, so a truncated
        // file ends in the message that names the spring and its zone.
        in.clear(in.rdstate() & ~std::ios_base::failbit & ~std::ios_base::eofbit);
        in.exceptions(mask);
        if (!complete) damaged(QStringLiteral("spring %1 of zone %2").arg(static_cast<qulonglong>(index)).arg(zone));
    } catch (...) {
        delete spring;
        throw;
    }
    return spring;
}

} // namespace gridrecords

using namespace gridrecords;

// The old grid is cleared first, so a refused edge or an empty extent leaves no zones behind.
// Along each axis the span is divided evenly: a span of 10 with edge 3 gives floor(3.33) = 3 zones
// of 3.33, and with edge 15 it gives one zone of 10.
void GridSB::makeZoneGrid(const ModelData& model, double zoneEdge) {
    clearAll();
    // Written as a negated comparison so that NaN is refused too.
    if (!(zoneEdge > 0.0) || !std::isfinite(zoneEdge))
        throw kavoro::Exception(QStringLiteral("The sub-lattice zone edge must be a positive length, not %1"),
                                zoneEdge);
    // Only the extent is converted from the model's units; zoneEdge is used as it comes and must
    // already be in metres.
    const auto metres = [&model](double value) { return units::Length.read(value, model.useFieldUnits); };
    const kavoro::DCube& e = model.subgridExtent;
    const double lo[3] = {metres(e.x1()), metres(e.y1()), metres(e.z1())};
    const double hi[3] = {metres(e.x2()), metres(e.y2()), metres(e.z2())};
    int n[3] = {0, 0, 0};
    double d[3] = {0.0, 0.0, 0.0};
    double zones = 1.0;
    for (int a = 0; a < 3; ++a) {
        const double span = hi[a] - lo[a];
        // An empty extent has no zones.
        if (!(span > 0.0) || !std::isfinite(span)) return;
        const double count = std::max(1.0, std::floor(span / zoneEdge));
        zones *= count;
        // Checked on each axis while the product is still a double. Since the earlier counts are
        // at least 1, passing it also means that this axis's count fits the int below.
        if (zones > kMaxZones)
            throw kavoro::Exception(QStringLiteral("The sub-lattice extent holds more than %1 zones of edge %2 m"),
                                    kMaxZones, zoneEdge);
        n[a] = static_cast<int>(count);
        d[a] = span / count;
    }
    buildZones(kavoro::DVect(lo[0], lo[1], lo[2]), d[0], d[1], d[2], n[0], n[1], n[2]);
}

// Saves or restores in one fixed order: spring counter, nodes, connections, zones with their
// springs, faces. Nodes come first because the connection count and the spring ends are checked
// against them.
void GridSB::archive(ModelData* model, double zoneEdge, Archive& ar, const std::vector<JointProp*>& joints) {
    const bool storing = ar.storing();
    if (!storing) {
        if (model == nullptr)
            throw kavoro::Exception(QStringLiteral("Restoring the sub-lattice grid needs the model description."));
        // The file gives no zone or face count. The loops below run over the zones and faces made
        // here, so model and zoneEdge must give the same grid as when the file was saved, or the
        // reading goes out of step.
        makeZones(*model, zoneEdge);
    }
    if (decomposed()) {
        archiveAcrossRanks(ar, joints);
        return;
    }
    try {
        Archive::archiveUInt64(ar, nextSpringId_);
        archiveNodes(ar);
        archiveConnections(ar);

        // Restored springs keep their ids, which may have gaps (springs removed, or left out of a
        // results file): new springs continue after the largest id read, so that none repeats.
        std::uint64_t largestId = 0;
        for (ZoneSB* zone : zones_) {
            if (LatticeInterface::me_ != nullptr) LatticeInterface::me_->checkGuiEvents();
            // The archive calls work in both directions on a variable, so the extent and the flag
            // go through local copies that are put back into the zone only on a restore.
            kavoro::Cube<double> box = zone->getExtent();
            Archive::archiveCube(ar, box);
            bool active = zone->isActive();
            Archive::archiveBool(ar, active);
            if (!storing) {
                zone->setExtent(box);
                zone->setActiveFlag(active);
            }
            archiveSprings(*zone, ar, joints);
            if (!storing)
                for (const ISpring* spring : zone->getSprings()) largestId = std::max(largestId, spring->getId());
        }
        // Replaces the counter read at the start. Ids 1, 2 and 7 give 8; a grid without springs
        // gives 1.
        if (!storing) nextSpringId_ = largestId + 1;
        for (Face* face : faces_) face->archive(ar);
        if (!storing) {
            // Needs the connection lists and all springs to be in place. The zones' node lists are
            // not in the file and are rebuilt from the node positions afterwards.
            restoreMadePairs();
            assignNodesToZones();
        }
    } catch (...) {
        // A failed restore leaves an empty grid, not a half-read one; a failed save leaves the
        // grid in memory as it was.
        if (!storing) clearAll();
        throw;
    }
}

void GridSB::archiveNodes(Archive& ar) {
    std::int32_t count = static_cast<std::int32_t>(nodes_.size());
    if (ar.storing()) {
        Archive::archiveInt(ar, count);
        QByteArray bytes;
        for (NodeArray::Position i = 0; i < nodes_.size(); ++i) {
            const Node* node = nodes_[i];
            // Connections and springs name a node by its place in this array, so a gap cannot be
            // skipped without shifting all later numbers; the save is refused.
            if (node == nullptr)
                throw kavoro::Exception(QStringLiteral("Unable to save the sub-lattice grid: node %1 was removed."),
                                        static_cast<qlonglong>(i));
            node->packData(bytes);
            writeRaw(ar, bytes);
        }
        return;
    }
    const int minor = restoredMinor();
    const int recordSize = nodeRecordSize(minor);
    Archive::archiveInt(ar, count);
    if (count < 0) damaged(QStringLiteral("the node count %1 is negative").arg(count));
    ar.requireAvailable(static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(recordSize),
                        "sub-lattice node records");
    // The array holds bare pointers, so the old nodes must be deleted before it is cleared.
    for (Node* node : nodes_) delete node;
    nodes_.clear();
    nodes_.reserve(count);
    std::vector<char> buffer;
    // Each node joins the array as soon as it is read, so if a later record is damaged, the grid
    // already holds the earlier nodes when archive calls clearAll.
    for (std::int32_t i = 0; i < count; ++i) nodes_.append(readNode(ar, buffer, recordSize, minor, i));
    nodes_.firstChangeHook();
}

void GridSB::archiveConnections(Archive& ar) {
    std::int64_t count = static_cast<std::int64_t>(connections_.size());
    Archive::archiveInt64(ar, count);
    if (ar.storing()) {
        for (const SBConnectionList& list : connections_) writeRaw(ar, packConnections(list, true));
        return;
    }
    // 40 bytes are the neighbour, the area and three coordinates at 8 bytes each; 16 are the first
    // two alone.
    const std::size_t recordSize = restoredMinor() >= kFirstMinorWithFacePoints ? 40 : 16;
    if (count < 0) damaged(QStringLiteral("the connection list count %1 is negative").arg(count));
    // List i belongs to node i, so the two counts must agree. The same count then serves as the
    // upper limit for neighbour numbers.
    if (count != static_cast<std::int64_t>(nodes_.size()))
        damaged(QStringLiteral("%1 connection lists for %2 nodes").arg(count).arg(nodes_.size()));
    // Even an empty list takes its 4-byte count, so count * 4 is the least the block can occupy.
    ar.requireAvailable(static_cast<std::uint64_t>(count), kConnectionCountBytes, "sub-lattice connection lists");
    connections_.clear();
    connections_.reserve(static_cast<qsizetype>(count));
    std::vector<char> buffer;
    for (std::int64_t i = 0; i < count; ++i) connections_.append(readConnectionList(ar, buffer, recordSize, i, count));
}

// On a save the springs are selected before anything is written, because their count goes ahead of
// the records and a results file leaves some out. On a restore the zone's old springs are deleted
// first.
void GridSB::archiveSprings(ZoneSB& zone, Archive& ar, const std::vector<JointProp*>& joints) {
    std::vector<ISpring*>& springs = zone.getSprings();
    if (ar.storing()) {
        std::vector<const SpringSB*> selected;
        selected.reserve(springs.size());
        for (ISpring* s : springs) {
            const auto* spring = static_cast<const SpringSB*>(s);
            if (ar.resultsFile() && leftOutOfResults(*spring)) continue;
            selected.push_back(spring);
        }
        std::uint64_t count = selected.size();
        Archive::archiveUInt64(ar, count);
        std::size_t walked = 0;
        for (const SpringSB* spring : selected) {
            writeRaw(ar, packSpring(*spring, spring->end1(), spring->end2()));
            // Lets the interface handle its events after every 10001 springs, so a large zone does
            // not block it for the whole write.
            if (++walked % 10001 == 0 && LatticeInterface::me_ != nullptr) LatticeInterface::me_->checkGuiEvents();
        }
        return;
    }
    zone.deleteSprings();
    std::uint64_t count = 0;
    Archive::archiveUInt64(ar, count);
    // Every spring has at least a core record, so this is a lower limit; converted springs take
    // more.
    ar.requireAvailable(count, Spring::kCoreRecordSize, "sub-lattice spring records");
    const std::int64_t nodeCount = static_cast<std::int64_t>(nodes_.size());
    const int minor = restoredMinor();
    SpringReadBuffers buffers;
    for (std::uint64_t i = 0; i < count; ++i) {
        SpringSB* spring = readSpring(ar, buffers, joints, minor, i, zone.index());
        // restoreMadePairs uses the ends as indices into the node and connection arrays without a
        // check of its own, so bad ones must be stopped here.
        if (spring->end1() < 0 || spring->end1() >= nodeCount || spring->end2() < 0 || spring->end2() >= nodeCount) {
            // The text is built before the delete because it reads the ends from the spring.
            const QString what = QStringLiteral("spring %1 of zone %2 joins nodes %3 and %4 of %5")
                                     .arg(static_cast<qulonglong>(i))
                                     .arg(zone.index())
                                     .arg(spring->end1())
                                     .arg(spring->end2())
                                     .arg(nodeCount);
            delete spring;
            damaged(what);
        }
        // From here the zone holds the spring; until this point the loop has to delete it on
        // failure.
        springs.push_back(spring);
    }
}

// Clears the lists first, so a repeated call does not enter nodes twice. Each zone's list comes
// out in ascending node index, and removed nodes (null entries) are skipped.
void GridSB::assignNodesToZones() {
    for (ZoneSB* zone : zones_) zone->nodeIndices().clear();
    for (NodeArray::Position i = 0; i < nodes_.size(); ++i) {
        const Node* node = nodes_[i];
        if (node == nullptr) continue;
        const int z = findZone(node->position());
        // A node that falls in no zone stops the whole assignment; during a restore this makes
        // archive clear the grid.
        if (z < 0 || z >= static_cast<int>(zones_.size())) throw std::out_of_range("invalid vector<T> subscript");
        zones_[z]->nodeIndices().append(static_cast<int>(i));
    }
}

// Rebuilds the face node lists of active zones only; the sides of inactive zones are left alone.
// Clearing and collecting can alternate zone by zone because the two zones at a face have separate
// lists, so clearing one side keeps what the neighbour has just collected.
void GridSB::collectActiveFaceNodes(double resolution) {
    for (ZoneSB* zone : zones_) {
        if (!zone->isActive()) continue;
        for (int f = 0; f < 6; ++f)
            if (Face* face = zone->face(f)) face->clearSideNodes(*zone);
        zone->collectFaceNodes(resolution);
    }
}

// Relinks every zone before the face nodes are collected. The node cell space is built first, even
// for a grid without zones, but is left out for a results file.
void GridSB::restorePasses(const ZoneActivation& context, bool resultsFile) {
    if (!resultsFile) buildNodeCellSpace(context.resolution);
    if (zones_.size() == 0) return;
    zones_.forEachZone([&](ZoneVector& zones, ZoneVector::Position p, int, int) { zones[p]->relink(true, context); },
                       0, 0);
    collectActiveFaceNodes(context.resolution);
}

// To be run once per restore, since it appends without looking for an existing entry. A spring
// from node 3 to node 7 adds 7 to list 3 and 3 to list 7, with the same area and point.
void GridSB::restoreMadePairs() {
    // The connection block leaves out the pairs whose springs were made; the restored springs
    // put them back, marked, so that the grid goes on as the saved one would: a partial clear
    // can make those springs again, and an activation never makes them twice.
    auto add = [&](std::int64_t from, std::int64_t to, double area, const kavoro::DVect& point) {
        SBConnectionList& list = connections_[static_cast<qsizetype>(from)];
        list.connections.append(SBConnection{to, area, point, true});
        list.flag = true;
    };
    for (ZoneSB* zone : zones_) {
        for (const ISpring* s : zone->getSprings()) {
            const auto* spring = static_cast<const SpringSB*>(s);
            const std::int64_t a = spring->end1(), b = spring->end2();
            // A plain record carries no face centroid: the midpoint of the ends stands in.
            const kavoro::DVect point = (spring->flags() & springflags::kFlag20) != 0
                                            ? (nodeAt(a).position() + nodeAt(b).position()) * 0.5
                                            : spring->contactPoint();
            add(a, b, spring->faceArea(), point);
            add(b, a, spring->faceArea(), point);
        }
    }
}

} // namespace voduzavavedur
