/*
 * Gives springs their pooled memory, their ownership of linked blocks and their saved form. The
 * three classes build on one another, and each adds a piece to a record: core fields from Spring,
 * mechanical state and flat joint from SpringData, counter and spring model from SpringML. Reading
 * takes the pieces in the order packing wrote them, in blocks of known size; it returns false when
 * the stream runs short and throws when a value is out of range. Springs with equal joint values
 * share one counted block, found through a locked table. Data springs must be made with new,
 * because their constructor checks the slot that operator new just handed out.
 */
#include "lattice/spring.h"

#include "facade/aevents.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "lattice/flatjoint.h"
#include "lattice/imperialunits.h"
#include "lattice/inode.h"
#include "lattice/ispringmodel.h"
#include "lattice/jintegralneighbourhood.h"
#include "lattice/jointprop.h"
#include "lattice/recordstream.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <QDataStream>
#include <QIODevice>

#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_set>
#include <istream>

namespace voduzavavedur {

namespace {

// Created when the library loads, released when it unloads.  Springs and their blocks need
// no more than 8-byte alignment, so their slots follow each other in steps of 8 bytes.  The
// bulk of the springs lies on large pages, as the nodes do.  Every spring has a companion
// that holds its live state (SpringData::LiveState); the pool starts its slots on 32 bytes
// (the head of a segment is a line), and a lattice spring is a whole number of 32 bytes, so
// that its visited run lies within a line.
kavoro::BlockMemory springMemory(kavoro::BlockMemory::kCompanionSegmentSize, "springMemory", 8, true,
                                 kavoro::BlockMemory::kAnyLineOffset, sizeof(SpringData::LiveState));
// The blocks that springs link (facets, models, extra values, joint values, mappings).
kavoro::BlockMemory springBlockMemory(256000, "springBlockMemory", 8, true);

// The slot that Spring::operator new gave last on this thread, which a data spring's
// constructor takes as its own: a data spring made anywhere else has no companion.
thread_local const void* newSpringSlot = nullptr;

// The minor version of the lattice block this build writes; records packed without a facade
// (tools, tests) use it.
constexpr int kCurrentMinorVersion = 12;
// Part B carries the contact point from this minor version of the file on.
constexpr int kFirstMinorVersionWithContactPoint = 8;
// Limits that no sane record exceeds; larger values mean a damaged file.
constexpr qint32 kMaxContacts = 65536;
// A byte count, so a name may have up to 32768 UTF-16 characters. Like the other limits it is
// checked before a buffer or array is sized from the file, so that a damaged count cannot ask for
// a huge allocation.
constexpr quint32 kMaxModelNameBytes = 1u << 16;
constexpr qint32 kMaxModelDataBytes = 1 << 24;

// The version decides whether a state record carries the contact point, so packing and reading
// must agree on it. Both take it from here unless the caller passes one.
int recordMinorVersion() {
    LatticeInterface* facade = LatticeInterface::me_;
    return facade != nullptr ? facade->minorRestoredVersion() : kCurrentMinorVersion;
}

// Fixes the byte layout of every record in this file. The fixed block sizes and the hand decoding
// of model names in readTail depend on these settings, so each stream must pass through here
// before its first value.
void prepare(QDataStream& s) {
    s.setVersion(QDataStream::Qt_4_8);
    s.setByteOrder(QDataStream::BigEndian);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

using recordstream::readVector;
using recordstream::writeVector;

// Sets bits on the stream and, when its exception mask asks for it, throws the standard
// stream failure with the text of the most severe state raised.
void failStream(std::istream& in, std::ios_base::iostate bits) {
    // The mask is set aside first because setstate would otherwise throw at once, with the
    // library's text instead of ours.
    const std::ios_base::iostate mask = in.exceptions();
    in.exceptions(std::ios_base::goodbit);
    in.setstate(bits);
    // Only states the caller asked to have thrown count. With a mask of failbit alone, a short
    // read that sets eofbit and failbit is reported as failbit.
    const std::ios_base::iostate raised = in.rdstate() & mask;
    if (raised == std::ios_base::goodbit) {
        in.exceptions(mask);
        return;
    }
    const char* text = (raised & std::ios_base::badbit)    ? "ios_base::badbit set"
                       : (raised & std::ios_base::failbit) ? "ios_base::failbit set"
                                                            : "ios_base::eofbit set";
    // Restoring the mask throws the library's own failure, which gives way to ours.
    try {
        in.exceptions(mask);
    } catch (const std::ios_base::failure&) {
    }
    throw std::ios_base::failure(text);
}

// Reads exactly n bytes into buffer in one request; false (with the stream failed) when
// fewer arrive.
bool readBlock(std::istream& in, std::vector<char>& buffer, std::size_t n) {
    // The caller keeps the buffer between springs, so after the first records this seldom
    // allocates.
    buffer.resize(n);
    std::streamsize got = 0;
    // The second argument keeps the sentry from skipping white space: the data is binary, and a
    // byte such as 0x20 or 0x0A may be its first. On a stream that has already failed the sentry
    // is false and nothing is read.
    const std::istream::sentry sentry(in, true);
    // Reading from the stream buffer directly sets no state on the stream, so a short read has to
    // be reported by failStream below.
    if (sentry && n > 0) got = in.rdbuf()->sgetn(buffer.data(), static_cast<std::streamsize>(n));
    // A request for 0 bytes succeeds on a good stream, as for an empty model name or a model
    // without data.
    if (sentry && static_cast<std::size_t>(got) == n) return true;
    failStream(in, std::ios_base::eofbit | std::ios_base::failbit);
    return false;
}

// A read-only stream over the buffer, without copying it.
class BlockStream {
public:
    // The bytes stay in the caller's vector, which must outlive this object and keep its size
    // meanwhile. Readers that reuse one buffer therefore close each BlockStream in its own scope
    // before the next readBlock.
    explicit BlockStream(const std::vector<char>& buffer)
        : bytes_(QByteArray::fromRawData(buffer.data(), static_cast<qsizetype>(buffer.size()))), stream_(bytes_) {
        prepare(stream_);
    }
    QDataStream& operator*() { return stream_; }

private:
    // Declared before stream_, which is constructed from it.
    QByteArray bytes_;
    QDataStream stream_;
};

// Walks the next links in a loop and recurses only into chain, so a long list costs no stack; only
// nested chains do. Each record must be reachable once, and null is an empty list.
void deleteRecords(SpringRecord* record) {
    while (record != nullptr) {
        // Both links are read before the record is deleted.
        SpringRecord* next = record->next;
        deleteRecords(record->chain);
        delete record;
        record = next;
    }
}

} // namespace

// ---------------------------------------------------------------- Spring

static_assert(alignof(SpringML) <= 8, "the spring pool hands out 8-byte aligned slots");
static_assert(sizeof(SpringML) % Spring::kVisitedBytes == 0 && Spring::kVisitedOffset % Spring::kVisitedBytes == 0,
              "lattice springs on 32 bytes keep their visited runs within a line");
// With the line a multiple of the run's length, a run that starts on a multiple of that length
// cannot cross into the next line.
static_assert(kavoro::BlockMemory::kLineSize % Spring::kVisitedBytes == 0);
static_assert(sizeof(SpringData::LiveState) == 32 && alignof(SpringData::LiveState) <= 32,
              "the live state fills a companion of the spring pool");
// SpringML::liveState reckons with slots of the class's own size from the segment head's end.
static_assert(sizeof(SpringML) % 8 == 0, "the pool's granule of 8 bytes leaves a lattice spring's slot its size");

const double Spring::kZeroArea = 0.0;
const kavoro::DVect Spring::kZeroPoint;

// The members that a visit reads start the visited run (see visitedBytes); a member moved or
// added before them moves the run off its line.  The classes are not of standard layout, but
// they have no virtual base, so the offsets are fixed when the class is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
Spring::Spring() : kavoro::ThingID(static_cast<quint64>(std::int64_t(-1))) {
    // A spring made where another was may stand at that one's position of a list, with ends
    // of its own.
    noteRowStateWrite();
    noteEndWrite();
    static_assert(offsetof(Spring, facet_) == kVisitedOffset);
    static_assert(offsetof(Spring, rowMark_) < kVisitedOffset + kVisitedBytes);
    // The 16 bytes of endsAndMarks.
    static_assert(offsetof(Spring, end2_) == offsetof(Spring, end1_) + 4);
    // Counted from end1_, the second end lies at byte 4, the flags at byte 8 and the row mark in
    // the last byte, 15. Whoever reads the 16 bytes as a whole relies on these places.
    static_assert(offsetof(Spring, flags_) == offsetof(Spring, end1_) + 8);
    static_assert(offsetof(Spring, rowMark_) == offsetof(Spring, end1_) + 15);
}
#pragma GCC diagnostic pop

static_assert(alignof(FlatJoint) > 1, "a flat joint's address leaves the facet link's tag bit free");

Spring::~Spring() {
    // A spring with a mark may still be listed in a row, so its going has to count as a write; one
    // without a mark spares the steps a new check.
    if (rowMark_ != 0) noteRowStateWrite();
    delete facetValues();
    delete model_;
}

// The ends are stored 4 bytes apart while records carry 8-byte indices, so a value from a file may
// not fit. This does not return.
void Spring::endOutOfRange(std::int64_t node) {
    throw kavoro::Exception(QStringLiteral("End node %1 is beyond the node indices a spring can hold."),
                            static_cast<qint64>(node));
}

// The blocks a spring links are allocated and released in pairs like this one: delete must give
// the block back to the pool it came from, with the size it was asked for.
void* Spring::Facet::operator new(std::size_t size) { return springBlockMemory.alloc(size); }

void Spring::Facet::operator delete(void* p, std::size_t size) noexcept { springBlockMemory.free(p, size); }

void* Spring::ModelLink::operator new(std::size_t size) { return springBlockMemory.alloc(size); }

void Spring::ModelLink::operator delete(void* p, std::size_t size) noexcept { springBlockMemory.free(p, size); }

// Serves the derived classes too, with the size of the complete object. For a data spring the slot
// noted here is compared with this in the SpringData constructor, which runs next on the same
// thread.
void* Spring::operator new(std::size_t size) {
    void* slot = springMemory.alloc(size);
    newSpringSlot = slot;
    return slot;
}

void Spring::operator delete(void* p, std::size_t size) noexcept { springMemory.free(p, size); }

kavoro::BlockMemory& Spring::pool() { return springMemory; }

kavoro::BlockMemory& Spring::blockPool() { return springBlockMemory; }

QString Spring::getTypeName() const { return QStringLiteral("Spring"); }

// The result is a bare address, so the caller must cast it to exactly the type it asked for. Null
// means the object is not of that type.
const void* Spring::convertToType(kavoro::TType type) const {
    switch (type) {
    case typeId:
    case kavoro::IThing::typeId:
    case kavoro::Thing::typeId:
    case kavoro::ThingID::typeId:
        return this;
    // ISpring is a base of its own, which may lie at another address within the object; the cast
    // makes that adjustment, which returning this would miss.
    case ISpring::typeId:
        return static_cast<const ISpring*>(this);
    default:
        return nullptr;
    }
}

// The qualified name calls this class's own version and not an override, so both forms answer from
// the same switch.
void* Spring::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const Spring*>(this)->Spring::convertToType(type));
}

// One body serves both directions: each value is copied to a local, passed through the archive and
// stored again. When storing, the same values come back; when restoring, those of the file. The
// order of the calls is the file layout.
void Spring::archiveData(Archive& ar) {
    std::int64_t id = this->id();
    Archive::archiveInt64(ar, id);
    setId64(id);
    std::int64_t end1 = end1_;
    std::int64_t end2 = end2_;
    Archive::archiveInt64(ar, end1);
    Archive::archiveInt64(ar, end2);
    setEnd1(end1);
    setEnd2(end2);
    double area = faceArea();
    Archive::archiveDouble(ar, area);
    setFaceArea(area);
    std::uint32_t flags = flags_;
    Archive::archiveUInt(ar, flags);
    storeFlags(flags);
    Archive::archiveBool(ar, broken_);
}

// The ends come from the caller and may differ from those the spring holds. The fields take 8 + 8
// + 8 + 4 + 1 + 8 = 37 bytes, and readCoreFields must take them in this order; the area comes last
// here, whereas archiveData puts it before the flags.
void Spring::writeCoreRecord(QDataStream& out, std::int64_t end1, std::int64_t end2) const {
    out << static_cast<qint64>(id()) << static_cast<qint64>(end1) << static_cast<qint64>(end2)
        << static_cast<quint32>(flags_) << broken_ << faceArea();
}

void Spring::readCoreFields(QDataStream& in) {
    qint64 id = 0, end1 = 0, end2 = 0;
    quint32 flags = 0;
    double area = 0.0;
    in >> id >> end1 >> end2 >> flags >> broken_ >> area;
    setFaceArea(area);
    setId64(id);
    setEnd1(end1);
    setEnd2(end2);
    storeFlags(flags);
}

QByteArray Spring::packCoreRecord(std::int64_t end1, std::int64_t end2) const {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    prepare(out);
    writeCoreRecord(out, end1, end2);
    return data;
}

// A short read leaves the spring as it was and shows only in the state of the stream, which the
// caller has to test.
void Spring::readCoreRecord(std::istream& in, SpringReadBuffers& buffers) {
    if (!readBlock(in, buffers.partA, kCoreRecordSize)) return;
    BlockStream block(buffers.partA);
    readCoreFields(*block);
}

// ---------------------------------------------------------------- SpringData

const kavoro::DVect SpringData::kZeroVector;

// The members of the data classes that a visit reads close the visited run.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
SpringData::SpringData() {
    // The base class asserts where the visited run starts; these two assert that its last member
    // follows the base without a gap and ends the run exactly. A member added in between stops the
    // build here.
    static_assert(offsetof(SpringData, temperatureChange_) == sizeof(Spring),
                  "the run goes on across the classes' boundary");
    static_assert(offsetof(SpringData, temperatureChange_) + sizeof(temperatureChange_) ==
                  kVisitedOffset + kVisitedBytes);
    // The intact-spring loop reads the force's z with the pore pressure as one pair.
    static_assert(offsetof(LiveState, porePressure) == offsetof(LiveState, force) + sizeof(kavoro::DVect));
    // A spring on the stack, in an array or inside another object never had its address noted by
    // operator new, so it ends here before anything writes to a companion that does not exist.
    if (newSpringSlot != static_cast<const void*>(this)) [[unlikely]]
        throw std::logic_error("a data spring is made with new, in the spring pool");
    // One allocation vouches for one construction only.
    newSpringSlot = nullptr;
    // The live state lies outside the object, in the slot's companion, so no member initialiser
    // reaches it and it has to be constructed in place.
    new (&liveState()) LiveState;
}
#pragma GCC diagnostic pop

// Runs before ~Spring, which deletes only facet values and the model link, so the flat joint must
// go here. What hangs on the extra block, the records and the J-integral neighbourhood, was
// already freed by ~SpringML.
SpringData::~SpringData() {
    delete flatJoint();
    releaseJointState(jointState_);
    delete extra_;
}

void* SpringData::Extra::operator new(std::size_t size) { return springBlockMemory.alloc(size); }

void SpringData::Extra::operator delete(void* p, std::size_t size) noexcept { springBlockMemory.free(p, size); }

void* SpringData::JointState::operator new(std::size_t size) { return springBlockMemory.alloc(size); }

void SpringData::JointState::operator delete(void* p, std::size_t size) noexcept { springBlockMemory.free(p, size); }

// The share count is left out on purpose: it tells how many springs hold a block and is no part of
// its values.
void SpringData::JointState::copyValues(const JointState& other) {
    joint = other.joint;
    normalStiffness = other.normalStiffness;
    shearStiffness = other.shearStiffness;
    tensileStrength = other.tensileStrength;
    cohesion = other.cohesion;
    aperture = other.aperture;
    initialAperture = other.initialAperture;
    apertureCopy = other.apertureCopy;
    impermeable = other.impermeable;
}

// Compares the doubles by their bits, as the table's hash does. With plain == the values 0.0 and
// -0.0 would be equal but hash differently, and a block holding a NaN would never match itself. A
// field added to the block belongs here, in copyValues and in the hash.
bool SpringData::JointState::sameValues(const JointState& other) const {
    return joint == other.joint && sameBits(normalStiffness, other.normalStiffness) &&
           sameBits(shearStiffness, other.shearStiffness) && sameBits(tensileStrength, other.tensileStrength) &&
           sameBits(cohesion, other.cohesion) && sameBits(aperture, other.aperture) &&
           sameBits(initialAperture, other.initialAperture) && sameBits(apertureCopy, other.apertureCopy) &&
           impermeable == other.impermeable;
}

namespace {

// The shared joint blocks by their values.  A block stays in the table while springs hold it;
// the table's lock guards the set, and a block's count is changed by its springs' owners
// (atomically: the springs of one block belong to many workers).
template <class Block>
struct JointBlockTable {
    struct Hash {
        std::size_t operator()(const Block* b) const {
            // The joint counts by its address, not its contents. The cast needs pointers of 64
            // bits and does not compile with others.
            std::uint64_t h = std::bit_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(b->joint));
            // Multiplying after each xor makes the order matter, so the same numbers in swapped
            // fields generally give another hash.
            for (double v : {b->normalStiffness, b->shearStiffness, b->tensileStrength, b->cohesion, b->aperture,
                             b->initialAperture, b->apertureCopy})
                h = (h ^ std::bit_cast<std::uint64_t>(v)) * 0x9e3779b97f4a7c15ull;
            return static_cast<std::size_t>(h ^ (h >> 29) ^ (b->impermeable ? 1u : 0u));
        }
    };
    // The set holds pointers but compares what they point to, so a lookup can use the address of a
    // temporary block.
    struct Equal {
        bool operator()(const Block* a, const Block* b) const { return a->sameValues(*b); }
    };
    std::mutex lock;
    std::unordered_set<Block*, Hash, Equal> blocks;
};

// One table per block type, made on the first call; the language lets only one thread run that
// initialisation.
template <class Block>
JointBlockTable<Block>& jointBlockTable() {
    // Never destroyed, so that springs deleted late in the process still find it.
    static auto* table = new JointBlockTable<Block>;
    return *table;
}

} // namespace

// Makes the spring hold a block with these values: one from the table when it has a live one, else
// a new one. The argument may be the spring's own present block, since that is released last.
void SpringData::shareJointState(const JointState& values) {
    noteJointWrite();
    auto& table = jointBlockTable<JointState>();
    JointState* shared = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        // The cast only satisfies the set's key type; the lookup changes nothing.
        auto found = table.blocks.find(const_cast<JointState*>(&values));
        if (found != table.blocks.end()) {
            // A block whose count has fallen to 0 is being deleted by its last spring's owner,
            // which waits for the lock: it leaves the table for a fresh block of these values.
            std::uint32_t count = (*found)->shares.load(std::memory_order_relaxed);
            // Raises the count only from a value above 0. A failed exchange reloads count, so the
            // loop ends either with this spring counted or with 0, when the last holder has
            // already let go.
            while (count != 0 && !(*found)->shares.compare_exchange_weak(count, count + 1, std::memory_order_relaxed)) {
            }
            if (count != 0)
                shared = *found;
            else
                table.blocks.erase(found);
        }
        if (shared == nullptr) {
            shared = new JointState;
            shared->copyValues(values);
            // At the limit the block stays out of the table with a share count of 0, which marks
            // it as belonging to this spring alone.
            if (table.blocks.size() < kSharedJointBlockLimit) {
                shared->shares.store(1, std::memory_order_relaxed);
                table.blocks.insert(shared);
            }
        }
    }
    // Letting go comes last. If the spring already holds the block with these values, its count
    // goes from 1 to 2 above and back to 1 here; released first, it would reach 0 and be deleted
    // just to be built again.
    releaseJointState(jointState_);
    jointState_ = shared;
}

// Gives the spring a private copy, so that changing it touches no other spring and no key in the
// table. The spring must have a block. The copy comes before the release, which may delete the
// source.
void SpringData::unshareJointState() {
    auto* own = new JointState;
    own->copyValues(*jointState_);
    releaseJointState(jointState_);
    jointState_ = own;
}

void SpringData::releaseJointState(JointState* block) {
    if (block == nullptr) return;
    // A count of 0 marks a private block, which the table does not know, so no lock is needed.
    if (block->shares.load(std::memory_order_relaxed) == 0) {
        delete block;
        return;
    }
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder. The
    // acquire and release order makes what other holders did with the block visible before it is
    // deleted.
    if (block->shares.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    auto& table = jointBlockTable<JointState>();
    {
        // The lock also waits for a thread in shareJointState that may be reading this block's
        // count or values, so the block is not deleted under it.
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.blocks.find(block);
        // The entry found may be a fresh block with equal values, put there after this count fell
        // to 0. Only the block's own entry is erased.
        if (found != table.blocks.end() && *found == block) table.blocks.erase(found);
    }
    delete block;
}

QString SpringData::getTypeName() const { return QStringLiteral("SpringData"); }

const void* SpringData::convertToType(kavoro::TType type) const {
    switch (type) {
    case Spring::typeId:
    case typeId:
    case kavoro::IThing::typeId:
    case kavoro::Thing::typeId:
    case kavoro::ThingID::typeId:
        return this;
    case ISpring::typeId:
        return static_cast<const ISpring*>(this);
    default:
        return nullptr;
    }
}

void* SpringData::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const SpringData*>(this)->SpringData::convertToType(type));
}

// The number first goes into the joint block's aperture and its copy, second and third into the
// normal and shear stiffness. The parameter aperture is the spring's own present aperture and is
// also kept as the initial one. Without a joint, both strengths are 0.
void SpringData::setJoint(JointProp* joint, const double& first, const double& second, const double& third,
                          bool initialCrackPropagation, const double& aperture, bool impermeable,
                          bool excludeFromSubLattice) {
    JointState j;
    setRowCurrent(false);
    j.joint = joint;
    j.aperture = first;
    j.apertureCopy = first;
    j.normalStiffness = second;
    j.shearStiffness = third;
    j.tensileStrength = joint != nullptr ? joint->tensileStrength : 0.0;
    j.cohesion = joint != nullptr ? joint->cohesion : 0.0;
    if (initialCrackPropagation) addFlags(springflags::kInitialCrackPropagation);
    if (impermeable) addFlags(springflags::kImpermeableJoint);
    if (excludeFromSubLattice) addFlags(springflags::kExcludeFromSubLattice);
    storeAperture(aperture);
    j.initialAperture = aperture;
    j.impermeable = impermeable;
    // Shared only once all values are in, because the table finds and keeps blocks by their
    // values.
    shareJointState(j);
}

// Takes ownership of the flat joint; null removes the present one. The test for the same pointer
// keeps the spring from deleting the object it is about to keep.
void SpringData::setFlatJoint(FlatJoint* flatJoint) {
    if (flatJoint == this->flatJoint()) return;
    delete this->flatJoint();
    setContactFlatJoint(flatJoint);
}

// The extra block holds either an event pointer or an event id, and eventIsId tells which, so both
// are always written together. The event itself is not owned: replacing it deletes nothing.
void SpringData::setEvent(AEBrokenSpring* event) {
    if (extra_ == nullptr && event == nullptr) return;
    extra().event.pointer = event;
    extra_->eventIsId = false;
}

// Answers alike before and after relinking: the stored id while the spring still waits for its
// event, then the id of the linked event, and 0 when there is none.
std::uint64_t SpringData::eventId() const {
    if (extra_ == nullptr) return 0;
    if (extra_->eventIsId) return extra_->event.id;
    return extra_->event.pointer != nullptr ? extra_->event.pointer->id() : 0;
}

void SpringData::setEventId(std::uint64_t id) {
    // An id of 0 names no event, which a spring without the block already answers.
    if (extra_ == nullptr && id == 0) return;
    extra().event.id = id;
    extra_->eventIsId = true;
}

const AE* SpringData::getEvent() const { return event(); }

kavoro::DVect SpringData::getForce(bool imperial) const {
    return imperial::scaled(force(), imperial, imperial::kPoundsForcePerNewton);
}

kavoro::DVect SpringData::getPreviousForce(bool imperial) const {
    return imperial::scaled(previousForce(), imperial, imperial::kPoundsForcePerNewton);
}

const IJointProp* SpringData::getJointProperties() const { return joint(); }

int SpringData::getJointId() const { return joint() != nullptr ? joint()->jointNumber : 0; }

double SpringData::getPorePressure(bool imperial) const { return imperial::pressure(porePressure(), imperial); }

kavoro::DVect SpringData::getJointNormal() const { return joint() != nullptr ? joint()->normal : kavoro::DVect(); }

double SpringData::getTemperature(bool imperial) const { return imperial::temperature(temperature_, imperial); }

double SpringData::getAperture(bool imperial) const {
    return imperial::scaled(aperture(), imperial, imperial::kInchesPerMetre);
}

const IFlatJoint* SpringData::getFlatJoint() const { return flatJoint(); }

std::string SpringData::getJointName() const { return joint() != nullptr ? joint()->jointSetName : std::string(); }

// The part of the nodes' relative displacement across the normal. With n = (0, 0, 1) and u = (3,
// 4, 5), taking away n * 5 leaves (3, 4, 0), a shear of 5. The joint's normal is used as it is and
// must have unit length; both nodes must be present. Imperial results are in feet, unlike the
// aperture, which is in inches.
double SpringData::getShearDisplacement(bool imperial, const INode* first, const INode* second) const {
    kavoro::DVect n;
    if (const JointProp* joint = this->joint()) {
        n = joint->normal;
    } else {
        // A zero-length direction stays zero rather than dividing by zero.
        n = first->getPosition(false) - second->getPosition(false);
        const double length = n.mag();
        if (length != 0.0) n /= length;
    }
    const kavoro::DVect u = first->getDisplacement(false) - second->getDisplacement(false);
    const double shear = (u - n * n.dot(u)).mag();
    return imperial::scaled(shear, imperial, imperial::kFeetPerMetre);
}

// Must match readStateFields field by field. The fixed part takes 230 bytes, or 254 with the
// contact point's three doubles, and the flat joint's data follows only when asked for.
void SpringData::writeState(QDataStream& out, int minorVersion, bool withContacts) const {
    writeVector(out, force());
    writeVector(out, previousForce());
    writeVector(out, springNormal());
    // A joint is saved as its index, which on reading is a position in the joint table, with -1
    // for none. The bool tells the reader whether a flat-joint header follows.
    out << static_cast<qint32>(joint() != nullptr ? joint()->index : -1) << (flatJoint() != nullptr)
        << static_cast<qint64>(eventId());
    out << jointNormalStiffness() << jointShearStiffness() << jointTensileStrength() << jointCohesion()
        << jointAperture() << aperture() << initialAperture() << impermeable() << jointApertureCopy();
    out << porePressure() << temperature_ << temperatureChange_ << strainEnergy() << accumulatedSlip() << breakTime();
    out << youngsModulusFactor() << tensileStrengthFactor() << ucsFactor() << fractureToughnessFactor();
    if (minorVersion >= kFirstMinorVersionWithContactPoint) writeVector(out, contactPoint());
    if (withContacts && flatJoint() != nullptr) flatJoint()->packData(out);
}

// Values go through locals because many of them live in blocks that a spring may do without, or in
// the shared joint block, which takes all its values at once. Returns whether the record announces
// a flat joint, which the caller then reads.
bool SpringData::readStateFields(QDataStream& in, const std::vector<JointProp*>& joints, int minorVersion) {
    readVector(in, liveState().force);
    kavoro::DVect previousForce;
    kavoro::DVect springNormal;
    readVector(in, previousForce);
    readVector(in, springNormal);
    qint32 jointIndex = -1;
    bool hasFlatJoint = false;
    qint64 eventId = 0;
    in >> jointIndex >> hasFlatJoint >> eventId;
    JointState j;
    double aperture = 0.0;
    in >> j.normalStiffness >> j.shearStiffness >> j.tensileStrength >> j.cohesion >> j.aperture >> aperture >>
        j.initialAperture >> j.impermeable >> j.apertureCopy;
    double strainEnergy = 0.0, accumulatedSlip = 0.0, breakTime = 0.0;
    double factors[4] = {0.0, 0.0, 0.0, 0.0};
    in >> liveState().porePressure >> temperature_ >> temperatureChange_ >> strainEnergy >> accumulatedSlip >>
        breakTime;
    in >> factors[0] >> factors[1] >> factors[2] >> factors[3];
    // Values at their defaults leave a spring without the extra block.
    if (extra_ != nullptr || !zeroBits(previousForce)) extra().previousForce = previousForce;
    storeAperture(aperture);
    setSpringNormal(springNormal);
    setStrainEnergy(strainEnergy);
    setAccumulatedSlip(accumulatedSlip);
    setBreakTime(breakTime);
    setVariabilityFactors(factors[0], factors[1], factors[2], factors[3]);
    // A version 7 record ends before the point, and the caller asked for the shorter block; from
    // version 8 on the three doubles are there.
    if (minorVersion >= kFirstMinorVersionWithContactPoint) {
        kavoro::DVect point;
        readVector(in, point);
        setContactPoint(point);
    }
    // With three joint properties the valid indices are -1 to 2. Checked before the table is read.
    if (jointIndex < -1 || jointIndex >= static_cast<qint64>(joints.size()))
        throw kavoro::Exception(QStringLiteral("Spring %1 refers to joint property %2 of %3."), static_cast<qint64>(id()),
                                jointIndex, static_cast<qint64>(joints.size()));
    j.joint = jointIndex >= 0 ? joints[static_cast<std::size_t>(jointIndex)] : nullptr;
    setRowCurrent(false);
    const JointState defaults;
    // A spring with no joint and only default values gets no block. One that already has a block
    // must take the new values even when they are defaults, or the old ones would remain.
    const bool jointValues = j.normalStiffness != defaults.normalStiffness ||
                             j.shearStiffness != defaults.shearStiffness ||
                             j.tensileStrength != defaults.tensileStrength || j.cohesion != defaults.cohesion ||
                             j.aperture != defaults.aperture || j.initialAperture != defaults.initialAperture ||
                             j.apertureCopy != defaults.apertureCopy || j.impermeable != defaults.impermeable;
    if (jointState_ != nullptr || j.joint != nullptr || jointValues) shareJointState(j);
    // The event lists are restored after the springs; the id waits here to be relinked.
    if (eventId != 0)
        setEventId(static_cast<std::uint64_t>(eventId));
    else
        setEvent(nullptr);
    return hasFlatJoint;
}

QByteArray SpringData::packData(bool full, std::int64_t end1, std::int64_t end2) const {
    return packData(full, end1, end2, recordMinorVersion());
}

QByteArray SpringData::packData(bool full, std::int64_t end1, std::int64_t end2, int minorVersion) const {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    prepare(out);
    // A full record starts with the core fields and ends with the flat joint's data; otherwise
    // only the state is written.
    if (full) writeCoreRecord(out, end1, end2);
    writeState(out, minorVersion, full);
    return data;
}

// Reads what packData wrote, so full and minorVersion must be those it was packed with. False
// means the stream ran short, and the spring may then hold only part of the record.
bool SpringData::readData(bool full, const std::vector<JointProp*>& joints, std::istream& in,
                          SpringReadBuffers& buffers, int minorVersion) {
    if (full) {
        readCoreRecord(in, buffers);
        // readCoreRecord returns nothing, so its failure is seen only here.
        if (in.fail()) return false;
    }
    const std::size_t stateSize =
        minorVersion >= kFirstMinorVersionWithContactPoint ? kStateRecordSizeWithContact : kStateRecordSize;
    if (!readBlock(in, buffers.partB, stateSize)) return false;
    bool hasFlatJoint = false;
    {
        BlockStream block(buffers.partB);
        hasFlatJoint = readStateFields(*block, joints, minorVersion);
    }
    if (!hasFlatJoint) {
        // A spring read over an earlier state drops the flat joint it had.
        setFlatJoint(nullptr);
        return true;
    }
    if (!readBlock(in, buffers.flatJointHeader, FlatJoint::kHeaderSize)) return false;
    auto* flatJoint = new FlatJoint(0);
    // The spring owns the new flat joint before anything more is read, so neither an early return
    // nor an exception below leaks it.
    setFlatJoint(flatJoint);
    int count = 0;
    {
        BlockStream block(buffers.flatJointHeader);
        count = flatJoint->readHeader(*block);
    }
    // Tested before the contacts are sized: 65536 is still accepted, 65537 is not.
    if (count < 0 || count > kMaxContacts)
        throw kavoro::Exception(QStringLiteral("Spring %1 has an invalid flat-joint contact count %2."),
                                static_cast<qint64>(id()), count);
    flatJoint->resizeContacts(count);
    for (std::size_t i = 0; i < flatJoint->contacts.size(); ++i) {
        if (!readBlock(in, buffers.flatJointContact, FJcontact::kPackedSize)) return false;
        BlockStream block(buffers.flatJointContact);
        FJcontact contact;
        contact.readData(*block);
        flatJoint->contacts.setContact(i, contact);
    }
    // The record holds both arms of each contact; those of a disc are kept as one again.
    flatJoint->contacts.settleArms();
    flatJoint->recountBroken();
    return true;
}

// ---------------------------------------------------------------- SpringML

SpringML::SpringML() = default;

// The model's data goes back to the model here, while the link to the model still exists; ~Spring
// deletes that link later.
SpringML::~SpringML() {
    if (recordList() != nullptr) clearRecordList();
    if (ISpringModel* model = springModel()) model->releaseSpringData(storedModelData());
    // The block itself goes with the SpringData part.
    if (extra_ != nullptr) delete extra_->jIntegral;
}

void SpringML::setJIntegralNeighbourhood(std::unique_ptr<JIntegralNeighbourhood> neighbourhood) {
    if (extra_ == nullptr && neighbourhood == nullptr) return;
    Extra& e = extra();
    // extra() comes before release(), so if allocating the block throws, the argument still owns
    // the neighbourhood.
    delete e.jIntegral;
    e.jIntegral = neighbourhood.release();
}

QString SpringML::getTypeName() const { return QStringLiteral("SpringML"); }

const void* SpringML::convertToType(kavoro::TType type) const {
    switch (type) {
    case SpringData::typeId:
    case kavoro::IThing::typeId:
    case kavoro::Thing::typeId:
    case kavoro::ThingID::typeId:
        return static_cast<const SpringData*>(this);
    case typeId:
        return this;
    case ISpring::typeId:
        return static_cast<const ISpring*>(this);
    default:
        return nullptr;
    }
}

void* SpringML::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const SpringML*>(this)->SpringML::convertToType(type));
}

// Takes ownership of the whole list. Passing the present head changes nothing; without that test
// the list would be freed and then kept.
void SpringML::setRecordList(SpringRecord* head) {
    if (head == recordList()) return;
    clearRecordList();
    if (head != nullptr) extra().recordList = head;
}

void SpringML::clearRecordList() {
    if (extra_ == nullptr) return;
    deleteRecords(extra_->recordList);
    extra_->recordList = nullptr;
}

kavoro::DVect SpringML::getCrackPosition(bool imperial) const {
    return imperial::scaled(crackPosition(), imperial, imperial::kFeetPerMetre);
}

// With onlyIfUnset the first value stays: 5 and then 7 leaves 5, while 7 without it replaces the
// 5. The flag tells a counter that was set from one that was not, whatever its value.
void SpringML::setCounter(const int& value, bool onlyIfUnset) {
    if (onlyIfUnset && hasFlag(springflags::kCounterSet)) return;
    addFlags(springflags::kCounterSet);
    counter_ = value;
}

QByteArray SpringML::packData(bool full, std::int64_t end1, std::int64_t end2) const {
    return packData(full, end1, end2, recordMinorVersion());
}

QByteArray SpringML::packData(bool full, std::int64_t end1, std::int64_t end2, int minorVersion) const {
    // Without full the record is the SpringML tail alone, with no state part before it.
    QByteArray data = full ? SpringData::packData(true, end1, end2, minorVersion) : QByteArray();
    // Append makes the stream start after the bytes already packed; without it the tail would
    // overwrite the core fields.
    QDataStream out(&data, QIODevice::WriteOnly | QIODevice::Append);
    prepare(out);
    // These five take 4 + 8 + 1 + 8 + 1 = 22 bytes, which readTail asks for as one block.
    out << static_cast<qint32>(counter_) << valueG() << flagH() << bulkFactor() << flagI();
    ISpringModel* model = springModel();
    if (model == nullptr) {
        // A null string is written as a byte count of all ones. No size or data follows it, and
        // readTail stops there too.
        out << QString();
        return data;
    }
    out << QString::fromWCharArray(model->getName());
    const int size = model->getDataSize();
    out << static_cast<qint32>(size);
    if (size > 0) {
        if (const void* modelData = storedModelData()) {
            // Copies the object as it lies in memory, with no byte-order conversion, so it comes
            // back intact only where the layout is the same.
            out.writeRawData(static_cast<const char*>(modelData), size);
        } else {
            // A spring whose model gave it no data object still writes the size it promised.
            const QByteArray zeros(size, '\0');
            out.writeRawData(zeros.constData(), size);
        }
    }
    return data;
}

bool SpringML::readData(bool full, const std::vector<JointProp*>& joints, std::istream& in,
                        SpringReadBuffers& buffers) {
    // Without a facade no model is found; the saved model data is then read and dropped.
    return readData(full, joints, in, buffers, recordMinorVersion(), [](const QString& name) -> ISpringModel* {
        LatticeInterface* facade = LatticeInterface::me_;
        return facade != nullptr ? facade->springModel(name) : nullptr;
    });
}

// Reads the counter block, then the model's name, data size and data, each length before the bytes
// it announces. The lookup is a plain function with a context pointer, which is handed to it
// untouched.
bool SpringML::readTail(std::istream& in, SpringReadBuffers& buffers,
                        ISpringModel* (*lookup)(void*, const QString&), void* context) {
    if (!readBlock(in, buffers.partD, kTailFixedSize)) return false;
    {
        BlockStream block(buffers.partD);
        qint32 counter = 0;
        double valueG = 0.0, bulkFactor = 0.0;
        bool flagH = false, flagI = false;
        *block >> counter >> valueG >> flagH >> bulkFactor >> flagI;
        // Stored directly and not through setCounter, which would mark the counter as set; that
        // flag comes with the core record.
        counter_ = counter;
        setBulkFactor(bulkFactor);
        setValueG(valueG);
        setFlagH(flagH);
        setFlagI(flagI);
    }
    // The model name: a byte count (all ones for a null name), then UTF-16 characters.
    if (!readBlock(in, buffers.partD, 4)) return false;
    quint32 nameBytes = 0;
    {
        BlockStream block(buffers.partD);
        *block >> nameBytes;
    }
    // Remembered because a data object must be released by the model it belongs to, also after the
    // spring has changed models.
    ISpringModel* previous = springModel();
    if (nameBytes == 0xFFFFFFFFu) {
        if (previous != nullptr) previous->releaseSpringData(storedModelData());
        setSpringModel(nullptr);
        storeModelData(nullptr);
        return true;
    }
    // Each character takes two bytes, so an odd count cannot be a name.
    if (nameBytes % 2 != 0 || nameBytes > kMaxModelNameBytes)
        throw kavoro::Exception(QStringLiteral("Spring %1 has an invalid spring-model name length %2."),
                                static_cast<qint64>(id()), nameBytes);
    if (!readBlock(in, buffers.partD, nameBytes)) return false;
    QString name(static_cast<qsizetype>(nameBytes / 2), Qt::Uninitialized);
    for (quint32 i = 0; i < nameBytes / 2; ++i) {
        // The high byte comes first, as the stream wrote it: 0x00 0x41 becomes 0x0041, the letter
        // A.
        const auto high = static_cast<unsigned char>(buffers.partD[2 * i]);
        const auto low = static_cast<unsigned char>(buffers.partD[2 * i + 1]);
        name[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>((high << 8) | low));
    }
    if (!readBlock(in, buffers.partD, 4)) return false;
    qint32 size = 0;
    {
        BlockStream block(buffers.partD);
        *block >> size;
    }
    ISpringModel* model = lookup(context, name);
    // The stored size must match the model's own, since the bytes are copied over its object
    // below. For a name with no model there is nothing to compare, and only the limits that follow
    // apply.
    if (model != nullptr && size != model->getDataSize())
        throw kavoro::Exception(QStringLiteral("Spring model data size buffer is greated than allocated buffer'%1'"),
                                name);
    if (size < 0 || size > kMaxModelDataBytes)
        throw kavoro::Exception(QStringLiteral("Spring %1 has an invalid spring-model data size %2."),
                                static_cast<qint64>(id()), size);
    // Read even when no model was found, so that the stream stands at the next record.
    if (!readBlock(in, buffers.partD, static_cast<std::size_t>(size))) return false;
    // The same model keeps its data object and only gets new contents. Another one has the old
    // object released by its owner first, and the stored pointer cleared, so that the new model
    // never sees foreign data.
    if (model != previous) {
        if (previous != nullptr) previous->releaseSpringData(storedModelData());
        storeModelData(nullptr);
        setSpringModel(model);
    }
    if (model == nullptr) return true;
    // A restored spring has no data object yet: it gets one as a newly built spring does.
    if (storedModelData() == nullptr) storeModelData(model->createSpringData());
    // The size was compared with the model's own above, so the copy stays within its object. A
    // model that gives no object leaves the bytes unused.
    if (void* modelData = storedModelData(); size > 0 && modelData != nullptr)
        std::memcpy(modelData, buffers.partD.data(), static_cast<std::size_t>(size));
    return true;
}

} // namespace voduzavavedur
