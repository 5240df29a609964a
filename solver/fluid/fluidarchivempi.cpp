// The fluid network's block of the model-state file when the model runs decomposed over MPI
// processes: one file for the whole model, written by rank 0 from what every process owns, and
// read back by every process into its own box and ghost margin.  See fluidarchive.h.

#include "fluid/fluidarchive.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "mpi/mpigatherdata.h"
#include "pelmar005_64/ikerneloutput.h"
#include "pelmar005_64/threadpool.h"
#include "wellbore/archivecounts.h"

#include "ostrel005_64/exception.h"

#include <QDataStream>
#include <QDebug>
#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace voduzavavedur {

using didodave::GatherElement;
using didodave::MPIDomainSimple;
using didodave::MPIGatherData;

namespace {

constexpr int kJointBytes = FluidNetworkArchive::kFJointRecordBytes;
constexpr int kPipeBytes = FluidNetworkArchive::kPipeRecordBytes;
using fluidarchive::configure;
using fluidarchive::kConnectionHeadBytes;
using fluidarchive::kGroupHeadBytes;
using fluidarchive::refuse;

// Big-endian 64-bit values inside the element records.
qint64 readId(const char* at) {
    // The cast to unsigned char keeps a byte above 0x7f from being sign-extended over the bits
    // already gathered. Bytes 00 00 00 00 00 00 01 02 give 1 * 256 + 2 = 258, and eight 0xff bytes
    // give -1, the value the records use for "none".
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(at[i]);
    return static_cast<qint64>(v);
}

// The big-endian 32-bit count of a connection record.
std::int32_t readCount(const char* at) {
    quint32 v = 0;
    // A value with its top bit set comes out negative, so the saving side tests k < 0 before it
    // uses the result as a length.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(at[i]);
    return static_cast<std::int32_t>(v);
}

// The inverse of readId: it fills the eight bytes from the last one backwards. It overwrites them
// in place and leaves the record's length alone, which lets rank 0 exchange ids in a packed record
// without packing it again.
void writeId(char* at, qint64 id) {
    quint64 v = static_cast<quint64>(id);
    for (int i = 7; i >= 0; --i) {
        at[i] = static_cast<char>(v & 0xff);
        v >>= 8;
    }
}

// Runs step here, then has every process throw when it failed on any: the next collective
// must never wait for a process that left.
template <typename Step>
void together(const QString& what, Step&& step) {
    // The exception is held back until the processes have compared their outcomes. For the same
    // reason step must not make collective calls itself: a process that threw before such a call
    // would leave the others waiting inside it.
    std::exception_ptr failure;
    try {
        step();
    } catch (...) {
        failure = std::current_exception();
    }
    const bool everyone = didodave::everyRankSucceeded(!failure, what);
    // The process that failed rethrows its own exception with the detailed message; the others
    // have none and throw the general one that names the step.
    if (failure) std::rethrow_exception(failure);
    if (!everyone)
        throw kavoro::Exception(QStringLiteral("The fluid network's block failed on another process while %1").arg(what));
}

// The cast also gives null when there is no domain at all, so both cases end in the same
// exception. Callers run this inside together, so that a refusal on one process reaches the
// others.
MPIDomainSimple& decomposition() {
    auto* domain = dynamic_cast<MPIDomainSimple*>(LatticeInterface::me_->MPIDomain());
    if (domain == nullptr)
        throw kavoro::Exception(
            QStringLiteral("The fluid network of a decomposed model can only be saved or restored over the "
                           "rectangular decomposition."));
    return *domain;
}

// The driver's ghost margin (none when 0).
double ghostMargin() {
    // The driver's value wins whenever a driver exists, even if it is 0. The facade's epsilon is
    // only the fallback, and a zero or negative one counts as no margin.
    if (Global::instance != nullptr) return Global::instance->getGhostWidth();
    const LatticeInterface* facade = LatticeInterface::me_;
    return facade != nullptr && facade->epsilon() > 0.0 ? facade->epsilon() : 0.0;
}

void inform(const QString& text) {
    if (LatticeInterface::me_ != nullptr && LatticeInterface::me_->output() != nullptr)
        LatticeInterface::me_->output()->information(text);
}

} // namespace

// Ordering the two ends makes the key independent of which of them is joint1: the ends (9, 4) and
// (4, 9) both ask for the combination of 4 and 9. Pipe records and the joints' connection records
// rely on this to name the same pipe alike.
std::int64_t FluidNetworkArchive::pipeSaveKey(const IMPIDomain& domain, std::int64_t a, std::int64_t b) {
    return a <= b ? domain.combineGlobalIDs(a, b) : domain.combineGlobalIDs(b, a);
}

// Saving and restoring share this entry and the archive's direction chooses between them. All
// processes must call it together, since both paths contain collective steps.
void FluidNetworkArchive::archiveDecomposed(FluidJoint& network, Archive& ar,
                                            QHash<std::int64_t, FJoint*>& fjointsById,
                                            const std::function<void(int)>& progress) {
    if (ar.storing()) {
        saveDecomposed(network, ar, progress);
        return;
    }
    // A network that holds elements is left alone, on every process.
    const bool empty = network.fjoints_.size() == 0 && network.pipes_.size() == 0 && network.groups_ == nullptr;
    // This test stands before the try block on purpose: a network refused here still holds its
    // owner's elements and must not reach discard. A failure after this point concerns only what
    // the restore itself put in, and the map is then cleared so that it holds no pointer into the
    // abandoned network.
    if (!didodave::everyRankSucceeded(empty, QStringLiteral("checking the network to restore into")))
        throw kavoro::Exception(QStringLiteral("A fluid network can only be restored into an empty network."));
    try {
        restoreDecomposed(network, ar, fjointsById, progress);
    } catch (...) {
        discard(network);
        fjointsById.clear();
        throw;
    }
}

// ---- Saving -------------------------------------------------------------------------------------

void FluidNetworkArchive::saveDecomposed(FluidJoint& n, Archive& ar, const std::function<void(int)>& progress) {
    // An empty progress function is allowed; calling it without the test would throw
    // std::bad_function_call.
    auto report = [&](int percent) {
        if (progress) progress(percent);
    };
    // A pointer, because the domain is looked up inside the lambda, where a throw is still shared
    // with the other processes. Once together returns normally it is set.
    MPIDomainSimple* domainPointer = nullptr;
    together(QStringLiteral("saving the fluid network's values"), [&] {
        domainPointer = &decomposition();
        archiveScalars(n, ar);
        archiveFluids(n, ar);
        archiveGrid(n, ar);
    });
    MPIDomainSimple& domain = *domainPointer;
    const bool root = domain.getRank() == 0;
    Lattice* lattice = n.lattice_;
    // The maps translate global ids into places in this file. Entries left from an earlier save
    // would send pipes and connections to the wrong records.
    n.fjointSaveMap_.clear();
    n.pipeSaveMap_.clear();
    report(77);

    // The joints this process owns: record and connection record, in global ids, and last the
    // joint's place in the order one process makes the joints, which the file keeps as one
    // process's file does.
    QByteArray jointBytes;
    // One entry per record, in the order in which the record bytes are appended. Table and bytes
    // must grow together, because an entry carries only the id and the size, with a null data
    // pointer.
    QVector<GatherElement> jointTable;
    together(QStringLiteral("packing the fluid joints"), [&] {
        // A joint without a global id has to stop the save. If -1 were written instead, an
        // upstream field would read as "no upstream joint" and the link would vanish silently.
        auto globalOf = [&](const FJoint* joint) {
            const qint64 id = domain.getFJointGlobalID(joint->id);
            if (id < 0) throw kavoro::Exception(QStringLiteral("Fluid node map conversion from local to global is invalid!"));
            return id;
        };
        for (FJoint* joint : n.fjoints_) {
            // Result 1 means the joint lies in this process's own box. Ghost copies are skipped,
            // so the owner alone sends a joint.
            if (domain.isIn(joint, nullptr, nullptr) != 1) continue;
            const qint64 id = globalOf(joint);
            const qint64 spring = joint->spring != nullptr ? domain.getSpringGlobalID(joint->spring->id()) : -1;
            QByteArray record = packFJoint(*joint, id, spring);
            // Behind the fixed record come the upstream id (8 bytes), the pipe count (4), a key of
            // 8 bytes per pipe and the creation order (8). A joint with three pipes therefore adds
            // 8 + 4 + 24 + 8 = 44 bytes.
            QDataStream out(&record, QIODevice::Append);
            configure(out);
            out << qint64(joint->upstream != nullptr ? globalOf(joint->upstream) : -1) << qint32(joint->pipes.size());
            for (const Pipe* pipe : joint->pipes) {
                if (pipe == nullptr || pipe->joint1 == nullptr || pipe->joint2 == nullptr)
                    throw kavoro::Exception(QStringLiteral("Fluid node=%1 has a bad connected pipe pointer"),
                                            static_cast<qlonglong>(joint->id));
                out << qint64(pipeSaveKey(domain, globalOf(pipe->joint1), globalOf(pipe->joint2)));
            }
            // This value must stay last: rank 0 reads it from the final eight bytes, without
            // knowing how many pipe keys stand before it.
            out << qint64(n.creationOrder(*joint, id));
            jointTable.append(GatherElement{id, record.size(), nullptr});
            jointBytes.append(record);
        }
    });
    MPIGatherData jointGather;
    QMap<qint64, GatherElement> joints;
    // The gather is collective and stands outside together. That works because the packing step
    // before it has already made every process throw if one of them failed.
    jointGather.gatherToMap(jointBytes, jointTable, joints);
    // On rank 0: the gathered joints by their place in the order one process makes them, a tie
    // by global id.
    struct StoredJoint {
        qint64 order;
        qint64 id;
        // Points into the map joints, which must stay unchanged as long as storedJoints is in use;
        // the connection records further down are still read through it.
        const GatherElement* element;
    };
    std::vector<StoredJoint> storedJoints;

    together(QStringLiteral("writing the fluid joints"), [&] {
        // The other processes return from the step at once but still take part in the check at the
        // end of together, so a write error on rank 0 stops them as well.
        if (!root) return;
        storedJoints.reserve(static_cast<std::size_t>(joints.size()));
        for (auto it = joints.cbegin(); it != joints.cend(); ++it) {
            // Ensures that both the copy of the fixed part and the read of the last eight bytes
            // stay inside the record.
            if (it->size < kJointBytes + 8)
                throw kavoro::Exception(QStringLiteral("A gathered fluid joint record is %1 bytes long"), it->size);
            storedJoints.push_back({readId(it->data + it->size - 8), it.key(), &*it});
        }
        // The map delivers the joints by global id, so they are sorted again by creation order.
        // Joints with (order, id) of (5, 9), (2, 30) and (5, 3) come out as 30, 3, 9. The tie rule
        // makes the result the same in every run.
        std::sort(storedJoints.begin(), storedJoints.end(), [](const StoredJoint& a, const StoredJoint& b) {
            return a.order != b.order ? a.order < b.order : a.id < b.id;
        });
        std::int32_t count = static_cast<std::int32_t>(storedJoints.size());
        Archive::archiveInt(ar, count);
        std::int64_t sequence = 0;
        // The ids are replaced in a copy of the fixed part. The gathered bytes keep their global
        // ids.
        std::vector<char> record(kJointBytes);
        for (const StoredJoint& joint : storedJoints) {
            const GatherElement* it = joint.element;
            std::memcpy(record.data(), it->data, kJointBytes);
            const qint64 spring = readId(record.data() + 8);
            // The joint's spring is named by its place in the file's spring order. Without a
            // lattice, without a spring or for a spring not listed there, the record gets -1.
            const qint64 springSequence =
                lattice != nullptr && spring >= 0 ? lattice->springFileOrder().value(spring, -1) : -1;
            writeId(record.data(), sequence);
            writeId(record.data() + 8, springSequence);
            // Pipe ends, upstream joints and group members are all translated through this map, so
            // the joints have to be written completely before any of those.
            n.fjointSaveMap_.insert(joint.id, sequence);
            Archive::archiveBytes(ar, record.data(), kJointBytes);
            ++sequence;
        }
    });
    report(74);

    // The pipes this process computes: its own and those across its box faces.
    QByteArray pipeBytes;
    QVector<GatherElement> pipeTable;
    together(QStringLiteral("packing the pipes"), [&] {
        for (Pipe* pipe : n.pipes_) {
            const int membership = domain.isIn(pipe, nullptr, nullptr);
            // A pipe across a box face can be packed by more than one process. Both use the same
            // key, and the gathered map holds one entry per key, so the pipe is not written twice.
            if (membership != 1 && membership != 2) continue;
            const qint64 end1 = domain.getFJointGlobalID(pipe->joint1->id);
            const qint64 end2 = domain.getFJointGlobalID(pipe->joint2->id);
            if (end1 < 0 || end2 < 0)
                throw kavoro::Exception(QStringLiteral("Fluid node map conversion from local to global is invalid!"));
            const qint64 key = pipeSaveKey(domain, end1, end2);
            const QByteArray record = packPipe(*pipe, key, end1, end2);
            pipeTable.append(GatherElement{key, record.size(), nullptr});
            pipeBytes.append(record);
        }
    });
    MPIGatherData pipeGather;
    QMap<qint64, GatherElement> gatheredPipes;
    pipeGather.gatherToMap(pipeBytes, pipeTable, gatheredPipes);

    together(QStringLiteral("writing the pipes and connections"), [&] {
        if (!root) return;
        // File order: by the pair (smaller, larger) of the end joints' global ids.
        std::map<std::pair<qint64, qint64>, const GatherElement*> ordered;
        for (auto it = gatheredPipes.cbegin(); it != gatheredPipes.cend(); ++it) {
            if (it->size != kPipeBytes)
                throw kavoro::Exception(QStringLiteral("A gathered pipe record is %1 bytes long"), it->size);
            const qint64 a = readId(it->data + 8), b = readId(it->data + 16);
            // The end ids at bytes 8 and 16 are still global here. Ends (7, 2), (1, 9) and (2, 5)
            // are ordered as (1, 9), (2, 5), (2, 7) and get the sequences 0, 1, 2. The count is
            // taken from this map, so it matches the number of records that follow.
            ordered.emplace(std::make_pair(std::min(a, b), std::max(a, b)), &*it);
        }
        std::int32_t count = static_cast<std::int32_t>(ordered.size());
        Archive::archiveInt(ar, count);
        std::int64_t sequence = 0;
        std::vector<char> record(kPipeBytes);
        for (const auto& [ends, element] : ordered) {
            std::memcpy(record.data(), element->data, kPipeBytes);
            // The key must be read before the next line writes the sequence over it; the map below
            // needs it.
            const qint64 key = readId(record.data());
            writeId(record.data(), sequence);
            writeId(record.data() + 8, n.fjointSaveMap_.value(readId(record.data() + 8), -1));
            writeId(record.data() + 16, n.fjointSaveMap_.value(readId(record.data() + 16), -1));
            // Connection records name their pipes by this same key, so the pipes must be written
            // before the connections are translated.
            n.pipeSaveMap_.insert(key, sequence);
            Archive::archiveBytes(ar, record.data(), kPipeBytes);
            ++sequence;
        }
        // Files up to minor version 3 have no connection records. This leaves only the lambda, so
        // the groups are still written; the restore has the same test at the same place.
        if (archivecounts::fileMinorVersion() <= 3) return;
        for (const StoredJoint& joint : storedJoints) {
            const GatherElement* it = joint.element;
            // What remains between the fixed record and the trailing creation order is the
            // connection record: for three pipes, 12 bytes of head plus 24 bytes of keys, 36 in
            // all.
            const qint64 available = it->size - kJointBytes - 8;
            const char* at = it->data + kJointBytes;
            if (available < static_cast<qint64>(kConnectionHeadBytes))
                throw kavoro::Exception(QStringLiteral("A gathered fluid joint has no connection record"));
            const qint64 upstream = readId(at);
            const std::int32_t k = readCount(at + 8);
            // The length must match the count exactly, which keeps the key reads below inside the
            // record. The sum is made in 64 bits so that a damaged count cannot overflow it.
            if (k < 0 || available != static_cast<qint64>(kConnectionHeadBytes) + 8 * qint64(k))
                throw kavoro::Exception(QStringLiteral("A gathered connection record is damaged"));
            QByteArray connection;
            QDataStream out(&connection, QIODevice::WriteOnly);
            configure(out);
            std::vector<qint64> ids;
            ids.reserve(static_cast<std::size_t>(k));
            for (std::int32_t i = 0; i < k; ++i) {
                // Keys of pipes that were not written are dropped. The count is therefore written
                // after this loop from ids.size(), not from k: three keys with one unknown give a
                // record of two.
                const qint64 sequenceNumber = n.pipeSaveMap_.value(readId(at + 12 + 8 * i), -1);
                if (sequenceNumber >= 0) ids.push_back(sequenceNumber);
            }
            out << qint64(upstream >= 0 ? n.fjointSaveMap_.value(upstream, -1) : -1) << qint32(ids.size());
            for (qint64 id : ids) out << id;
            Archive::archiveBytes(ar, connection.data(), static_cast<std::int32_t>(connection.size()));
        }
    });
    report(88);
    didodave::barrier(QStringLiteral("saving the fluid network"));

    // Groups: each process sends its groups with the members it owns, in chain order, under
    // keys that order them by rank and then by place in the chain.
    QByteArray groupBytes;
    QVector<GatherElement> groupTable;
    together(QStringLiteral("packing the fluid-joint groups"), [&] {
        // The index advances in the loop header, so a group skipped by continue still uses up its
        // number, and the key keeps telling the group's place in this process's chain.
        qint64 index = 0;
        for (FJointGroup* g = n.groups_; g != nullptr; g = g->next, ++index) {
            std::vector<qint64> members;
            // A group with members on several processes is sent in parts, one per owning process,
            // and each part becomes a record of its own. As a joint has one owner, it does not
            // turn up in two of these parts.
            for (const FJoint* joint : g->members)
                if (domain.isIn(joint, nullptr, nullptr) == 1) members.push_back(domain.getFJointGlobalID(joint->id));
            if (members.empty()) continue;
            QByteArray record;
            QDataStream out(&record, QIODevice::WriteOnly);
            configure(out);
            out << g->pressure << g->fluidFraction << g->proppantConcentration << qint32(members.size());
            for (qint64 id : members) out << id;
            const qint64 key = domain.makeRankGlobalID(index);
            groupTable.append(GatherElement{key, record.size(), nullptr});
            groupBytes.append(record);
        }
    });
    MPIGatherData groupGather;
    QMap<qint64, GatherElement> groups;
    groupGather.gatherToMap(groupBytes, groupTable, groups);
    together(QStringLiteral("writing the fluid-joint groups"), [&] {
        if (!root) return;
        std::int32_t count = static_cast<std::int32_t>(groups.size());
        Archive::archiveInt(ar, count);
        for (const GatherElement& element : groups) {
            // fromRawData does not copy, so raw is valid only while the gathered bytes exist. It
            // is used up within this pass of the loop.
            const QByteArray raw = QByteArray::fromRawData(element.data, static_cast<qsizetype>(element.size));
            QDataStream in(raw);
            configure(in);
            double values[3] = {0.0, 0.0, 0.0};
            qint32 m = 0;
            in >> values[0] >> values[1] >> values[2] >> m;
            std::vector<std::uint64_t> members;
            // The status test ends the loop at the end of a short record, whatever count the
            // record claims.
            for (qint32 i = 0; i < m && in.status() == QDataStream::Ok; ++i) {
                qint64 id = 0;
                in >> id;
                // Members are stored by their place in the file. One that has no place is left
                // out, and the count written below is that of the members kept.
                const qint64 sequence = n.fjointSaveMap_.value(id, -1);
                if (sequence >= 0) members.push_back(static_cast<std::uint64_t>(sequence));
            }
            for (double& value : values) Archive::archiveDouble(ar, value);
            std::int32_t kept = static_cast<std::int32_t>(members.size());
            Archive::archiveInt(ar, kept);
            for (std::uint64_t& id : members) Archive::archiveUInt64(ar, id);
        }
    });
}

// ---- Restoring ----------------------------------------------------------------------------------

void FluidNetworkArchive::restoreDecomposed(FluidJoint& n, Archive& ar, QHash<std::int64_t, FJoint*>& fjointsById,
                                            const std::function<void(int)>& progress) {
    auto report = [&](int percent) {
        if (progress) progress(percent);
    };
    MPIDomainSimple* domainPointer = nullptr;
    Lattice* lattice = n.lattice_;
    FJoint* spareJoint = nullptr;
    Pipe* sparePipe = nullptr;
    const double margin = ghostMargin();
    std::vector<qint64> storedIds;  // the id of every joint record, in file order
    // Holds references to the two pointers, so on any exit, exceptions included, it deletes
    // whatever they hold at that moment. Deleting a null pointer does nothing.
    struct Spares {
        FJoint*& joint;
        Pipe*& pipe;
        ~Spares() {
            delete joint;
            delete pipe;
        }
    } spares{spareJoint, sparePipe};

    // Every process reads the whole file and keeps the joints of its own box and of its
    // neighbours', under the ids the file gives them.
    together(QStringLiteral("reading the fluid network"), [&] {
        domainPointer = &decomposition();
        MPIDomainSimple& domain = *domainPointer;
        if (lattice == nullptr)
            throw kavoro::Exception(QStringLiteral("A fluid network can only be restored after its lattice."));
        // Scalars, fluids and grid have to be read in the order in which saveDecomposed writes
        // them.
        archiveScalars(n, ar);
        archiveFluids(n, ar);
        archiveGrid(n, ar);
        report(77);
        // The id tables are emptied first, because the duplicate tests and the end-joint lookups
        // below ask them; ids from before the restore would give wrong answers.
        domain.replaceIds(didodave::IdKind::FJoint, {}, {});
        domain.replaceIds(didodave::IdKind::Pipe, {}, {});

        std::int32_t count = 0;
        Archive::archiveInt(ar, count);
        archivecounts::check(ar, count, kJointBytes, "the fluid-joint count");
        // The domain is told the count of the whole model, not of the joints this process will
        // keep.
        domain.setRealFJointCount(count);
        n.restartCreationOrder();
        std::vector<char> record(kJointBytes);
        storedIds.reserve(static_cast<std::size_t>(count));
        RankList ranks;
        for (std::int32_t i = 0; i < count; ++i) {
            Archive::archiveBytes(ar, record.data(), kJointBytes);
            // A joint that was turned away is used again for the next record, so passing over
            // other processes' joints needs no new allocation each time.
            FJoint* joint = spareJoint != nullptr ? spareJoint : new FJoint(0);
            spareJoint = nullptr;
            unpackFJoint(*joint, record.data());
            const qint64 stored = joint->id;
            // Recorded before the joint is kept or turned away: the connection records come one
            // per stored joint, so the reader needs the ids of the joints it does not keep too.
            storedIds.push_back(stored);
            const bool near = domain.isIn(joint, &ranks, nullptr) != 0 || !ranks.empty();
            // A joint whose spring this process does not hold is also passed over, since the
            // linking step below throws for a joint without a spring.
            if (!near || joint->springGlobalId < 0 || domain.getSpringLocalID(joint->springGlobalId) < 0) {
                spareJoint = joint;
                continue;
            }
            if (domain.getFJointLocalID(stored) >= 0)
                refuse(QStringLiteral("the fluid joint id %1 occurs twice; the file is damaged.").arg(stored));
            // The local id is the place the joint is about to take: with five joints held it
            // becomes 5 and the joint lands at position 5. Later lookups use the local id directly
            // as an index into the list.
            joint->id = n.fjoints_.size();
            domain.setFJointGlobalID(joint->id, stored);
            n.fjoints_.add(joint);
            // Files the place in the file, i, not the local one, so processes that hold the same
            // joint agree on its order at the next save.
            n.fileRestoredJoint(*joint, i);
        }
        const qint64 listed = n.fjoints_.size();
        qint64 local = 0;
        for (const FJoint* joint : n.fjoints_)
            if (domain.isIn(joint, nullptr, nullptr) == 1) ++local;
        const QString text = QStringLiteral("Rank =%1. There are %2 Local Fluid Joints= %3 and Extra Fluid Joints= %4\n")
                                 .arg(domain.getRank())
                                 .arg(listed)
                                 .arg(local)
                                 .arg(listed - local);
        inform(text);
        if (domain.getRank() == 0) qDebug().noquote() << QStringLiteral("before shrink: \"%1\"").arg(text);
        report(74);

        // Pipes whose two ends were kept and which lie within the margin.
        Archive::archiveInt(ar, count);
        archivecounts::check(ar, count, kPipeBytes, "the pipe count");
        domain.setRealPipeCount(count);
        std::vector<char> pipeRecord(kPipeBytes);
        // A null pointer stands for "no margin"; the membership test receives an address only for
        // a margin other than zero.
        const double* withMargin = margin != 0.0 ? &margin : nullptr;
        for (std::int32_t m = 0; m < count; ++m) {
            Archive::archiveBytes(ar, pipeRecord.data(), kPipeBytes);
            Pipe* pipe = sparePipe != nullptr ? sparePipe : new Pipe(0);
            sparePipe = nullptr;
            unpackPipe(*pipe, pipeRecord.data());
            const qint64 stored = pipe->id;
            // The pipe record names its ends by the ids in the file, which are what the domain
            // currently holds as the joints' global ids. A negative result means that this process
            // did not keep that end.
            const qint64 end1 = domain.getFJointLocalID(pipe->joint1Id);
            const qint64 end2 = domain.getFJointLocalID(pipe->joint2Id);
            if (end1 < 0 || end2 < 0) {
                // The ends are cleared so that the pipe reused for the next record does not start
                // with pointers of this one.
                pipe->joint1 = pipe->joint2 = nullptr;
                sparePipe = pipe;
                continue;
            }
            pipe->joint1 = n.fjoints_[static_cast<FJointList::Position>(end1)];
            pipe->joint2 = n.fjoints_[static_cast<FJointList::Position>(end2)];
            // Holding both ends is not enough: joints were also kept for the neighbours' boxes,
            // which can reach beyond the margin. Pipes out there are turned away here.
            if (domain.isIn(pipe, nullptr, withMargin) == 0) {
                pipe->joint1 = pipe->joint2 = nullptr;
                sparePipe = pipe;
                continue;
            }
            if (domain.getPipeLocalID(stored) >= 0)
                refuse(QStringLiteral("the pipe id %1 occurs twice; the file is damaged.").arg(stored));
            pipe->id = static_cast<int>(n.pipes_.size());
            pipe->joint1Id = end1;
            pipe->joint2Id = end2;
            domain.setPipeGlobalID(pipe->id, stored);
            n.pipes_.add(pipe);
        }

        // Connections: one record per stored joint, in file order.
        if (archivecounts::fileMinorVersion() <= 3) return;
        std::vector<char> ids(20 * 8);
        // The records have differing lengths and can only be read one after another. The bytes of
        // a joint not held here are therefore read as well; skipping them would shift everything
        // behind.
        for (const qint64 stored : storedIds) {
            char head[kConnectionHeadBytes];
            Archive::archiveBytes(ar, head, kConnectionHeadBytes);
            const qint64 upstream = readId(head);
            const std::int32_t k = readCount(head + 8);
            // A joint has a few dozen pipes at most; the bound keeps k * 8 inside an int.
            if (k > (1 << 24)) archivecounts::refuse("the connected-pipe count", k);
            archivecounts::check(ar, k, 8, "the connected-pipe count");
            // The buffer only grows. It starts with room for 20 ids, 160 bytes, and a joint with
            // 25 pipes raises it to 200.
            if (ids.size() < static_cast<std::size_t>(k) * 8) ids.assign(static_cast<std::size_t>(k) * 8, 0);
            Archive::archiveBytes(ar, ids.data(), k * 8);
            const qint64 place = domain.getFJointLocalID(stored);
            if (place < 0) continue;
            FJoint* joint = n.fjoints_[static_cast<FJointList::Position>(place)];
            // The list is rebuilt in the order of the record from the pipes held here; ids of
            // other pipes are passed over.
            joint->pipes.clear();
            for (std::int32_t p = 0; p < k; ++p) {
                const qint64 pipe = domain.getPipeLocalID(readId(ids.data() + 8 * p));
                if (pipe >= 0) joint->pipes.push_back(n.pipes_[static_cast<PipeList::Position>(pipe)]);
            }
            const qint64 up = upstream >= 0 ? domain.getFJointLocalID(upstream) : -1;
            joint->upstream = up >= 0 ? n.fjoints_[static_cast<FJointList::Position>(up)] : nullptr;
        }
    });
    MPIDomainSimple& domain = *domainPointer;
    const int rank = domain.getRank();

    // Down to this process's box and ghost margin.
    auto shrinkLine = [&](const char* when) {
        if (rank == 0 || rank == 1)
            qDebug().noquote() << QStringLiteral(" %1 : number of nodes on rank %2: ").arg(QLatin1String(when)).arg(rank)
                               << n.fjoints_.size() << "  Epsilon =" << margin;
    };
    shrinkLine("before shrink");
    // Takes the pipes that the shrink removes from the list. They are deleted here on the normal
    // path and on the failing one.
    std::vector<Pipe*> dropped;
    try {
        didodave::ShrinkMargins margins;
        margins.ghost = margin;
        domain.shrinkFluidNetwork(n.fjoints_, n.pipes_,
                                  MPIDomainSimple::ShrunkLattice{&lattice->getNodes(), &lattice->getSprings()},
                                  margins, &dropped);
    } catch (...) {
        for (Pipe* pipe : dropped) delete pipe;
        throw;
    }
    for (Pipe* pipe : dropped) delete pipe;
    shrinkLine("after shrink");
    // An upstream joint the shrink left out is gone (the pointers are only compared).
    QSet<const FJoint*> kept;
    // The set holds addresses of joints still in the list. An upstream pointer outside it may lead
    // to a deleted joint, so it is looked up but never followed.
    kept.reserve(static_cast<qsizetype>(n.fjoints_.size()));
    for (const FJoint* joint : n.fjoints_) kept.insert(joint);
    for (FJoint* joint : n.fjoints_)
        if (joint->upstream != nullptr && !kept.contains(joint->upstream)) joint->upstream = nullptr;

    // The joints take their springs; the kept ones are marked own or ghost.  No copy of the
    // springs made before holds after this.
    n.jointLinksCopied_ = false;
    together(QStringLiteral("linking the restored fluid joints to their springs"), [&] {
        qint64 own = 0;
        for (FJoint* joint : n.fjoints_) {
            // A spring's local id is its place in the shrunk lattice's list.
            const qint64 local = domain.getSpringLocalID(joint->springGlobalId);
            const SpringList& springs = lattice->getSprings();
            // The local id is tested against the list's size before it is used as an index; an
            // unknown spring gives null and ends in the exception below.
            SpringML* spring = local >= 0 && local < springs.size() ? springs[static_cast<SpringList::Position>(local)]
                                                                    : nullptr;
            if (spring == nullptr)
                throw kavoro::Exception(
                    QStringLiteral("Spring map conversion from global to local is invalid when restoring FJ!"));
            // Tested before the link is made, because setting a second joint would otherwise hide
            // the first one behind the same spring.
            if (spring->fjoint() != nullptr)
                refuse(QStringLiteral("two fluid joints sit at the spring %1; the file is damaged.")
                           .arg(joint->springGlobalId));
            joint->spring = spring;
            spring->setFluidJoint(joint);
            // Ownership is asked again after the shrink: anything not in this process's own box is
            // a ghost.
            const bool mine = domain.isIn(joint, nullptr, nullptr) == 1;
            joint->ghost = !mine;
            joint->remote = !mine;
            if (mine) ++own;
        }
        qint64 boundary = 0;
        for (Pipe* pipe : n.pipes_) {
            const int membership = domain.isIn(pipe, nullptr, nullptr);
            pipe->takeMembership(membership, domain);
            // The end ids are copied from the joints again, replacing those stored while reading,
            // so that they agree with the joints' ids after the shrink.
            pipe->joint1Id = pipe->joint1->id;
            pipe->joint2Id = pipe->joint2->id;
            if (membership == 2) ++boundary;
        }
        inform(QStringLiteral("Rank=%1 there are %2Fluid joints:  Local = %3,  Ghost = %4 .\nPipe count = %5, boundary "
                              "pipe count= %6.\n")
                   .arg(rank)
                   .arg(n.fjoints_.size())
                   .arg(own)
                   .arg(n.fjoints_.size() - own)
                   .arg(n.pipes_.size())
                   .arg(boundary));

        // The stored ids find the joints for the groups and, through fjointsById, for the
        // clusters' lists; the domain then gives the joints and pipes the position ids that
        // elements made during the run get.
        QHash<std::int64_t, FJoint*> byId;
        // Must be built before renumberFJoints: up to then the domain still answers with the ids
        // from the file, by which groups and clusters name their joints.
        byId.reserve(static_cast<qsizetype>(n.fjoints_.size()));
        for (FJoint* joint : n.fjoints_) byId.insert(domain.getFJointGlobalID(joint->id), joint);
        fjointsById.swap(byId);
        domain.renumberFJoints(n.fjoints_);
        QHash<qint64, qint64> pipeToGlobal;
        QMap<qint64, qint64> pipeToLocal;
        for (const Pipe* pipe : n.pipes_) {
            // Uses the position ids that the joints have just received, in the order joint1,
            // joint2, as registerPipeWithDomain does. This is not the ordered key of pipeSaveKey.
            const qint64 id = domain.combineGlobalIDs(domain.getFJointGlobalID(pipe->joint1->id),
                                                      domain.getFJointGlobalID(pipe->joint2->id));
            pipeToGlobal.insert(pipe->id, id);
            pipeToLocal.insert(id, pipe->id);
        }
        domain.replaceIds(didodave::IdKind::Pipe, std::move(pipeToGlobal), std::move(pipeToLocal));
        n.fjoints_.refreshChunks(true, kavoro::ThreadPool::global_);
        n.pipes_.refreshChunks(true, kavoro::ThreadPool::global_);
        // New elements continue behind the restored ones: with 40 joints in the list, ids 0 to 39
        // are taken and the next is 40.
        n.nextFJointId_.store(n.fjoints_.size(), std::memory_order_relaxed);
        n.nextPipeId_.store(n.pipes_.size(), std::memory_order_relaxed);
        FJointGrid& grid = *n.grid_;
        for (FJoint* joint : n.fjoints_) grid.insert(joint);
    });
    report(88);
    didodave::barrier(QStringLiteral("restoring the fluid network"));

    // Groups keep the members this process holds; a group with none here is left out.
    together(QStringLiteral("reading the fluid-joint groups"), [&] {
        std::int32_t count = 0;
        Archive::archiveInt(ar, count);
        archivecounts::check(ar, count, kGroupHeadBytes, "the fluid-joint group count");
        // Groups are appended at the tail so that the chain keeps the order of the file;
        // createGroup puts new groups at the head and would reverse it.
        FJointGroup* tail = nullptr;
        for (std::int32_t i = 0; i < count; ++i) {
            double values[3] = {0.0, 0.0, 0.0};
            std::int32_t members = 0;
            for (double& value : values) Archive::archiveDouble(ar, value);
            Archive::archiveInt(ar, members);
            archivecounts::check(ar, members, 8, "the fluid-joint group member count");
            QList<FJoint*> found;
            for (std::int32_t m = 0; m < members; ++m) {
                std::uint64_t id = 0;
                Archive::archiveUInt64(ar, id);
                // Members are named by their place in the file, the key of fjointsById. A joint
                // held by other processes gives null and is passed over.
                FJoint* joint = fjointsById.value(static_cast<std::int64_t>(id), nullptr);
                if (joint == nullptr) continue;
                // A joint already taken by an earlier record has its group set, while a repetition
                // within this record shows only in found. Both tests are needed.
                if (joint->group != nullptr || found.contains(joint))
                    refuse(QStringLiteral("two fluid-joint groups name fluid joint %1; the file is damaged.")
                               .arg(static_cast<qlonglong>(id)));
                found.append(joint);
            }
            if (found.isEmpty()) continue;
            auto* g = new FJointGroup;
            // The group is linked into the chain before its members are added, so it can already
            // be reached from groups_ if a later step throws.
            g->previous = tail;
            if (tail != nullptr)
                tail->next = g;
            else
                n.groups_ = g;
            tail = g;
            g->pressure = values[0];
            g->fluidFraction = values[1];
            g->proppantConcentration = values[2];
            for (FJoint* joint : found) g->addMember(joint);
        }
    });
}

} // namespace voduzavavedur
