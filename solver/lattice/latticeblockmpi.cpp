// The parts of the lattice block that differ when the model is decomposed over MPI processes.
// A save gathers every process's own nodes, springs and latency entries to rank 0, which writes
// them in ascending global id and numbers them in the file 0, 1, 2 ...; so one file serves any
// later layout.  A restore reads the whole file on every process and keeps this process's box
// with its ghost layer (the spring section's restore, latticerecordsections.cpp).  The
// acoustic-emission events go the same way: each is written once, by the process that owns
// it, and a restore keeps the events this process's springs need.
//
// Every process runs the same calls in the same order.  A failure that one process meets alone
// (an element without a global id, a failed write on rank 0) is agreed on by all processes
// before any of them throws, so that none is left waiting in the next collective call.

#include "lattice/latticeblockmpi.h"

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "facade/aevents.h"
#include "lattice/ispring.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "mpi/mpigatherdata.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace voduzavavedur {

namespace {

IMPIDomain& activeDomain() { return *LatticeInterface::me_->MPIDomain(); }

void writeBytes(Archive& ar, const char* data, qint64 size, const char* what) {
    std::ostream& out = ar.stream();
    out.write(data, static_cast<std::streamsize>(size));
    if (!out)
        throw kavoro::Exception(QStringLiteral("Unable to save the model state: writing %1 failed."),
                                QString::fromLatin1(what));
}

// The first three 64-bit values of a spring record (its id and end nodes), big-endian.
void replaceSpringIdentity(char* record, std::int64_t id, std::int64_t end1, std::int64_t end2) {
    qToBigEndian<qint64>(id, record);
    qToBigEndian<qint64>(end1, record + 8);
    qToBigEndian<qint64>(end2, record + 16);
}

std::int64_t bigEndianAt(const char* record, int offset) { return qFromBigEndian<qint64>(record + offset); }

// One process's share of a series of totals: its exact sums (none when the process does not
// keep the series) and a zero of their quantum, which pads the shares of a shorter series.
struct Share {
    bool kept = true;
    std::vector<kavoro::Accumulator> sums;
    kavoro::Accumulator zero;
};

// The exact sum behind total: exact's sum while total is what it last gave, else total itself
// (a total restored from a file or reset), in the quantum of zero.
kavoro::Accumulator exactOf(double total, const ExactTotal* exact, const kavoro::Accumulator& zero) {
    if (exact != nullptr && exact->written == total && exact->sum.shift() == zero.shift()) return exact->sum;
    kavoro::Accumulator sum = zero;
    sum.fromDouble(total);
    return sum;
}

Share shareOf(const QVector<double>& totals, const QVector<ExactTotal>* exact, bool kept = true) {
    Share share;
    share.kept = kept;
    for (qsizetype i = 0; i < totals.size(); ++i)
        share.sums.push_back(
            exactOf(totals[i], exact != nullptr && i < exact->size() ? &(*exact)[i] : nullptr, share.zero));
    return share;
}

// Adds up every process's shares, series by series, exactly: afterwards every process holds
// the sums, as long as the longest share and kept where any process keeps the series (the
// layers of a series are sized as they are first met, so the shares may differ in length).
// Every process passes the same series in the same order.  Collective.
void sumShares(std::vector<Share>& shares, const QString& context) {
    std::vector<long long> lengths(shares.size()), longest(shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i)
        lengths[i] = shares[i].kept ? static_cast<long long>(shares[i].sums.size()) + 1 : 0;
    if (shares.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw kavoro::Exception(QStringLiteral("Too many tallies to sum over the processes while %1").arg(context));
    didodave::checkMpi(MPI_Allreduce(lengths.data(), longest.data(), static_cast<int>(shares.size()), MPI_LONG_LONG_INT,
                                     MPI_MAX, MPI_COMM_WORLD),
                       "MPI_Allreduce", context);
    std::vector<kavoro::Accumulator> flat;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        Share& share = shares[i];
        share.kept = longest[i] > 0;
        share.sums.resize(static_cast<std::size_t>(std::max(longest[i] - 1, 0LL)), share.zero);
        flat.insert(flat.end(), share.sums.begin(), share.sums.end());
    }
    if (flat.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw kavoro::Exception(QStringLiteral("Too many tallies to sum over the processes while %1").arg(context));
    didodave::sumExactly(flat.data(), static_cast<int>(flat.size()), context);
    auto next = flat.cbegin();
    for (Share& share : shares)
        for (kavoro::Accumulator& sum : share.sums) sum = *next++;
}

QVector<double> doublesOf(const Share& share) {
    QVector<double> values;
    values.reserve(static_cast<qsizetype>(share.sums.size()));
    for (const kavoro::Accumulator& sum : share.sums) values.append(sum.toDouble());
    return values;
}

// Which process saves an event of a decomposed model, so that an event held by several is
// written once: the owner of the first end node of its first member (the process that counts
// that spring's break), or, for an event without a member any process holds, the process
// whose box holds its position (rank 0 outside every box).  Every process holding a copy
// answers alike, since the owner of a spring's first end node holds the spring.
bool savesEvent(const IMPIDomain& domain, const AE& event, const NodeArray& nodes) {
    const QList<ISpring*>& members = event.springs();
    const qint64 springs = domain.getRealSpringCount();
    for (qsizetype i = 0; i < members.size(); ++i) {
        if (const ISpring* member = members[i])
            return domain.isIn(nodes[static_cast<NodeArray::Position>(member->getEnd1())], nullptr, nullptr) == 1;
        const std::int64_t key = event.heldElsewhereKey(i);
        if (key >= 0 && key < springs) return false;
    }
    const int rank = domain.getRankOfPoint(event.position());
    return (rank >= 0 ? rank : 0) == domain.getRank();
}

// An event on its way to rank 0: its order key, its members as global spring ids (-1 for one
// no process knows), then its record as one process writes it.
struct EventPacket {
    std::int64_t place = -1;
    std::uint64_t id = 0;
    std::int32_t rank = 0;
    std::vector<std::int64_t> members;
    QByteArray record;
};

// Bytes of an event record before its member keys: version, position, magnitude, time of
// day, start time, id and the member count.
constexpr qsizetype kEventKeysOffset = 4 + 24 + 8 + 16 + 8 + 8 + 4;

QByteArray packEvent(const EventPacket& packet) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << static_cast<qint64>(packet.place) << static_cast<quint64>(packet.id) << static_cast<qint32>(packet.rank)
        << static_cast<qint32>(packet.members.size());
    for (std::int64_t gid : packet.members) out << static_cast<qint64>(gid);
    out.writeRawData(packet.record.constData(), static_cast<int>(packet.record.size()));
    return bytes;
}

EventPacket unpackEvent(const char* data, qint64 size) {
    const QByteArray bytes = QByteArray::fromRawData(data, static_cast<qsizetype>(size));
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    EventPacket packet;
    qint64 place = 0;
    quint64 id = 0;
    qint32 rank = 0, count = 0;
    in >> place >> id >> rank >> count;
    const qint64 head = 8 + 8 + 4 + 4;
    if (in.status() != QDataStream::Ok || count < 0 || head + 8 * static_cast<qint64>(count) > size)
        throw kavoro::Exception(QStringLiteral("Unable to save the model state: an acoustic-emission event arrived "
                                               "damaged."));
    packet.place = place;
    packet.id = id;
    packet.rank = rank;
    packet.members.resize(static_cast<std::size_t>(count));
    for (std::int64_t& gid : packet.members) {
        qint64 value = 0;
        in >> value;
        gid = value;
    }
    const qint64 offset = head + 8 * static_cast<qint64>(count);
    packet.record = QByteArray(data + offset, static_cast<qsizetype>(size - offset));
    // The record must name as many members as travelled with it.
    if (packet.record.size() < kEventKeysOffset + 4 * static_cast<qsizetype>(count) ||
        qFromLittleEndian<qint32>(packet.record.constData() + kEventKeysOffset - 4) != count)
        throw kavoro::Exception(QStringLiteral("Unable to save the model state: acoustic-emission event %1 arrived "
                                               "damaged."),
                                static_cast<qulonglong>(id));
    return packet;
}

} // namespace

void agreeAcrossRanks(const char* step, const std::function<void()>& body) {
    std::exception_ptr failure;
    try {
        body();
    } catch (...) {
        failure = std::current_exception();
    }
    const bool everyone = didodave::everyRankSucceeded(!failure, QString::fromLatin1(step));
    if (failure) std::rethrow_exception(failure);
    if (!everyone)
        throw kavoro::Exception(QStringLiteral("Unable to save or restore the model state: %1 failed on another "
                                               "process."),
                                QString::fromLatin1(step));
}

namespace {

// Every process's records of one section gathered to rank 0 by id: a record that several
// processes send is kept once, from the lowest rank.  pack hands this process's records to
// add; a failure on any process is agreed on before the gather.  Collective.
class GatheredRecords {
public:
    using Add = std::function<void(qint64 id, const QByteArray& record)>;

    GatheredRecords(const char* packing, const std::function<void(const Add&)>& pack) {
        QByteArray bytes;
        QVector<didodave::GatherElement> table;
        agreeAcrossRanks(packing, [&] {
            pack([&](qint64 id, const QByteArray& record) {
                bytes.append(record);
                table.append(didodave::GatherElement{id, record.size(), nullptr});
            });
        });
        gather_.gatherToMap(bytes, table, byId_);
    }
    GatheredRecords(const GatheredRecords&) = delete;
    GatheredRecords& operator=(const GatheredRecords&) = delete;

    // On rank 0 every record by ascending id, pointing into the gather's buffer; empty elsewhere.
    const QMap<qint64, didodave::GatherElement>& byId() const { return byId_; }

private:
    didodave::MPIGatherData gather_;
    QMap<qint64, didodave::GatherElement> byId_;
};

// Runs write on rank 0 only; every process learns whether it failed.  Collective.
void writeOnRankZero(const char* step, const std::function<void()>& write) {
    const bool writer = activeDomain().getRank() == 0;
    agreeAcrossRanks(step, [&] {
        if (writer) write();
    });
}

} // namespace

int Lattice::archiveNodesAcrossRanks(Archive& ar) {
    IMPIDomain& domain = activeDomain();
    const GatheredRecords all("packing the nodes to save", [&](const GatheredRecords::Add& add) {
        QByteArray record;
        for (NodeArray::Position i = 0; i < nodes_.size(); ++i) {
            const Node* node = nodes_[i];
            if (node == nullptr || domain.isIn(node, nullptr, nullptr) != 1) continue;
            const qint64 gid = domain.getNodeGlobalID(i);
            if (gid < 0) throw kavoro::Exception(QStringLiteral("Invalid map local to global when saving mechanical nodes!"));
            node->packData(record);
            add(gid, record);
        }
    });
    std::int32_t count = 0;
    writeOnRankZero("writing the nodes", [&] {
        if (all.byId().size() > std::numeric_limits<std::int32_t>::max())
            throw kavoro::Exception(QStringLiteral("Unable to save the model state: %1 nodes do not fit the file."),
                                    static_cast<qlonglong>(all.byId().size()));
        count = static_cast<std::int32_t>(all.byId().size());
        Archive::archiveInt(ar, count);
        nodeFileOrder_.clear();
        std::int64_t k = 0;
        for (auto it = all.byId().cbegin(); it != all.byId().cend(); ++it, ++k) {
            if (it->size != Node::kPackedSize)
                throw kavoro::Exception(QStringLiteral("Unable to save the model state: node %1 arrived as %2 bytes."),
                                        it.key(), it->size);
            nodeFileOrder_.insert(it.key(), k);
            writeBytes(ar, it->data, it->size, "a node record");
        }
    });
    return count;
}

int Lattice::archiveSpringsAcrossRanks(Archive& ar) {
    IMPIDomain& domain = activeDomain();
    const qint64 computed = domain.getLocalSpringCount();
    double longest = 0.0;
    const GatheredRecords all("packing the springs to save", [&](const GatheredRecords::Add& add) {
        auto nodeGid = [&](std::int64_t index) {
            const qint64 gid = domain.getNodeGlobalID(index);
            if (gid < 0) throw kavoro::Exception(QStringLiteral("Invalid map local to global when saving springs!"));
            return static_cast<std::int64_t>(gid);
        };
        for (SpringList::Position i = 0; i < springs_.size(); ++i) {
            const SpringML* spring = springs_[i];
            const Node* a = nodes_[static_cast<NodeArray::Position>(spring->end1())];
            const Node* b = nodes_[static_cast<NodeArray::Position>(spring->end2())];
            longest = std::max(longest, (a->position() - b->position()).mag());
            // Own and boundary springs come first in the list; ghost springs are their
            // owners' to save.
            if (i >= computed) continue;
            const qint64 gid = domain.getSpringGlobalID(spring->id());
            if (gid < 0) throw kavoro::Exception(QStringLiteral("Invalid map local to global when saving springs!"));
            add(gid, spring->packData(true, nodeGid(spring->end1()), nodeGid(spring->end2())));
        }
    });
    double reduced = 0.0;
    didodave::checkMpi(MPI_Allreduce(&longest, &reduced, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD), "MPI_Allreduce",
                       QStringLiteral("finding the longest spring"));
    std::int64_t count = 0;
    writeOnRankZero("writing the springs", [&] {
        Archive::archiveDouble(ar, reduced);
        count = static_cast<std::int64_t>(all.byId().size());
        Archive::archiveInt64(ar, count);
        springFileOrder_.clear();
        QByteArray record;
        std::int64_t k = 0;
        for (auto it = all.byId().cbegin(); it != all.byId().cend(); ++it, ++k) {
            if (it->size < Spring::kCoreRecordSize)
                throw kavoro::Exception(QStringLiteral("Unable to save the model state: spring %1 arrived as %2 bytes."),
                                        it.key(), it->size);
            record = QByteArray(it->data, static_cast<qsizetype>(it->size));
            const std::int64_t end1 = nodeFileOrder_.value(bigEndianAt(record.constData(), 8), -1);
            const std::int64_t end2 = nodeFileOrder_.value(bigEndianAt(record.constData(), 16), -1);
            replaceSpringIdentity(record.data(), k, end1, end2);
            springFileOrder_.insert(it.key(), k);
            writeBytes(ar, record.constData(), record.size(), "a spring record");
        }
    });
    return static_cast<int>(count);
}

int Lattice::packLatencyAcrossRanks(Archive& ar) {
    IMPIDomain& domain = activeDomain();
    if (!ar.storing()) {
        std::int32_t count = 0;
        Archive::archiveInt(ar, count);
        if (count < 0)
            throw kavoro::Exception(QStringLiteral("Unable to restore the model state: the latency list count %1 is "
                                                   "out of range; the file is damaged."),
                                    count);
        ar.requireAvailable(static_cast<std::uint64_t>(count), 16, "the latency list count");
        latencyList_.clear();
        const qint64 computed = domain.getLocalSpringCount();
        for (std::int32_t i = 0; i < count; ++i) {
            std::int64_t id = 0;
            double time = 0.0;
            Archive::archiveInt64(ar, id);
            Archive::archiveDouble(ar, time);
            const qint64 local = domain.getSpringLocalID(id);
            if (local >= 0 && local < computed && local < springs_.size())
                latencyList_.append(LatencyEntry{time, springs_[static_cast<SpringList::Position>(local)]});
        }
        return static_cast<int>(latencyList_.size());
    }

    // One record per spring: its global id and the times it entered the list, in list order.
    // A spring may enter more than once (a candidate held back by the node test enters again
    // later); processes that hold the same spring hold the same entries.
    const GatheredRecords all("packing the latency list to save", [&](const GatheredRecords::Add& add) {
        std::map<qint64, std::vector<double>> bySpring;
        for (const LatencyEntry& entry : latencyList_) {
            if (entry.spring == nullptr) continue;
            const qint64 gid = domain.getSpringGlobalID(entry.spring->id());
            if (gid < 0) throw kavoro::Exception(QStringLiteral("Invalid map local to global when saving springs!"));
            bySpring[gid].push_back(entry.time);
        }
        for (const auto& [gid, times] : bySpring) {
            QByteArray record;
            QDataStream out(&record, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_8);
            out << static_cast<qint64>(gid) << static_cast<qint32>(times.size());
            for (double t : times) out << t;
            add(gid, record);
        }
    });
    std::int32_t count = 0;
    writeOnRankZero("writing the latency list", [&] {
        std::vector<std::pair<std::int64_t, double>> entries;
        for (auto it = all.byId().cbegin(); it != all.byId().cend(); ++it) {
            QDataStream in(QByteArray::fromRawData(it->data, static_cast<qsizetype>(it->size)));
            in.setVersion(QDataStream::Qt_4_8);
            qint64 gid = 0;
            qint32 n = 0;
            in >> gid >> n;
            if (in.status() != QDataStream::Ok || n < 0 || static_cast<qint64>(n) * 8 + 12 != it->size)
                throw kavoro::Exception(QStringLiteral("Unable to save the model state: the latency entries of spring "
                                                       "%1 arrived damaged."),
                                        it.key());
            const std::int64_t index = springFileOrder_.value(gid, -1);
            for (qint32 k = 0; k < n; ++k) {
                double t = 0.0;
                in >> t;
                entries.emplace_back(index, t);
            }
        }
        count = static_cast<std::int32_t>(entries.size());
        Archive::archiveInt(ar, count);
        for (auto& [index, time] : entries) {
            Archive::archiveInt64(ar, index);
            Archive::archiveDouble(ar, time);
        }
    });
    return count;
}

void Lattice::archiveEventsAcrossRanks(Archive& ar, const QList<AE*>& events) {
    IMPIDomain& domain = activeDomain();
    const int rank = domain.getRank();
    const GatheredRecords all("packing the acoustic-emission events to save", [&](const GatheredRecords::Add& add) {
        // Keys unique over the processes; rank 0 orders the events by their own order keys.
        qint64 key = static_cast<qint64>(rank) << 40;
        for (AE* event : events) {
            if (!savesEvent(domain, *event, nodes_)) continue;
            EventPacket packet;
            packet.place = event->restoredPlace();
            packet.id = event->id();
            packet.rank = rank;
            const QList<ISpring*>& members = event->springs();
            packet.members.reserve(static_cast<std::size_t>(members.size()));
            for (qsizetype i = 0; i < members.size(); ++i) {
                const ISpring* member = members[i];
                const qint64 gid = member != nullptr ? domain.getSpringGlobalID(static_cast<qint64>(member->getId()))
                                                     : event->heldElsewhereKey(i);
                packet.members.push_back(gid);
            }
            std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
            Archive record(stream, true);
            event->archive(record, this);
            const std::string written = stream.str();
            packet.record = QByteArray(written.data(), static_cast<qsizetype>(written.size()));
            add(key++, packEvent(packet));
        }
    });
    writeOnRankZero("writing the acoustic-emission events", [&] {
        std::vector<EventPacket> packets;
        packets.reserve(static_cast<std::size_t>(all.byId().size()));
        for (const didodave::GatherElement& element : all.byId())
            packets.push_back(unpackEvent(element.data, element.size));
        // Restored events in their places, then those made since, as one process appends them.
        auto orderKey = [](const EventPacket& p) { return std::tuple(p.place < 0, p.place, p.id, p.rank); };
        std::sort(packets.begin(), packets.end(),
                  [&](const EventPacket& a, const EventPacket& b) { return orderKey(a) < orderKey(b); });
        if (packets.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw kavoro::Exception(QStringLiteral("Unable to save the model state: %1 acoustic-emission events do not "
                                                   "fit the file."),
                                    static_cast<qulonglong>(packets.size()));
        std::int32_t count = static_cast<std::int32_t>(packets.size());
        Archive::archiveInt(ar, count);
        for (EventPacket& packet : packets) {
            // Members by their springs' places in this file; one that no process holds is
            // written as key 0, as one process writes an unknown member.
            for (std::size_t i = 0; i < packet.members.size(); ++i) {
                const std::int64_t place = packet.members[i] >= 0 ? springFileOrder_.value(packet.members[i], -1) : -1;
                qToLittleEndian<quint32>(place >= 0 ? static_cast<quint32>(place & 0xFFFFFFFF) : 0u,
                                         packet.record.data() + kEventKeysOffset + 4 * static_cast<qsizetype>(i));
            }
            writeBytes(ar, packet.record.constData(), packet.record.size(), "an acoustic-emission event");
        }
    });
}

void Lattice::keepRestoredEventShare() {
    IMPIDomain& domain = activeDomain();
    // The broken-spring events the springs held here link to; the links are still the ids
    // read from the file.
    std::unordered_set<std::uint64_t> linked;
    for (const SpringML* spring : springs_)
        if (spring->eventId() != 0) linked.insert(spring->eventId());
    auto keep = [&](QList<AE*>& events, bool linkable) {
        QList<AE*> kept;
        for (qsizetype i = 0; i < events.size(); ++i) {
            AE* event = events[i];
            event->setRestoredPlace(i);
            const QList<ISpring*>& members = event->springs();
            const bool needed = savesEvent(domain, *event, nodes_) ||
                                std::any_of(members.begin(), members.end(), [](const ISpring* s) { return s != nullptr; }) ||
                                (linkable && linked.count(event->id()) != 0);
            if (needed)
                kept.append(event);
            else
                delete event;
        }
        events.swap(kept);
    };
    // New events must not take the id of a restored one that another process keeps; every
    // process numbers its new events from the same base (nextEventId).
    std::int64_t next = 0;
    for (const QList<AE*>* events : {&brokenSpringEvents_, &jointSlipEvents_})
        for (const AE* event : *events) next = std::max(next, static_cast<std::int64_t>(event->id()) + 1);
    std::atomic<std::int64_t>& ids = latticecounters::brokenSpringEventIds();
    ids.store(std::max(next, ids.load()));
    eventIdBase_ = next;
    keep(brokenSpringEvents_, true);
    keep(jointSlipEvents_, false);
}

qint64 Lattice::ghostSumsFromOwners() const {
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade == nullptr || !facade->mpiOn() || facade->MPIDomainCommunicator() == nullptr) return -1;
    return std::clamp<qint64>(facade->MPIDomain()->getOwnNodeCount(), 0, nodes_.size());
}

SummedTallies Lattice::sumTalliesOverProcesses() const {
    const QString context = QStringLiteral("summing the lattice tallies over the processes");
    SummedTallies sums;
    int broken = getCounter();
    didodave::checkMpi(MPI_Allreduce(&broken, &sums.brokenSprings, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD),
                       "MPI_Allreduce", context);
    // The series in one order on every process: the four stimulated areas, then per cluster
    // (every process holds the same clusters in the same order) the two fracture-area series
    // and the leak-off, then the sheared volume and the platen's reaction.
    std::vector<Share> shares;
    for (std::size_t i = 0; i < stimulatedAreas_.size(); ++i)
        shares.push_back(shareOf(stimulatedAreas_[i], &stimulatedAreaSums_[i]));
    kavoro::Accumulator leakoffZero;
    leakoffZero.seed(Clust::kCarterLeakoffLimit);
    for (const auto& cluster : ownedClusters_) {
        ICluster* key = cluster.get();
        for (const auto& [series, exact] : {std::pair{&microcrackAreaHistoryA_, &microcrackAreaSumsA_},
                                            std::pair{&microcrackAreaHistoryB_, &microcrackAreaSumsB_}}) {
            const auto it = series->constFind(key);
            const auto e = exact->constFind(key);
            shares.push_back(it != series->cend() ? shareOf(*it, e != exact->cend() ? &*e : nullptr)
                                                  : shareOf({}, nullptr, false));
        }
        Share leakoff;
        leakoff.zero = leakoffZero;
        leakoff.sums.push_back(exactOf(cluster->totalCarterLeakoff, &cluster->totalCarterLeakoffSum, leakoffZero));
        shares.push_back(std::move(leakoff));
        // Each process's flow pass sums the boundary pipes it counts.
        Share drop;
        drop.kept = cluster->pressureDropFromPipes;
        drop.zero = cluster->pressureDropSum;
        drop.zero.setRaw(0, 0);
        if (drop.kept) drop.sums.push_back(cluster->pressureDropSum);
        shares.push_back(std::move(drop));
    }
    const Global* global = Global::instance;
    Share sheared;
    sheared.sums.push_back(
        exactOf(global != nullptr ? global->values().shearedVolume : 0.0, &shearedVolumeSum_, sheared.zero));
    shares.push_back(std::move(sheared));
    // Every process adds the reaction of the fixed nodes it owns, also one without platen
    // nodes; the load is the model's once any process holds one (an empty series tells).
    Share reaction;
    reaction.sums.push_back(source_ != nullptr ? source_->reaction : kavoro::Accumulator());
    shares.push_back(std::move(reaction));
    Share platen;
    platen.kept = source_ != nullptr && source_->nodeCount != 0;
    shares.push_back(std::move(platen));
    // The flow pass's viscosity sum and pipe count, the count in an accumulator of the default
    // quantum, which holds it exactly.
    Share viscosity;
    viscosity.kept = global != nullptr && global->values().viscosityFromPass;
    if (viscosity.kept) {
        viscosity.sums.push_back(global->values().viscositySum);
        viscosity.sums.emplace_back().fromDouble(static_cast<double>(global->values().viscosityPipeCount));
    }
    shares.push_back(std::move(viscosity));

    sumShares(shares, context);

    auto share = shares.cbegin();
    for (QVector<double>& areas : sums.stimulatedAreas) areas = doublesOf(*share++);
    for (const auto& cluster : ownedClusters_) {
        for (QMap<ICluster*, QVector<double>>* series : {&sums.historyA, &sums.historyB}) {
            if (share->kept) series->insert(cluster.get(), doublesOf(*share));
            ++share;
        }
        sums.carterLeakOff.push_back(share->sums.front().toDouble());
        ++share;
        sums.pressureDrop.push_back(share->kept && !share->sums.empty() ? std::optional(share->sums.front().toDouble())
                                                                         : std::nullopt);
        ++share;
    }
    sums.shearedVolume = share->sums.front().toDouble();
    ++share;
    const double reactionSum = share->sums.front().toDouble();
    ++share;
    sums.hasCalibrationLoad = share->kept;
    if (sums.hasCalibrationLoad) sums.calibrationLoad = 0.5 * reactionSum;
    ++share;
    if (share->kept && share->sums.size() == 2) {
        // As one process averages its pipes: the exact sum over the count.
        const double count = share->sums[1].toDouble();
        sums.averageViscosity = count != 0.0 ? share->sums[0].toDouble() / count : 0.0;
    }
    return sums;
}

void Lattice::refreshWholeTallies() {
    if (LatticeInterface::me_ == nullptr || !LatticeInterface::me_->mpiOn()) {
        wholeTallies_.reset();
        return;
    }
    wholeTallies_ = std::make_unique<SummedTallies>(sumTalliesOverProcesses());
}

void keepTalliesOnRankZero(Lattice& lattice) {
    if (activeDomain().getRank() == 0) return;
    lattice.setBrokenSpringCount(0);
    for (QVector<double>& areas : lattice.stimulatedAreas()) areas.fill(0.0);
    for (QMap<ICluster*, QVector<double>>* history : {&lattice.microcrackAreaHistoryA(), &lattice.microcrackAreaHistoryB()})
        for (QVector<double>& values : *history) values.fill(0.0);
    for (const auto& cluster : lattice.ownedClusters()) cluster->totalCarterLeakoff = 0.0;
}

} // namespace voduzavavedur
