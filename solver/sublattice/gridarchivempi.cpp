// The sub-lattice grid's part of the model-state file when the model is decomposed over MPI
// processes.  The file is the one a single process writes for the same state, so that one file
// serves any later layout:
// - nodes: a node's global id is its place in the file's node block; every rank sends the
//   nodes it owns, rank 0 writes them in ascending id and numbers them in the file 0, 1, 2 ...;
// - connection lists: sent with the nodes that own them, neighbours by global id, written with
//   neighbours by file number;
// - springs: a spring's global id is the position id of its midpoint; every rank sends the
//   springs it holds (a spring across a box face comes from both sides, once in the file), and
//   rank 0 writes each zone's springs in ascending id, numbered 0, 1, 2 ... within the zone,
//   with their ends by file number (a results file keeps the cracks only, as in one process);
// - zones and faces: a zone is switched on in the file when it is on some rank, and a face's
//   node box is the union of the ranks' boxes.
// A restore reads the whole part on every rank, keeps the nodes of this rank and of its
// neighbours with their lists and the springs this rank takes part in, and shrinks the grid to
// the rank's box with the shrink margin (MPIDomainSimple::shrinkSubLattice).
//
// Every rank runs the same calls in the same order; what one rank meets alone (an element
// without a global id, a failed write on rank 0) is agreed on by all before any of them throws.

#include "sublattice/gridsb.h"

#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "lattice/latticeblockmpi.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "mpi/mpigatherdata.h"
#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/gridrecords.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QDataStream>
#include <QDebug>
#include <QIODevice>
#include <QSet>
#include <QtEndian>

#include <mpi.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace voduzavavedur {

using namespace gridrecords;
using didodave::GatherElement;
using didodave::MPIDomainSimple;

namespace {

// Bytes before a spring record in the gather: the zone index (big-endian), then 1 when the
// record follows, 0 for a spring a results file leaves out (it still counts).
constexpr int kZonePrefix = 5;

// The id-map key of a sub-lattice spring: zone index in the low 32 bits, place in the zone in
// the high 32 bits.
qint64 springKey(int zone, std::size_t position) {
    return static_cast<qint64>((static_cast<quint64>(static_cast<quint32>(position)) << 32) |
                               static_cast<quint64>(static_cast<quint32>(zone)));
}

void checkEnd(std::int64_t index, qsizetype count) {
    if (index < 0 || index >= count) throw std::out_of_range("invalid vector<T> subscript");
}

// What rank 0 writes for the zones and faces: a zone's (and a face side's) flag is set when it
// is set on some rank; a face's node box is the union of the ranks' boxes.
struct ZoneAndFaceState {
    std::vector<unsigned char> flags;  // zone flags, then two side flags per face
    std::vector<double> boxes;         // per face -xmin, xmax, -ymin, ymax, -zmin, zmax
};

ZoneAndFaceState reduceZonesAndFaces(const ZoneVector& zones, const QVector<Face*>& faces) {
    ZoneAndFaceState mine;
    for (const ZoneSB* zone : zones) mine.flags.push_back(zone->isActive() ? 1 : 0);
    for (const Face* face : faces) {
        for (int s = 0; s < 2; ++s) mine.flags.push_back(face->side(s).active ? 1 : 0);
        for (int i = 0; i < 6; ++i) mine.boxes.push_back(i % 2 == 0 ? -face->nodeBox()[i] : face->nodeBox()[i]);
    }
    ZoneAndFaceState all;
    all.flags.assign(mine.flags.size(), 0);
    all.boxes.assign(mine.boxes.size(), 0.0);
    const QString context = QStringLiteral("joining the sub-lattice zones to save");
    const auto length = [](std::size_t n) {
        if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            throw kavoro::Exception(QStringLiteral("Unable to save the sub-lattice grid: too many zones and faces."));
        return static_cast<int>(n);
    };
    if (!mine.flags.empty())
        didodave::checkMpi(MPI_Reduce(mine.flags.data(), all.flags.data(), length(mine.flags.size()), MPI_UNSIGNED_CHAR,
                                      MPI_MAX, 0, MPI_COMM_WORLD),
                           "MPI_Reduce", context);
    if (!mine.boxes.empty())
        didodave::checkMpi(MPI_Reduce(mine.boxes.data(), all.boxes.data(), length(mine.boxes.size()), MPI_DOUBLE,
                                      MPI_MAX, 0, MPI_COMM_WORLD),
                           "MPI_Reduce", context);
    return all;
}

// A gathered connection list (int32 count, then 40-byte records) with its neighbours turned
// from global ids into file numbers (-1 for a node the file does not hold).
QByteArray connectionsInFileNumbers(const GatherElement& element, const QMap<std::int64_t, std::int64_t>& fileIndex) {
    QDataStream in(QByteArray::fromRawData(element.data, static_cast<qsizetype>(element.size)));
    configure(in);
    qint32 n = 0;
    in >> n;
    if (in.status() != QDataStream::Ok || n < 0 || 4 + 40 * static_cast<qint64>(n) != element.size)
        throw kavoro::Exception(QStringLiteral("Unable to save the sub-lattice grid: the connection list of node %1 "
                                               "arrived damaged."),
                                element.id);
    SBConnectionList list;
    list.connections.resize(n);
    for (SBConnection& c : list.connections) {
        qint64 neighbour = 0;
        in >> neighbour >> c.area >> c.point.x() >> c.point.y() >> c.point.z();
        c.neighbour = fileIndex.value(neighbour, -1);
    }
    return packConnections(list, true);
}

} // namespace

void GridSB::archiveAcrossRanks(Archive& ar, const std::vector<JointProp*>& joints) {
    auto* domain = dynamic_cast<MPIDomainSimple*>(LatticeInterface::me_->MPIDomain());
    // Every rank holds the same kind of domain: all take the same branch.
    if (domain == nullptr)
        throw kavoro::Exception(QStringLiteral("The sub-lattice of a decomposed model can only be saved or restored "
                                               "over the rectangular decomposition."));
    if (ar.storing()) {
        saveAcrossRanks(ar, *domain);
        return;
    }
    try {
        restoreAcrossRanks(ar, *domain, joints);
    } catch (...) {
        clearAll();
        throw;
    }
}

void GridSB::saveAcrossRanks(Archive& ar, MPIDomainSimple& domain) {
    const bool writer = domain.getRank() == 0;
    QByteArray nodeBytes, listBytes, springBytes;
    QVector<GatherElement> nodeTable, listTable, springTable;
    agreeAcrossRanks("packing the sub-lattice grid to save", [&] {
        const qsizetype nodeCount = nodes_.size();
        // Each node is saved by its home rank, also when it has moved into another's box.
        const auto owned = [&](qsizetype i) {
            const Node* node = i < nodeCount ? nodes_[static_cast<NodeArray::Position>(i)] : nullptr;
            return node != nullptr && domain.isIn(static_cast<const NodeSB*>(node), nullptr, nullptr) == 1;
        };
        QByteArray record;
        for (NodeArray::Position i = 0; i < nodeCount; ++i) {
            if (!owned(i)) continue;
            const qint64 gid = domain.getNodeSBGlobalID(i);
            if (gid < 0)
                throw kavoro::Exception(QStringLiteral("Invalid map local to global when saving sub-lattice mechanical "
                                                       "nodes!"));
            nodes_[i]->packData(record);
            nodeBytes.append(record);
            nodeTable.append(GatherElement{gid, record.size(), nullptr});
        }
        for (qsizetype i = 0; i < connections_.size(); ++i) {
            if (!owned(i)) continue;
            const qint64 gid = domain.getNodeSBGlobalID(i);
            if (gid < 0)
                throw kavoro::Exception(QStringLiteral("Invalid map local to global when saving sublattice "
                                                       "connnectivity nodes!"));
            SBConnectionList list = connections_[i];
            for (SBConnection& c : list.connections) {
                if (c.springCreated) continue;
                const qint64 neighbour = domain.getNodeSBGlobalID(c.neighbour);
                if (neighbour < 0)
                    throw kavoro::Exception(QStringLiteral("Invalid map local to global when saving connectivity nodes "
                                                           "id!"));
                c.neighbour = neighbour;
            }
            const QByteArray bytes = packConnections(list, true);
            listBytes.append(bytes);
            listTable.append(GatherElement{gid, bytes.size(), nullptr});
        }
        QSet<qint64> sent;
        for (ZoneVector::Position z = 0; z < zones_.size(); ++z) {
            const std::vector<ISpring*>& springs = zones_[z]->getSprings();
            for (std::size_t j = 0; j < springs.size(); ++j) {
                const auto* spring = static_cast<const SpringSB*>(springs[j]);
                checkEnd(spring->end1(), nodeCount);
                checkEnd(spring->end2(), nodeCount);
                if (domain.isIn(*spring, nodes_, nullptr, nullptr) == 0) continue;
                const qint64 gid = domain.getSpringSBGlobalID(springKey(static_cast<int>(z), j));
                const qint64 end1 = domain.getNodeSBGlobalID(spring->end1());
                const qint64 end2 = domain.getNodeSBGlobalID(spring->end2());
                if (gid < 0 || end1 < 0 || end2 < 0)
                    throw kavoro::Exception(QStringLiteral("Invalid map local to global when saving sub-lattice "
                                                           "springs!"));
                // The file keeps one spring per id: two springs at one midpoint would lose one.
                if (sent.contains(gid))
                    throw kavoro::Exception(QStringLiteral("Unable to save the sub-lattice grid: two springs share "
                                                           "the global id %1."),
                                            gid);
                sent.insert(gid);
                QByteArray bytes(kZonePrefix, '\0');
                qToBigEndian<qint32>(static_cast<qint32>(z), bytes.data());
                // A results file keeps what one process keeps of the zone.
                const bool kept = !ar.resultsFile() || !leftOutOfResults(*spring);
                bytes[kZonePrefix - 1] = kept ? 1 : 0;
                if (kept) bytes.append(packSpring(*spring, end1, end2));
                springBytes.append(bytes);
                springTable.append(GatherElement{gid, bytes.size(), nullptr});
            }
        }
    });
    didodave::MPIGatherData nodeGather, listGather, springGather;
    QMap<qint64, GatherElement> nodes, lists, springs;
    nodeGather.gatherToMap(nodeBytes, nodeTable, nodes);
    listGather.gatherToMap(listBytes, listTable, lists);
    springGather.gatherToMap(springBytes, springTable, springs);
    const ZoneAndFaceState state = reduceZonesAndFaces(zones_, faces_);

    agreeAcrossRanks("writing the sub-lattice grid", [&] {
        if (!writer) return;
        // One above the springs of the grid, those a results file leaves out included.
        std::uint64_t next = static_cast<std::uint64_t>(springs.size()) + 1;
        Archive::archiveUInt64(ar, next);

        if (nodes.size() > std::numeric_limits<std::int32_t>::max())
            throw kavoro::Exception(QStringLiteral("Unable to save the sub-lattice grid: %1 nodes do not fit the "
                                                   "file."),
                                    static_cast<qlonglong>(nodes.size()));
        std::int32_t nodeCount = static_cast<std::int32_t>(nodes.size());
        Archive::archiveInt(ar, nodeCount);
        QByteArray blank;
        NodeSB().packData(blank);
        const qsizetype recordSize = blank.size();
        nodeFileIndex_.clear();
        std::int64_t k = 0;
        for (auto it = nodes.cbegin(); it != nodes.cend(); ++it, ++k) {
            if (it->size != recordSize)
                throw kavoro::Exception(QStringLiteral("Unable to save the sub-lattice grid: node %1 arrived as %2 "
                                                       "bytes."),
                                        it.key(), it->size);
            nodeFileIndex_.insert(it.key(), k);
            writeRaw(ar, QByteArray::fromRawData(it->data, static_cast<qsizetype>(it->size)));
        }

        std::int64_t listCount = lists.size();
        Archive::archiveInt64(ar, listCount);
        for (auto it = lists.cbegin(); it != lists.cend(); ++it)
            writeRaw(ar, connectionsInFileNumbers(*it, nodeFileIndex_));

        // Each zone's springs in ascending global id.
        std::vector<std::vector<const GatherElement*>> byZone(static_cast<std::size_t>(zones_.size()));
        for (auto it = springs.cbegin(); it != springs.cend(); ++it) {
            const qint64 z = it->size >= kZonePrefix ? qFromBigEndian<qint32>(it->data) : -1;
            const bool kept = z >= 0 && it->data[kZonePrefix - 1] != 0;
            if (z < 0 || z >= zones_.size() || (kept && it->size < kZonePrefix + 24))
                throw kavoro::Exception(QStringLiteral("Unable to save the sub-lattice grid: spring %1 arrived "
                                                       "damaged."),
                                        it.key());
            byZone[static_cast<std::size_t>(z)].push_back(&*it);
        }
        const auto kept = [](const GatherElement* e) { return e->data[kZonePrefix - 1] != 0; };
        const std::size_t flagsOfZones = static_cast<std::size_t>(zones_.size());
        for (ZoneVector::Position z = 0; z < zones_.size(); ++z) {
            if (LatticeInterface::me_ != nullptr) LatticeInterface::me_->checkGuiEvents();
            kavoro::Cube<double> box = zones_[z]->getExtent();
            Archive::archiveCube(ar, box);
            bool active = state.flags[static_cast<std::size_t>(z)] != 0;
            Archive::archiveBool(ar, active);
            // A spring is numbered by its place among all springs of the zone, as one process
            // numbers it whether or not a results file keeps it.
            const std::vector<const GatherElement*>& list = byZone[static_cast<std::size_t>(z)];
            std::uint64_t count = static_cast<std::uint64_t>(std::count_if(list.begin(), list.end(), kept));
            Archive::archiveUInt64(ar, count);
            for (std::size_t n = 0; n < list.size(); ++n) {
                if (!kept(list[n])) continue;
                QByteArray record(list[n]->data + kZonePrefix, static_cast<qsizetype>(list[n]->size - kZonePrefix));
                const std::int64_t end1 = nodeFileIndex_.value(qFromBigEndian<qint64>(record.constData() + 8), -1);
                const std::int64_t end2 = nodeFileIndex_.value(qFromBigEndian<qint64>(record.constData() + 16), -1);
                qToBigEndian<qint64>(static_cast<qint64>(n), record.data());
                qToBigEndian<qint64>(end1, record.data() + 8);
                qToBigEndian<qint64>(end2, record.data() + 16);
                writeRaw(ar, record);
            }
        }

        for (qsizetype f = 0; f < faces_.size(); ++f) {
            const Face& face = *faces_[f];
            const std::size_t at = flagsOfZones + 2 * static_cast<std::size_t>(f);
            bool sideActive[2] = {state.flags[at] != 0, state.flags[at + 1] != 0};
            std::int32_t activeSides = (sideActive[0] ? 1 : 0) + (sideActive[1] ? 1 : 0);
            Archive::archiveInt(ar, activeSides);
            for (int c = 0; c < 4; ++c) {
                kavoro::DVect corner = face.corners()[c];
                Archive::archiveVector3(ar, corner);
            }
            for (int i = 0; i < 6; ++i) {
                const double v = state.boxes[6 * static_cast<std::size_t>(f) + static_cast<std::size_t>(i)];
                double bound = i % 2 == 0 ? -v : v;
                Archive::archiveDouble(ar, bound);
            }
            for (int s = 0; s < 2; ++s) {
                std::int32_t zone = face.side(s).zoneIndex;
                Archive::archiveInt(ar, zone);
                Archive::archiveBool(ar, sideActive[s]);
            }
        }
    });
}

void GridSB::restoreAcrossRanks(Archive& ar, MPIDomainSimple& domain, const std::vector<JointProp*>& joints) {
    agreeAcrossRanks("restoring the sub-lattice grid", [&] {
        Archive::archiveUInt64(ar, nextSpringId_);
        domain.replaceIds(didodave::IdKind::NodeSB, {}, {});
        domain.clearSpringSBIds();

        // Nodes: this rank's and its neighbours', a node's global id being its place in the file.
        const int minor = restoredMinor();
        const int recordSize = nodeRecordSize(minor);
        std::int32_t count = 0;
        Archive::archiveInt(ar, count);
        if (count < 0) damaged(QStringLiteral("the node count %1 is negative").arg(count));
        ar.requireAvailable(static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(recordSize),
                            "sub-lattice node records");
        domain.setRealNodeSBCount(count);
        for (Node* node : nodes_) delete node;
        nodes_.clear();
        std::vector<char> buffer;
        RankList ranks;
        for (std::int32_t i = 0; i < count; ++i) {
            NodeSB* node = readNode(ar, buffer, recordSize, minor, i);
            if (domain.isIn(node, &ranks, nullptr) != 1 && ranks.empty()) {
                delete node;
                continue;
            }
            domain.setNodeSBGlobalID(nodes_.size(), i);
            nodes_.append(node);
        }
        nodes_.firstChangeHook();
        if (domain.getRank() == 0)
            qDebug() << "Before shrink: SB Nodes on process 0=" << nodes_.size() << " << Total number of Nodes = "
                     << domain.getRealNodeSBCount();

        // Connection lists of the nodes kept, with the neighbours kept.
        std::int64_t lists = 0;
        Archive::archiveInt64(ar, lists);
        if (lists != count) damaged(QStringLiteral("%1 connection lists for %2 nodes").arg(lists).arg(count));
        const std::size_t listRecord = minor >= kFirstMinorWithFacePoints ? 40 : 16;
        connections_.clear();
        connections_.reserve(nodes_.size());
        for (std::int64_t i = 0; i < lists; ++i) {
            SBConnectionList list = readConnectionList(ar, buffer, listRecord, i, lists);
            if (domain.getNodeSBLocalID(i) < 0) continue;
            SBConnectionList local;
            local.connections.reserve(list.connections.size());
            for (SBConnection& c : list.connections) {
                c.neighbour = domain.getNodeSBLocalID(c.neighbour);
                if (c.neighbour >= 0) local.connections.append(c);
            }
            connections_.append(std::move(local));
        }

        // Zones with the springs this rank takes part in; a spring's global id is the
        // position id of its midpoint, as for a spring made during the run.
        SpringReadBuffers springBuffers;
        for (ZoneVector::Position z = 0; z < zones_.size(); ++z) {
            ZoneSB& zone = *zones_[z];
            kavoro::Cube<double> box;
            Archive::archiveCube(ar, box);
            bool active = false;
            Archive::archiveBool(ar, active);
            zone.setExtent(box);
            zone.setActiveFlag(active);
            zone.deleteSprings();
            std::vector<ISpring*>& springs = zone.getSprings();
            std::uint64_t springCount = 0;
            Archive::archiveUInt64(ar, springCount);
            ar.requireAvailable(springCount, Spring::kCoreRecordSize, "sub-lattice spring records");
            for (std::uint64_t i = 0; i < springCount; ++i) {
                SpringSB* spring = readSpring(ar, springBuffers, joints, minor, i, static_cast<int>(z));
                const qint64 end1 = domain.getNodeSBLocalID(spring->end1());
                const qint64 end2 = domain.getNodeSBLocalID(spring->end2());
                if (end1 < 0 || end2 < 0) {
                    delete spring;
                    continue;
                }
                spring->setEnd1(end1);
                spring->setEnd2(end2);
                qint64 gid = -1;
                try {
                    if (domain.isIn(*spring, nodes_, nullptr, nullptr) == 0) {
                        delete spring;
                        continue;
                    }
                    const kavoro::DVect middle = (nodeAt(end1).position() + nodeAt(end2).position()) * 0.5;
                    gid = domain.generateGlobalIDBasedOnPos(middle);
                    if (gid < 0) throw kavoro::Exception(QStringLiteral(" bad new global spring SB ID!"));
                    springs.push_back(spring);
                } catch (...) {
                    delete spring;
                    throw;
                }
                domain.setSpringSBGlobalID(springKey(static_cast<int>(z), springs.size() - 1), gid);
            }
        }
        for (Face* face : faces_) face->archive(ar);
    });

    domain.shrinkSubLattice(*this, shrinkMargin_);

    agreeAcrossRanks("linking the restored sub-lattice grid", [&] {
        std::uint64_t springTotal = 0;
        for (const ZoneSB* zone : zones_) springTotal += zone->getSprings().size();
        nextSpringId_ = springTotal + 1;
        restoreMadePairs();
        assignNodesToZonesInIdOrder(domain);
    });
}

void GridSB::assignNodesToZonesInIdOrder(const IMPIDomain& domain) {
    std::vector<qint64> order(static_cast<std::size_t>(nodes_.size()));
    std::iota(order.begin(), order.end(), qint64(0));
    std::vector<qint64> ids(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const qint64 id = domain.getNodeSBGlobalID(static_cast<qint64>(i));
        ids[i] = id < 0 ? std::numeric_limits<qint64>::max() : id;
    }
    std::stable_sort(order.begin(), order.end(), [&ids](qint64 a, qint64 b) {
        return ids[static_cast<std::size_t>(a)] < ids[static_cast<std::size_t>(b)];
    });
    for (ZoneSB* zone : zones_) zone->nodeIndices().clear();
    for (qint64 i : order) {
        const Node* node = nodes_[static_cast<NodeArray::Position>(i)];
        if (node == nullptr) continue;
        const int z = findZone(node->position());
        if (z < 0 || z >= static_cast<int>(zones_.size())) throw std::out_of_range("invalid vector<T> subscript");
        zones_[z]->nodeIndices().append(static_cast<int>(i));
    }
}

} // namespace voduzavavedur
