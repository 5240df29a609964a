// The node and spring sections of the lattice block: every node and spring as its packed
// record (the same bytes the processes exchange), between little-endian counts.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QDataStream>

#include <algorithm>
#include <cmath>
#include <exception>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <unordered_set>
#include <vector>

namespace voduzavavedur {

namespace {

bool mpiActive() { return LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn(); }

// The rectangular decomposition, which a restore needs to cut the lattice to this process's
// box; every process has a domain of the same kind, so all refuse another kind together.
didodave::MPIDomainSimple& restoringDomain() {
    auto* domain = dynamic_cast<didodave::MPIDomainSimple*>(LatticeInterface::me_->MPIDomain());
    if (domain == nullptr)
        throw kavoro::Exception(QStringLiteral("Restoring a model decomposed over MPI processes needs the "
                                               "rectangular decomposition."));
    return *domain;
}

int minorRestoredVersion() {
    return LatticeInterface::me_ != nullptr ? LatticeInterface::me_->minorRestoredVersion() : 12;
}

// Record bytes go straight to the stream: they are copied into the file unchanged, by the
// process that writes the file.
void writeRecord(Archive& ar, const QByteArray& record, const char* what) {
    if (!ar.writeEnabled()) return;
    std::ostream& out = ar.stream();
    out.write(record.constData(), static_cast<std::streamsize>(record.size()));
    if (!out)
        throw kavoro::Exception(QStringLiteral("Unable to save the model state: writing %1 failed."),
                                QString::fromLatin1(what));
}

[[noreturn]] void failRecord(const char* what, std::int64_t index, std::int64_t count) {
    throw kavoro::Exception(QStringLiteral("Unable to restore the model state: %1 %2 of %3 could not be read; "
                                           "the file is truncated or damaged."),
                            QString::fromLatin1(what), static_cast<qlonglong>(index), static_cast<qlonglong>(count));
}

// Turns off the stream's exceptions while it lives, so that a short read is reported in the
// section's own words; the mask comes back without throwing for the failed state.
class QuietStream {
public:
    explicit QuietStream(std::istream& in) : in_(in), mask_(in.exceptions()) { in_.exceptions(std::ios_base::goodbit); }
    ~QuietStream() {
        try {
            in_.exceptions(mask_);
        } catch (const std::ios_base::failure&) {
        }
    }
    QuietStream(const QuietStream&) = delete;
    QuietStream& operator=(const QuietStream&) = delete;

private:
    std::istream& in_;
    std::ios_base::iostate mask_;
};

// Reads n bytes into buffer; false when fewer arrive.
bool readExactly(std::istream& in, char* buffer, std::streamsize n) {
    const QuietStream quiet(in);
    in.read(buffer, n);
    return in.gcount() == n && !in.fail();
}

// Reads the spring records ahead for their end positions and goes back to the first record: an
// automatic decomposition places its faces by them before any spring is kept or dropped, and
// every process reads the same bytes, so all place the same faces.  Nothing read here is kept.
// A stream that cannot go back leaves the faces equal; a record that cannot be read ends the
// look-ahead, and the caller, reading the records again, refuses the damaged one.
void placeFacesBySpringRecords(didodave::MPIDomainSimple& domain, std::istream& in, std::int64_t count,
                               const NodeArray& nodes, const std::vector<JointProp*>& joints, double minWidth) {
    const std::istream::pos_type first = in.tellg();
    if (first == std::istream::pos_type(-1)) return;
    std::vector<didodave::SpringSpan> spans;
    spans.reserve(static_cast<std::size_t>(count));
    SpringReadBuffers buffers;
    bool complete = true;
    try {
        const QuietStream quiet(in);
        for (std::int64_t i = 0; i < count && complete; ++i) {
            const auto spring = std::make_unique<SpringML>();
            complete = spring->readData(true, joints, in, buffers) && spring->end1() >= 0 &&
                       spring->end1() < nodes.size() && spring->end2() >= 0 && spring->end2() < nodes.size();
            if (complete) spans.push_back({nodes[spring->end1()]->position(), nodes[spring->end2()]->position()});
        }
    } catch (const std::exception&) {
        complete = false;
    }
    in.clear();
    in.seekg(first);
    if (complete) domain.balanceFaces(spans, minWidth);
}

double longestSpring(const SpringList& springs, const NodeArray& nodes) {
    double longest = 0.0;
    for (const SpringML* spring : springs) {
        const Node* a = nodes[static_cast<NodeArray::Position>(spring->end1())];
        const Node* b = nodes[static_cast<NodeArray::Position>(spring->end2())];
        longest = std::max(longest, (a->position() - b->position()).mag());
    }
    return longest;
}

// Bytes of the smallest spring record of a file of this minor version: no flat-joint
// contacts, no spring model.
std::uint64_t smallestSpringRecord(int minorVersion) {
    const std::uint64_t state =
        minorVersion > 7 ? SpringData::kStateRecordSizeWithContact : SpringData::kStateRecordSize;
    return Spring::kCoreRecordSize + state + SpringML::kTailFixedSize + 4;
}

// What a restored spring record must hold beyond its end nodes: finite forces, factors and
// face area; a normal that is zero (the ends' direction is used) or of unit length.  Empty
// when it does, else what is wrong.
QString springRecordFault(const SpringML& spring) {
    const auto finite = [](const kavoro::DVect& v) {
        return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
    };
    if (!finite(spring.force()) || !finite(spring.previousForce()))
        return QStringLiteral("has a force that is not a number");
    const kavoro::DVect& n = spring.springNormal();
    const double length2 = n.x() * n.x() + n.y() * n.y() + n.z() * n.z();
    if (!(length2 == 0.0 || std::fabs(length2 - 1.0) <= 1e-9))
        return QStringLiteral("has a normal of length %1").arg(std::sqrt(length2));
    for (const double value : {spring.faceArea(), spring.youngsModulusFactor(), spring.tensileStrengthFactor(),
                               spring.ucsFactor(), spring.fractureToughnessFactor()})
        if (!std::isfinite(value) || value < 0.0) return QStringLiteral("has a face area or factor of %1").arg(value);
    return QString();
}

} // namespace

int Lattice::archiveNodes(Archive& ar) {
    std::int32_t count = static_cast<std::int32_t>(nodes_.size());
    if (ar.storing() && mpiActive()) return archiveNodesAcrossRanks(ar);
    if (ar.storing()) {
        // An empty lattice writes a zero count, which restores as an empty node vector.
        if (nodes_.size() > std::numeric_limits<std::int32_t>::max())
            throw kavoro::Exception(QStringLiteral("Unable to save the model state: %1 nodes do not fit the file."),
                                    static_cast<qlonglong>(nodes_.size()));
        Archive::archiveInt(ar, count);
        QByteArray record;
        for (NodeArray::Position i = 0; i < nodes_.size(); ++i) {
            const Node* node = nodes_[i];
            if (node == nullptr) {
                // A removed node keeps its index: it is saved as a fresh node.
                const Node blank;
                blank.packData(record);
            } else {
                node->packData(record);
            }
            writeRecord(ar, record, "a node record");
        }
        return count;
    }

    Archive::archiveInt(ar, count);
    if (count < 0)
        throw kavoro::Exception(QStringLiteral("Unable to restore the model state: the node count %1 is negative; "
                                               "the file is damaged."),
                                count);
    ar.requireAvailable(static_cast<std::uint64_t>(count), Node::kPackedSize, "node records");
    deleteNodes();
    nodes_.reserve(count);
    char buffer[Node::kPackedSize];
    for (std::int32_t i = 0; i < count; ++i) {
        if (!readExactly(ar.stream(), buffer, Node::kPackedSize)) failRecord("node record", i, count);
        auto* node = new Node;
        try {
            const QByteArray bytes = QByteArray::fromRawData(buffer, Node::kPackedSize);
            QDataStream in(bytes);
            in.setVersion(QDataStream::Qt_4_8);
            in.setByteOrder(QDataStream::BigEndian);
            in.setFloatingPointPrecision(QDataStream::DoublePrecision);
            node->unpackData(in);
            // Kernels index the material rows with it.
            const int materials = materialParameters_.count();
            if (node->materialIndex() < 0 || (materials > 0 && node->materialIndex() >= materials))
                throw kavoro::Exception(QStringLiteral("Unable to restore the model state: node record %1 has material "
                                                       "%2, but the lattice has %3 materials."),
                                        i, node->materialIndex(), materials);
        } catch (...) {
            delete node;
            throw;
        }
        nodes_.append(node);
    }
    nodes_.firstChangeHook();
    if (mpiActive()) {
        // Every process reads the whole section: a node's global id is its place in the file.
        // The spring section cuts the lattice to this process's box.
        didodave::MPIDomainSimple& domain = restoringDomain();
        domain.replaceIds(didodave::IdKind::Node, {}, {});
        domain.replaceIds(didodave::IdKind::Spring, {}, {});
        for (std::int32_t i = 0; i < count; ++i) domain.setNodeGlobalID(i, i);
        domain.setRealNodeCount(count);
    }
    return count;
}

int Lattice::archiveSprings(int nodeCount, Archive& ar, Global& global) {
    const bool decomposed = mpiActive();
    if (ar.storing() && decomposed) return archiveSpringsAcrossRanks(ar);
    if (ar.storing()) {
        double longest = longestSpring(springs_, nodes_);
        Archive::archiveDouble(ar, longest);
        std::int64_t count = static_cast<std::int64_t>(springs_.size());
        Archive::archiveInt64(ar, count);
        for (const SpringML* spring : springs_)
            writeRecord(ar, spring->packData(true, spring->end1(), spring->end2()), "a spring record");
        return static_cast<int>(count);
    }

    // Every process of a decomposition reads the same bytes and so fails alike on a damaged
    // file; what it keeps depends on its box.  Whatever fails is agreed on before the
    // collective cut to the box, so that every process reaches it or none.
    didodave::MPIDomainSimple* domain = decomposed ? &restoringDomain() : nullptr;
    double margin = 0.0;
    std::int64_t count = 0;
    std::int64_t nextId = 0;
    std::exception_ptr keepFailure;
    try {
        double longest = 0.0;
        Archive::archiveDouble(ar, longest);
        // Under a decomposition the longest spring sets the ghost margin (twice it, unless the
        // run gives its own), within which this process keeps springs outside its box.
        if (domain != nullptr) {
            global.values().maxSpringLength = longest;
            margin = global.getGhostWidth();
            // Nothing this process keeps lies further from its box than the margin or a spring
            // (the sub-lattice margin is the longest spring): the processes of those boxes are
            // the ones it exchanges with.
            domain->setReach(std::max(margin, longest));
        }
        Archive::archiveInt64(ar, count);
        if (count < 0 || count > std::numeric_limits<int>::max())
            throw kavoro::Exception(QStringLiteral("Unable to restore the model state: the spring count %1 is out of "
                                                   "range; the file is damaged."),
                                    static_cast<qlonglong>(count));
        ar.requireAvailable(static_cast<std::uint64_t>(count), smallestSpringRecord(minorRestoredVersion()),
                            "spring records");
        if (domain != nullptr && domain->isAutomatic())
            placeFacesBySpringRecords(*domain, ar.stream(), count, nodes_, jointProps_, std::max(margin, longest));
        springs_.deleteLastFirst();
        springs_.clear();
        springsById_.clear();
        springs_.reserve(static_cast<SpringList::Position>(count));
        SpringReadBuffers buffers;
        std::unordered_set<std::int64_t> restoredIds;
        restoredIds.reserve(static_cast<std::size_t>(count));
        std::istream& in = ar.stream();
        for (std::int64_t i = 0; i < count; ++i) {
            auto* spring = new SpringML;
            int membership = 1;
            try {
                bool read = false;
                {
                    const QuietStream quiet(in);
                    read = spring->readData(true, jointProps_, in, buffers);
                }
                if (!read) failRecord("spring record", i, count);
                // Kernels index the node array with the end nodes: a record must name nodes
                // of the node section.
                if (spring->end1() < 0 || spring->end1() >= nodeCount || spring->end2() < 0 ||
                    spring->end2() >= nodeCount)
                    throw kavoro::Exception(QStringLiteral("Unable to restore the model state: spring record %1 "
                                                           "joins nodes %2 and %3, but the file holds %4 nodes."),
                                            static_cast<qlonglong>(i), static_cast<qlonglong>(spring->end1()),
                                            static_cast<qlonglong>(spring->end2()), nodeCount);
                if (const QString fault = springRecordFault(*spring); !fault.isEmpty())
                    throw kavoro::Exception(QStringLiteral("Unable to restore the model state: spring record %1 %2; "
                                                           "the file is damaged."),
                                            static_cast<qlonglong>(i), fault);
                // Ids name the springs in the event lists and the joint records: each is its own.
                if (spring->id() < 0 || !restoredIds.insert(spring->id()).second)
                    throw kavoro::Exception(QStringLiteral("Unable to restore the model state: spring record %1 has the "
                                                           "id %2, which is negative or taken; the file is damaged."),
                                            static_cast<qlonglong>(i), static_cast<qlonglong>(spring->id()));
                if (domain != nullptr) membership = domain->isIn(*spring, nodes_, nullptr, &margin);
            } catch (...) {
                delete spring;
                throw;
            }
            if (membership == 0) {
                delete spring;
                continue;
            }
            // Under a decomposition the spring keeps the id read, its place in the file, as
            // its global id.
            if (domain != nullptr) domain->setSpringGlobalID(static_cast<qint64>(springs_.size()), spring->id());
            nextId = std::max(nextId, spring->id() + 1);
            springs_.append(spring);
        }
    } catch (...) {
        if (domain == nullptr) throw;
        keepFailure = std::current_exception();
    }
    if (domain != nullptr) {
        const bool everyone = didodave::everyRankSucceeded(!keepFailure, QStringLiteral("selecting the restored springs"));
        if (keepFailure) std::rethrow_exception(keepFailure);
        if (!everyone)
            throw kavoro::Exception(QStringLiteral("Unable to restore the model state: selecting the springs failed on "
                                                   "another process."));
        domain->setRealSpringCount(count);
        return keepRestoredShare(*domain, global.shrinkMargins(margin));
    }
    springs_.firstChangeHook();
    // Springs made after the restore take ids after the restored ones.
    springCounter_ = static_cast<int>(std::min<std::int64_t>(nextId, std::numeric_limits<int>::max()));
    return static_cast<int>(count);
}

int Lattice::keepRestoredShare(didodave::MPIDomainSimple& domain, const didodave::ShrinkMargins& margins) {
    std::vector<SpringML*> dropped;
    try {
        domain.shrinkLattice(nodes_, springs_, margins, &dropped);
    } catch (...) {
        for (SpringML* spring : dropped) delete spring;
        throw;
    }
    for (SpringML* spring : dropped) delete spring;
    nodes_.firstChangeHook();
    springs_.firstChangeHook();
    // Springs made after the restore take ids after the kept ones, which are numbered by
    // their places in the list.
    springCounter_ = static_cast<int>(springs_.size());

    qint64 local = 0;
    for (const Node* node : nodes_)
        if (domain.isIn(node, nullptr, nullptr) == 1) ++local;
    qint64 boundary = 0;
    for (const SpringML* spring : springs_)
        if (domain.isIn(*spring, nodes_, nullptr, nullptr) == 2) ++boundary;
    if (output_ != nullptr)
        output_->information(QStringLiteral("Rank=%1 .There are %2Local Nodes= %3, Ghost Nodes= %4 .\n Spring count = "
                                            "%5, Boundary spring count= %6.\n")
                                 .arg(domain.getRank())
                                 .arg(static_cast<qlonglong>(nodes_.size()))
                                 .arg(local)
                                 .arg(static_cast<qlonglong>(nodes_.size()) - local)
                                 .arg(static_cast<qlonglong>(springs_.size()))
                                 .arg(boundary));
    return static_cast<int>(springs_.size());
}

} // namespace voduzavavedur
