#pragma once
// The springs of the lattice.  A spring joins two nodes and carries the mechanical state of
// that bond; once broken it is a microcrack that may hold a fluid joint.
//
//   Spring      identity, end nodes, flags, broken state; answers zero or empty for all data
//   SpringData  the constitutive state (abstract)
//   SpringML    the lattice spring, an element of the lattice's spring list
//
// Kernels use the inline accessors, which are plain member reads; ISpring is the view of plot
// items and exports.  What every step reads and writes of a spring, its force and pore
// pressure (SpringData::LiveState), is kept in the spring's companion in the spring pool
// (kavoro::BlockMemory::companionOf), found from the spring's address: the companions of
// springs made one after the other lie one after the other, so that the step of intact rock,
// once the springs are vouched for (noteRowStateWrite), reads and dirties 32 bytes a spring in a
// stream instead of a line of each object.  Springs therefore live in the pool alone (a data
// spring made elsewhere throws).  The members that a visit reads besides (facet link, end
// nodes, flags and marks, temperature change) lie side by side in one 32-byte run that starts
// kVisitedOffset bytes into the object, across the classes' boundary; a lattice spring's size
// is a whole number of 32 bytes and the pool starts its slots on 32 bytes, so that the run
// never straddles two lines.  The links of the other blocks and the values that only set-up
// passes, the kernels of broken and joint springs, the fluid network, saving and exports touch
// lie after it or in blocks of their own.
//
// Spring records (model-state file and MPI gathers) are big-endian QDataStream bytes in up to
// four parts that follow each other directly:
//   A  identity: id, end node 1, end node 2 (int64 each), flags (uint32), broken, face area
//   B  state: forces, normal, joint index, flat-joint and event links, joint values, pressure,
//      temperatures, energies, break time, the four variability factors and, in files of
//      minor version 8 and later, the contact point
//   C  flat-joint contacts, present only when part B says the spring has a flat joint
//   D  tail of lattice springs: counter, value G, flag H, bulk factor, flag I, the spring
//      model's name (null without a model) and, with a model, its data size and data bytes

#include "lattice/ispring.h"
#include "lattice/writeepoch.h"
#include "pelmar005_64/blockmemory.h"
#include "pelmar005_64/thing.h"

#include <QByteArray>

#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <type_traits>
#include <vector>

class AEBrokenSpring;
class QDataStream;

namespace voduzavavedur {

class Archive;
class FJoint;
class FluidJoint;
class Lattice;
struct MaterialRecord;
struct SeamPorePressure;
class FlatJoint;
class JointProp;
struct JIntegralNeighbourhood;

// Meanings of the spring flag word's bits.
namespace springflags {
// Takes no part in the mechanics.
inline constexpr std::uint32_t kSkipMech = 0x1;
// Stimulated-area bookkeeping marks.
inline constexpr std::uint32_t kAreaMark1 = 0x2;
inline constexpr std::uint32_t kAreaMark2 = 0x4;
inline constexpr std::uint32_t kAreaMark3 = 0x8;
inline constexpr std::uint32_t kAreaMark4 = 0x10;
// The joint has slipped.
inline constexpr std::uint32_t kJointSlipped = 0x20;
// Marked for removal by core removal; the excavation in core mode deletes it.
inline constexpr std::uint32_t kMarkedForRemoval = 0x40;
inline constexpr std::uint32_t kUnbreakable = 0x100;
// Counted in its cluster's fracture-area tally: as a broken spring, as a joint spring.
inline constexpr std::uint32_t kTensionAreaTallied = 0x200;
inline constexpr std::uint32_t kJointAreaTallied = 0x400;
// Set by core removal; such springs take the borehole pressure.
inline constexpr std::uint32_t kCoreBoundary = 0x800;
// A seam has applied its in-situ stress to the spring.
inline constexpr std::uint32_t kSeamStressApplied = 0x1000;
inline constexpr std::uint32_t kInitialCrackPropagation = 0x2000;
inline constexpr std::uint32_t kInactive = 0x4000;
inline constexpr std::uint32_t kInsideLiner = 0x8000;
inline constexpr std::uint32_t kBoundaryLiner = 0x10000;
inline constexpr std::uint32_t kImpermeableJoint = 0x20000;
inline constexpr std::uint32_t kSubLattice = 0x80000;
inline constexpr std::uint32_t kFlag20 = 0x100000;
// The microcrack counter was stored.
inline constexpr std::uint32_t kCounterSet = 0x200000;
inline constexpr std::uint32_t kExcludeFromSubLattice = 0x400000;
inline constexpr std::uint32_t kDepleted = 0x800000;
// The joint is open.
inline constexpr std::uint32_t kJointOpen = 0x1000000;
// Springs whose state sends them the general way of the force-displacement step, whatever
// the row of constants they share.
inline constexpr std::uint32_t kGeneralWay = kInactive | kSkipMech | kCoreBoundary | kSubLattice;
} // namespace springflags

// One entry of a spring's record list: a key, the head of its own chain of sub-records and
// the next entry.  The list owns its entries and their chains.
struct SpringRecord {
    int key = 0;
    SpringRecord* chain = nullptr;  // owned
    SpringRecord* next = nullptr;   // owned
};

// Buffers for reading spring records block by block; sized on first use from a freshly
// packed spring and reused for every record of a section.
struct SpringReadBuffers {
    std::vector<char> partA;
    std::vector<char> partB;
    std::vector<char> flatJointHeader;
    std::vector<char> flatJointContact;
    std::vector<char> partD;
};

class Spring : public kavoro::ThingID, public ISpring {
public:
    static constexpr kavoro::TType typeId = 1252069565;
    // Bytes of the identity part of a spring record.
    static constexpr int kCoreRecordSize = 37;

    // Id -1, both end nodes 0, no flags, intact, no face area, no model.
    Spring();
    // Deletes the facet and model blocks (not the model's data, which the model releases).
    ~Spring() override;
    Spring(const Spring&) = delete;
    Spring& operator=(const Spring&) = delete;

    // Springs of every class live in the spring pool, which gives each a companion for the
    // data classes' live state; the blocks springs link are kept in a pool of their own.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static kavoro::BlockMemory& pool();
    static kavoro::BlockMemory& blockPool();

    // ---- IThing ----
    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    quint64 getID() const override { return ThingID::getID(); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;

    // ---- Class operations ----
    // Stores or restores id, end nodes, face area, flags and broken through the archive.
    virtual void archiveData(Archive& ar);
    // True for sub-lattice springs (flag 0x80000).
    bool isSubLatticeSpring() const { return (flags_ & springflags::kSubLattice) != 0; }
    void setId(std::uint32_t id) { setID(id); }
    // The full 64-bit id (restores and MPI renumbering).
    void setId64(std::int64_t id) { setID(static_cast<quint64>(id)); }
    // Kept in the ThingID part, whose id is the spring's own.
    std::int64_t id() const { return static_cast<std::int64_t>(ThingID::getID()); }
    // End node indices are kept in 32 bits; an index outside them throws kavoro::Exception.
    void setEnd1(std::int64_t node) {
        const std::int32_t end = narrowEnd(node);
        if (end != end1_) noteEndWrite();
        end1_ = end;
        clearRowMark();
    }
    void setEnd2(std::int64_t node) {
        const std::int32_t end = narrowEnd(node);
        if (end != end2_) noteEndWrite();
        end2_ = end;
        clearRowMark();
    }
    // What a list of the springs' ends can tell its freshness by (see WriteEpoch): every change
    // of a spring's end in the process is noted, so that a list taken from the springs while
    // endWriteEpoch() returned an epoch still holds their ends for as long as later settles
    // return it.  The spring loop leaves a node's motion to its last spring by such a list.
    static void noteEndWrite() { endWrites_.note(); }
    // Called by one thread while no loop writes springs.
    static std::uint64_t settleEndWrites() { return endWrites_.settle(); }
    static std::uint64_t endWriteEpoch() { return endWrites_.epoch(); }
    // True while the intact-rock arrays' row still describes the spring: set by the arrays
    // when they give it a row, cleared by every write of what a row depends on or the arrays
    // copy (ends, broken state, face area, contact point, spring model, joint record, flat
    // joint, fixed normal, fluid joint, variability multipliers).  The step checks the flags'
    // general-way bits and the end nodes itself.
    bool rowCurrent() const { return rowMark_ == kIntactRowMark; }
    void setRowCurrent(bool current) { storeRowMark(current ? kIntactRowMark : 0); }
    // The same for the row of the flat-joint arrays (FlatJointArrays), cleared by the same
    // writes.  The mark names the arrays whose row vouches for the spring, so that the arrays
    // of the other kind, which may be built later, take the mark over rather than share it.
    bool flatJointRowCurrent() const { return rowMark_ == kFlatJointRowMark; }
    void setFlatJointRowCurrent(bool current) { storeRowMark(current ? kFlatJointRowMark : 0); }
    // And for the row of the joint-spring arrays (JointSpringArrays).
    bool jointRowCurrent() const { return rowMark_ == kJointRowMark; }
    void setJointRowCurrent(bool current) { storeRowMark(current ? kJointRowMark : 0); }
    // The values of the row mark (the last byte of endsAndMarks()).
    static constexpr std::uint8_t kIntactRowMark = 1;
    static constexpr std::uint8_t kFlatJointRowMark = 2;
    static constexpr std::uint8_t kJointRowMark = 3;
    // True when the spring's ends, read as 32-bit indices, are end1 and end2.
    bool endsAre(std::uint32_t end1, std::uint32_t end2) const {
        return static_cast<std::uint32_t>(end1_) == end1 && static_cast<std::uint32_t>(end2_) == end2;
    }
    // The first byte of the run of kVisitedBytes bytes that holds what a visit of the spring
    // reads besides the live state (facet link, ends, flags and marks; the temperature change of
    // the data classes).
    const char* visitedBytes() const { return reinterpret_cast<const char*>(&facet_); }
    static constexpr std::size_t kVisitedOffset = 32;
    static constexpr std::size_t kVisitedBytes = 32;
    std::int64_t end1() const { return end1_; }
    std::int64_t end2() const { return end2_; }
    // The 16 bytes from end 1 on, for a test of the ends, flags and row mark in one compare:
    // end 1 and end 2 (4 bytes each, end 1 first), then the flags (4 bytes), the broken,
    // option and factor bytes and the row mark (0 or one of the k...RowMark values) in the
    // last byte.
    const char* endsAndMarks() const { return reinterpret_cast<const char*>(&end1_); }
    void setFlags(std::uint32_t flags) { storeFlags(flags); }
    std::uint32_t flags() const { return flags_; }
    bool hasFlag(std::uint32_t mask) const { return (flags_ & mask) != 0; }
    // Where the flags are kept, for loops that ask for their cache line ahead.
    const std::uint32_t* flagsAddress() const { return &flags_; }
    void addFlags(std::uint32_t mask) { storeFlags(flags_ | mask); }
    void removeFlags(std::uint32_t mask) { storeFlags(flags_ & ~mask); }
    // Counts the writes in the process that changed what a fluid joint copies of its spring
    // (FJoint::refreshSpringState): the inactive bits of a spring's flags, a spring's bulk factor
    // or connectivity path, and a cluster's kind read from a saved state.  While the count and a
    // network's joint list stay as they were at a refresh of every joint, the joints' copies
    // still hold what a refresh would give them.
    static std::uint64_t fluidStateWrites() { return fluidStateWrites_.load(std::memory_order_relaxed); }
    static void noteFluidStateWrite() { fluidStateWrites_.fetch_add(1, std::memory_order_relaxed); }
    // What the arrays of intact and flat-joint springs can tell by whether a step must check
    // each spring's mark, general-way flags and ends (see WriteEpoch): every write in the
    // process that may take a spring off the row its mark vouches for is noted (a row mark
    // cleared or taken over, flags whose general-way or unbreakable bits change, a spring made,
    // or one deleted while it held a row mark), so that springs found holding their rows by a
    // step that began at a settle still hold them while later settles return that epoch.  A
    // spring that moves to another position of the list is not a write here: the list's owner
    // reports it (SpringList::changeCount).
    static void noteRowStateWrite() { rowStateWrites_.note(); }
    // Every write in the process of a spring's joint or flat-joint record is noted, so that a
    // list of the springs that carry one can tell cheaply that it may be out of date (see
    // WriteEpoch).  Called by one thread while no loop writes springs.
    static void noteJointWrite() { jointWrites_.note(); }
    static std::uint64_t settleJointWrites() { return jointWrites_.settle(); }
    // Called by one thread while no loop writes springs.
    static std::uint64_t settleRowStateWrites() { return rowStateWrites_.settle(); }
    bool broken() const { return broken_; }
    void setFaceArea(double area) {
        clearRowMark();
        if (facetValues() != nullptr || !zeroBits(area)) facet().area = area;
    }
    // The face area (m2) by address, as the state block of the spring.
    const double* getFaceArea() const {
        const Facet* values = facetValues();
        return values != nullptr ? &values->area : &kZeroArea;
    }
    double faceArea() const {
        const Facet* values = facetValues();
        return values != nullptr ? values->area : 0.0;
    }
    ISpringModel* springModel() const { return model_ != nullptr ? model_->model : nullptr; }
    void setSpringModel(ISpringModel* model) {
        clearRowMark();
        if (model_ != nullptr || model != nullptr) modelLink().model = model;
    }
    // Stores the extra value G (lattice springs; the others ignore it).
    virtual void setValueG(const double& value) {}
    // Label text of sub-lattice springs; empty for the others.
    virtual std::string labelText() const { return std::string(); }
    // Stores the data object of the spring's model (lattice springs; the others ignore it).
    virtual void setSpringModelData(void* data) {}
    bool optionByte() const { return optionByte_; }
    void setOptionByte(bool on) { optionByte_ = on; }

    // Part A of a spring record: id, the given end nodes, flags, broken, face area.
    QByteArray packCoreRecord(std::int64_t end1, std::int64_t end2) const;
    // Reads part A into this spring; the stream's failure state reports a short read.
    void readCoreRecord(std::istream& in, SpringReadBuffers& buffers);

    // ---- ISpring ----
    std::uint64_t getId() const override { return ThingID::getID(); }
    std::int64_t getEnd1() const override { return end1_; }
    std::int64_t getEnd2() const override { return end2_; }
    const AE* getEvent() const override { return nullptr; }
    std::string getJointName() const override { return std::string(); }
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    std::int64_t getNode1Index() const override { return end1_; }
    std::int64_t getNode2Index() const override { return end2_; }
    bool isBroken() const override { return broken_; }
    void setBroken(bool broken) override {
        broken_ = broken;
        clearRowMark();
    }
    bool isInitialCrackPropagation() const override { return hasFlag(springflags::kInitialCrackPropagation); }
    bool isFlag20Set() const override { return hasFlag(springflags::kFlag20); }
    bool isExcludedFromSubLattice() const override { return hasFlag(springflags::kExcludeFromSubLattice); }
    std::uint32_t getFlags() const override { return flags_; }
    bool isUnbreakable() const override { return hasFlag(springflags::kUnbreakable); }
    bool isInactive() const override { return hasFlag(kInactiveBits); }
    const double* getStateBlock() const override { return getFaceArea(); }
    void setExtraValue(const double& value) override { setValueG(value); }

    // The facet block itself, or the flat joint that takes its place (null when there is
    // neither), for asking for its cache line ahead of a visit.
    const void* facetBlock() const { return reinterpret_cast<const void*>(facet_ & ~kFlatJointTag); }
    // The flat joint when the facet link holds it itself (no facet block), else null: found
    // without a load beyond the spring's visited line, for the fetches ahead of a visit.
    FlatJoint* linkedFlatJoint() const {
        return (facet_ & kFlatJointTag) != 0 ? reinterpret_cast<FlatJoint*>(facet_ & ~kFlatJointTag) : nullptr;
    }

protected:
    // Writes part A to out.
    void writeCoreRecord(QDataStream& out, std::int64_t end1, std::int64_t end2) const;
    // Reads part A from in.
    void readCoreFields(QDataStream& in);

    // True for +0.0 (and vectors of it) alone: a -0.0 is kept in a block, so that every value
    // makes the trip through a record bit for bit.
    static bool zeroBits(double v) { return std::bit_cast<std::uint64_t>(v) == 0; }
    static bool zeroBits(const kavoro::DVect& v) { return zeroBits(v.x()) && zeroBits(v.y()) && zeroBits(v.z()); }

    // The contact point of a Voronoi spring's facet (m); (0, 0, 0) for the others.
    const kavoro::DVect& facetContactPoint() const {
        const Facet* values = facetValues();
        return values != nullptr ? values->contactPoint : kZeroPoint;
    }
    void setFacetContactPoint(const kavoro::DVect& point) {
        clearRowMark();
        if (facetValues() != nullptr || !zeroBits(point)) facet().contactPoint = point;
    }
    // The flat joint (owned by the data classes, which delete it).
    FlatJoint* contactFlatJoint() const {
        if (FlatJoint* flat = linkedFlatJoint()) return flat;
        const Facet* values = facetValues();
        return values != nullptr ? values->flatJoint : nullptr;
    }
    void setContactFlatJoint(FlatJoint* flatJoint) {
        clearRowMark();
        noteJointWrite();
        if (Facet* values = facetValues()) {
            values->flatJoint = flatJoint;
        } else {
            facet_ = flatJoint != nullptr ? reinterpret_cast<std::uintptr_t>(flatJoint) | kFlatJointTag : 0;
        }
    }
    // The data object of the spring's model, kept with the model (lattice springs).
    void* storedModelData() const { return model_ != nullptr ? model_->data : nullptr; }
    void storeModelData(void* data) {
        if (model_ != nullptr || data != nullptr) modelLink().data = data;
    }

private:
    // Where the spring's ends touch: the facet of a spring built from Voronoi cells, or the
    // contacts of a flat joint.  Plain lattice springs have neither, so the values live in a
    // block of their own, made on the first value other than +0 or null.  A spring whose face
    // area and contact point are +0 but that holds a flat joint (the usual flat-joint spring)
    // keeps no block: its link holds the flat joint's address with kFlatJointTag set (a flat
    // joint starts on a cache line, so the bit is free).
    struct Facet {
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;

        double area = 0.0;              // m2
        kavoro::DVect contactPoint;     // m
        FlatJoint* flatJoint = nullptr; // owned by the spring's data part
    };
    // node as an end index, or a throw when 32 bits cannot hold it.
    static std::int32_t narrowEnd(std::int64_t node) {
        if (node < INT32_MIN || node > INT32_MAX) [[unlikely]]
            endOutOfRange(node);
        return static_cast<std::int32_t>(node);
    }
    [[noreturn]] static void endOutOfRange(std::int64_t node);
    // The flag bits of isInactive().
    static constexpr std::uint32_t kInactiveBits = springflags::kInactive | springflags::kSkipMech;
    // Every write of the flags: counts the write when it changes the inactive bits, marks it
    // when it changes the general-way bits or the unbreakable one, which keeps a spring off the
    // flat-joint arrays' rows.  A write of the flags the spring holds already
    // leaves its line clean (the joint visits set their open bit every step).
    void storeFlags(std::uint32_t flags) {
        if (flags == flags_) return;
        if (((flags_ ^ flags) & kInactiveBits) != 0) noteFluidStateWrite();
        if (((flags_ ^ flags) & (springflags::kGeneralWay | springflags::kUnbreakable)) != 0) noteRowStateWrite();
        flags_ = flags;
    }
    inline static std::atomic<std::uint64_t> fluidStateWrites_{0};
    // See noteRowStateWrite.
    inline static WriteEpoch rowStateWrites_;
    // See noteJointWrite.
    inline static WriteEpoch jointWrites_;
    // See noteEndWrite.
    inline static WriteEpoch endWrites_;
    // The user-defined spring model and the spring's data object of it; most models have none.
    struct ModelLink {
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;

        ISpringModel* model = nullptr;  // borrowed: the facade's model map holds the models
        void* data = nullptr;           // owned by the model, released with the spring
    };
    // The blocks, made when missing.  Only the worker that owns the spring writes them.
    static constexpr std::uintptr_t kFlatJointTag = 1;
    // The facet block, null when the link is empty or holds a flat joint alone.
    Facet* facetValues() const {
        return (facet_ & kFlatJointTag) != 0 ? nullptr : reinterpret_cast<Facet*>(facet_);
    }
    // The block, made when missing; a flat joint the link held moves into it.
    Facet& facet() {
        if (Facet* values = facetValues()) return *values;
        auto* values = new Facet;
        values->flatJoint = linkedFlatJoint();
        facet_ = reinterpret_cast<std::uintptr_t>(values);
        return *values;
    }
    ModelLink& modelLink() {
        if (model_ == nullptr) model_ = new ModelLink;
        return *model_;
    }
    // What the absent facet answers.
    static const double kZeroArea;
    static const kavoro::DVect kZeroPoint;

    ModelLink* model_ = nullptr;   // owned; null: no model, no data
    // The visited run starts here (see visitedBytes); the facet's link is read by visits of
    // Voronoi springs, whose force acts at the facet's contact point.
    // Owned facet block, or a flat joint's address with kFlatJointTag (see Facet); 0: face area
    // 0, contact point (0, 0, 0), no flat joint.
    std::uintptr_t facet_ = 0;
    std::int32_t end1_ = 0;
    std::int32_t end2_ = 0;
    std::uint32_t flags_ = 0;
    bool broken_ = false;
    bool optionByte_ = false;

protected:
    // Two bits per spatial-variability multiplier of the data classes, kept here in the
    // padding after the flags (see SpringData::kFactorZero).
    std::uint8_t factorCodes_ = 0;
    // Which arrays' row vouches for the spring (0, kIntactRowMark, kFlatJointRowMark or
    // kJointRowMark): see rowCurrent(), flatJointRowCurrent() and jointRowCurrent(); in the last
    // byte of padding after the flags.
    std::uint8_t rowMark_ = 0;
    // Every write of what a row depends on or the arrays copy clears the mark.
    void clearRowMark() { storeRowMark(0); }
    // Every write of the mark: noted (noteRowStateWrite) when a row mark goes or is taken over.
    void storeRowMark(std::uint8_t mark) {
        if (rowMark_ != 0 && mark != rowMark_) noteRowStateWrite();
        rowMark_ = mark;
    }
};

class SpringData : public Spring {
public:
    static constexpr kavoro::TType typeId = 1269895357;
    // Bytes of part B of a spring record, before and from minor version 8 of the file on.
    static constexpr int kStateRecordSize = 230;
    static constexpr int kStateRecordSizeWithContact = 254;

    // Every value zero, impermeable, no joint, no flat joint, no event.
    SpringData();
    // Deletes the flat joint.
    ~SpringData() override;

    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;
    void archiveData(Archive& ar) override {}

    // ---- Class operations of the data classes ----
    void setValueG(const double& value) override = 0;
    virtual FJoint* fluidJoint() const = 0;
    virtual void setFluidJoint(FJoint* joint) = 0;
    virtual void setBulkFactor(const double& factor) = 0;
    virtual double bulkFactor() const = 0;
    virtual int nearBrokenCount() const = 0;
    virtual double valueG() const = 0;
    // Replaces the record list; the spring takes ownership of head.
    virtual void setRecordList(SpringRecord* head) = 0;
    virtual SpringRecord* recordList() const = 0;

    // The most sets of joint values kept in the table of shared joint blocks.  Springs given
    // values that are all different (apertures drawn one by one) would gain nothing from it, so
    // once it is full further values get blocks of their own, as a write does.
    static constexpr std::size_t kSharedJointBlockLimit = 4096;

    // Marks the spring as crossing joint: stores the joint, first as joint aperture (and its
    // copy), second and third as joint normal and shear stiffness, the joint's tensile
    // strength and cohesion; sets (never clears) the flags of the three options that are
    // true; stores aperture as aperture and initial aperture and the impermeable option.
    void setJoint(JointProp* joint, const double& first, const double& second, const double& third,
                  bool initialCrackPropagation, const double& aperture, bool impermeable, bool excludeFromSubLattice);

    // With full: part A with the given end nodes, part B and, with a flat joint, part C;
    // without: part B alone.  Part B carries the contact point when minorVersion is above 7;
    // the default is the minor version of the file being saved or read.
    QByteArray packData(bool full, std::int64_t end1, std::int64_t end2) const;
    QByteArray packData(bool full, std::int64_t end1, std::int64_t end2, int minorVersion) const;
    // Reads what packData wrote, block by block: part A when full, part B, then part C when
    // part B says there is a flat joint.  The joint index of part B is looked up in joints
    // (-1: no joint).  A short read sets the stream's fail and end-of-file states (throwing
    // when the stream throws); a joint index outside joints or a bad contact count throws
    // kavoro::Exception.  Returns false when the stream failed.
    bool readData(bool full, const std::vector<JointProp*>& joints, std::istream& in, SpringReadBuffers& buffers,
                  int minorVersion);

    // What every step reads and writes of the spring, in its companion in the spring pool: the
    // force on end 2 (N) and the pore pressure (Pa), the force's z and the pressure side by side
    // for the loops that read them as one pair.
    struct LiveState {
        kavoro::DVect force;
        double porePressure = 0.0;
    };
    // Found from the spring's address alone (no load from the object).
    [[gnu::always_inline]] LiveState& liveState() {
        return *static_cast<LiveState*>(kavoro::BlockMemory::companionOf(this));
    }
    [[gnu::always_inline]] const LiveState& liveState() const {
        return *static_cast<const LiveState*>(kavoro::BlockMemory::companionOf(this));
    }

    // ---- Kernel access ----
    const kavoro::DVect& force() const { return liveState().force; }
    kavoro::DVect& force() { return liveState().force; }
    // The force of the last force store (zero until a store of a non-zero force).
    const kavoro::DVect& previousForce() const { return extra_ != nullptr ? extra_->previousForce : kZeroVector; }
    // Zero unless set: the direction between the end nodes is used.
    const kavoro::DVect& springNormal() const { return extra_ != nullptr ? extra_->springNormal : kZeroVector; }
    void setSpringNormal(const kavoro::DVect& normal) {
        clearRowMark();
        if (extra_ != nullptr || !zeroBits(normal)) extra().springNormal = normal;
    }
    // Opening (m) of a broken spring or an open joint; intact rock keeps 0 and no block.
    double aperture() const { return extra_ != nullptr ? extra_->aperture : 0.0; }
    double porePressure() const { return liveState().porePressure; }
    // Where the pore pressure is kept, for loops that ask for its cache line ahead.
    const double* porePressureAddress() const { return &liveState().porePressure; }
    double temperature() const { return temperature_; }
    void setTemperature(double t) { temperature_ = t; }
    double temperatureChange() const { return temperatureChange_; }
    void setTemperatureChange(double dt) { temperatureChange_ = dt; }
    double strainEnergy() const { return extra_ != nullptr ? extra_->strainEnergy : 0.0; }
    void setStrainEnergy(double e) {
        if (extra_ != nullptr || !zeroBits(e)) extra().strainEnergy = e;
    }
    double accumulatedSlip() const { return extra_ != nullptr ? extra_->accumulatedSlip : 0.0; }
    void setAccumulatedSlip(double s) {
        if (extra_ != nullptr || !zeroBits(s)) extra().accumulatedSlip = s;
    }
    double breakTime() const { return extra_ != nullptr ? extra_->breakTime : 0.0; }
    double youngsModulusFactor() const { return variabilityFactor(0); }
    double tensileStrengthFactor() const { return variabilityFactor(1); }
    double ucsFactor() const { return variabilityFactor(2); }
    double fractureToughnessFactor() const { return variabilityFactor(3); }
    // True while a multiplier is still 0 (to be drawn).  Nearly every spring has all four at 1,
    // which the codes tell at once.
    bool variabilityFactorPending() const {
        if (factorCodes_ == kAllFactorsOne) return false;
        return youngsModulusFactor() == 0.0 || tensileStrengthFactor() == 0.0 || ucsFactor() == 0.0 ||
               fractureToughnessFactor() == 0.0;
    }
    // Sets the four spatial-variability multipliers.
    void setVariabilityFactors(double youngsModulus, double tensileStrength, double ucs, double fractureToughness) {
        setVariabilityFactor(0, youngsModulus);
        setVariabilityFactor(1, tensileStrength);
        setVariabilityFactor(2, ucs);
        setVariabilityFactor(3, fractureToughness);
    }
    JointProp* joint() const { return jointState_ != nullptr ? jointState_->joint : nullptr; }
    // Drops the reference to the joint record alone: aperture, joint stiffnesses and flags that
    // setJoint wrote stay (joints removed again inside "Exclude Joint" layers).
    void clearJointRecord() {
        clearRowMark();
        noteJointWrite();
        if (jointState_ != nullptr && jointState_->joint != nullptr) jointState().joint = nullptr;
    }
    // Points the spring at another record of the same joint; the spring's joint values stay.
    void setJointRecord(JointProp* joint) {
        clearRowMark();
        noteJointWrite();
        if (jointState_ != nullptr ? jointState_->joint != joint : joint != nullptr) jointState().joint = joint;
    }
    // The joint values; a spring that never crossed a joint answers the defaults.
    double jointNormalStiffness() const { return jointState_ != nullptr ? jointState_->normalStiffness : 0.0; }
    double jointShearStiffness() const { return jointState_ != nullptr ? jointState_->shearStiffness : 0.0; }
    double jointTensileStrength() const { return jointState_ != nullptr ? jointState_->tensileStrength : 0.0; }
    void setJointTensileStrength(double s) {
        if (jointState_ != nullptr ? !sameBits(jointState_->tensileStrength, s) : s != 0.0)
            jointState().tensileStrength = s;
    }
    double jointCohesion() const { return jointState_ != nullptr ? jointState_->cohesion : 0.0; }
    void setJointCohesion(double c) {
        if (jointState_ != nullptr ? !sameBits(jointState_->cohesion, c) : c != 0.0) jointState().cohesion = c;
    }
    double jointAperture() const { return jointState_ != nullptr ? jointState_->aperture : 0.0; }
    // Sets the joint aperture (m); a spring without joint values gets a block only for a
    // value other than 0.
    void setJointAperture(double aperture) {
        if (jointState_ != nullptr ? !sameBits(jointState_->aperture, aperture) : aperture != 0.0)
            jointState().aperture = aperture;
    }
    double initialAperture() const { return jointState_ != nullptr ? jointState_->initialAperture : 0.0; }
    double jointApertureCopy() const { return jointState_ != nullptr ? jointState_->apertureCopy : 0.0; }
    bool impermeable() const { return jointState_ == nullptr || jointState_->impermeable; }
    // True once the spring keeps joint values (it crossed a joint, or a record gave it some).
    bool hasJointBlock() const { return jointState_ != nullptr; }
    // The joint block itself (null when absent), for asking for its cache lines ahead of a visit.
    const void* jointBlock() const { return jointState_; }
    static constexpr std::size_t jointBlockBytes() { return sizeof(JointState); }
    FlatJoint* flatJoint() const { return contactFlatJoint(); }
    // Gives the spring its flat joint (owned; a previous one is deleted).
    void setFlatJoint(FlatJoint* flatJoint);
    const kavoro::DVect& contactPoint() const { return facetContactPoint(); }
    void setContactPoint(const kavoro::DVect& point) { setFacetContactPoint(point); }
    // The broken-spring event of the spring, or null (also while only its id is known).
    AEBrokenSpring* event() const {
        return extra_ != nullptr && !extra_->eventIsId ? extra_->event.pointer : nullptr;
    }
    void setEvent(AEBrokenSpring* event);
    // The id of the spring's event: the linked event's, or the one read from a record until
    // the event is linked; 0 without one.
    std::uint64_t eventId() const;
    // Keeps id as the spring's event until the event lists are restored and relinked.
    void setEventId(std::uint64_t id);
    std::int32_t oneInt() const { return extra_ != nullptr ? extra_->oneInt : 0; }
    void setOneInt(std::int32_t value) {
        if (extra_ != nullptr || value != 0) extra().oneInt = value;
    }
    // True once a value kept outside the spring's main block has left its default.
    bool hasExtraBlock() const { return extra_ != nullptr; }

    // ---- ISpring ----
    const AE* getEvent() const override;
    kavoro::DVect getForce(bool imperial) const override;
    kavoro::DVect getPreviousForce(bool imperial) const override;
    bool isJoint() const override { return joint() != nullptr; }
    const IJointProp* getJointProperties() const override;
    int getJointId() const override;
    double getPorePressure(bool imperial) const override;
    void setPorePressure(const double& pressure) override { liveState().porePressure = pressure; }
    kavoro::DVect getJointNormal() const override;
    double getTemperature(bool imperial) const override;
    double getStoredValue() const override { return temperatureChange_; }
    double getAperture(bool imperial) const override;
    void setAperture(const double& aperture) override { storeAperture(aperture); }
    double getBreakTime() const override { return breakTime(); }
    void storeForce() override {
        const kavoro::DVect& current = force();
        if (extra_ != nullptr || !zeroBits(current)) extra().previousForce = current;
    }
    const IFlatJoint* getFlatJoint() const override;
    std::string getJointName() const override;
    double getShearDisplacement(bool imperial, const INode* first, const INode* second) const override;
    void setBreakTime(const double& time) override {
        if (extra_ != nullptr || !zeroBits(time)) extra().breakTime = time;
    }
    const kavoro::DVect* getMaterialValues() const override { return &springNormal(); }
    int getModelValue() const override { return nearBrokenCount(); }
    // From the running model (Global::instance); zeros without one.
    void computeStrength(double* tensile, double* toughness) const override;
    bool addPermeabilityContribution(ILattice* lattice, kavoro::SymTensor* tensor, const double* arg,
                                     bool cubic) const override;
    double getYoungsModulusFactor() const override { return youngsModulusFactor(); }
    double getTensileStrengthFactor() const override { return tensileStrengthFactor(); }
    double getUcsFactor() const override { return ucsFactor(); }
    double getFractureToughnessFactor() const override { return fractureToughnessFactor(); }

    // ---- Computations (springcomputations.cpp) ----
    // The spring's tensile strength (N) and fracture toughness from lattice's nodes and
    // per-material rows, and materials, constants (the 17 lattice constants) and resolution
    // (m) of the running model.
    void computeStrength(const Lattice& lattice, const std::vector<MaterialRecord>& materials,
                         const double* constants, double resolution, double* tensile, double* toughness) const;
    // Stores the spring's strain energy under its force with the normal stiffness of the end
    // nodes' materials times scale, and returns its change since the last call (0 the first
    // time, or when none was stored).
    double computeStiffnessRatio(const Lattice& lattice, double scale);

protected:
    // Writes part B (and, when there is a flat joint and withContacts, part C) to out.
    void writeState(QDataStream& out, int minorVersion, bool withContacts) const;
    // Parses part B from in; returns whether a flat joint follows.
    bool readStateFields(QDataStream& in, const std::vector<JointProp*>& joints, int minorVersion);

    union EventLink {
        AEBrokenSpring* pointer;
        std::uint64_t id;
    };

    // Values that most springs never change from their defaults (intact springs have no
    // stored force, aperture, fixed normal, break time, event, crack position or fluid joint,
    // lie on no connectivity path and carry no records; most multipliers are 0 or 1): kept in a
    // block made on the first write of another value, so that the main block of every
    // spring stays small and the force-displacement step reads few cache lines per spring.
    // The last group serves the lattice springs alone.
    struct Extra {
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;

        kavoro::DVect previousForce;          // N
        double aperture = 0.0;                // m
        kavoro::DVect springNormal;           // zero: the direction between the end nodes is used
        double strainEnergy = 0.0;
        double accumulatedSlip = 0.0;         // m
        double breakTime = 0.0;               // s
        double factors[4] = {0.0, 0.0, 0.0, 0.0};  // multipliers coded kFactorStored
        EventLink event{nullptr};             // borrowed: the lattice owns its events
        std::int32_t oneInt = 0;
        bool eventIsId = false;               // event holds an id read from a record
        bool flagH = false;
        bool flagI = false;
        // Lattice springs.
        FJoint* fjoint = nullptr;             // borrowed: the fluid network owns its joints
        double bulkFactor = 0.0;              // Pa/m
        kavoro::DVect crackPosition;          // m
        double valueG = 0.0;
        ICluster* connectivityPath = nullptr; // borrowed
        SpringRecord* recordList = nullptr;   // owned by the spring
        void* reserved = nullptr;             // not interpreted here
        JIntegralNeighbourhood* jIntegral = nullptr;  // owned by the spring
    };

    // The extra block, made when missing.  Only the worker that owns the spring writes it.
    Extra& extra() {
        if (extra_ == nullptr) extra_ = new Extra;
        return *extra_;
    }

    // What the absent block answers for vectors.
    static const kavoro::DVect kZeroVector;

private:
    void storeAperture(double aperture) {
        if (extra_ != nullptr || !zeroBits(aperture)) extra().aperture = aperture;
    }

    // Codes of the multipliers in factorCodes_, two bits each (multiplier i at bits 2i): the
    // values 0 and 1, which nearly every spring has, need no block.
    static constexpr unsigned kFactorZero = 0;
    static constexpr unsigned kFactorOne = 1;
    static constexpr unsigned kFactorStored = 2;
    // factorCodes_ with every multiplier at kFactorOne.
    static constexpr std::uint8_t kAllFactorsOne = 0x55;
    double variabilityFactor(int i) const {
        switch ((factorCodes_ >> (2 * i)) & 3u) {
        case kFactorZero:
            return 0.0;
        case kFactorOne:
            return 1.0;
        default:
            return extra_->factors[i];
        }
    }
    void setVariabilityFactor(int i, double value) {
        unsigned code = kFactorStored;
        if (zeroBits(value))
            code = kFactorZero;
        else if (value == 1.0)
            code = kFactorOne;
        else
            extra().factors[i] = value;
        factorCodes_ = static_cast<std::uint8_t>((factorCodes_ & ~(3u << (2 * i))) | (code << (2 * i)));
        clearRowMark();
    }

    // The values of a joint crossing.  Most springs cross no joint, so they are kept in a
    // block of their own, made by setJoint or by a record that carries them.  The springs of a
    // joint set mostly hold the same values until their joint opens or slips, so setJoint and
    // a record's read share one block among all springs whose values are equal bit for bit
    // (a process-wide table of shared blocks, counted by their springs).  A shared block is
    // never written: the first write of a spring's value that differs gives the spring a block
    // of its own first, a copy of the shared one.
    struct JointState {
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;

        JointProp* joint = nullptr;    // borrowed: the lattice owns its joint records
        double normalStiffness = 0.0;  // Pa/m
        double shearStiffness = 0.0;   // Pa/m
        double tensileStrength = 0.0;  // Pa; cleared when the joint opens or slips
        double cohesion = 0.0;         // Pa; cleared with the tensile strength
        double aperture = 0.0;         // m, hydraulic aperture of the joint
        double initialAperture = 0.0;  // m
        double apertureCopy = 0.0;     // m
        bool impermeable = true;
        // The springs that hold a shared block; 0 for a spring's own block, which it writes in
        // place.  In the padding after the flag.
        std::atomic<std::uint32_t> shares{0};

        // Every value but the count, from other.
        void copyValues(const JointState& other);
        // True when every value but the count has the same bits as other's.
        bool sameValues(const JointState& other) const;
    };

    // The joint block for a write, made when missing, copied first when shared.  Only the
    // worker that owns the spring writes it.
    JointState& jointState() {
        if (jointState_ == nullptr)
            jointState_ = new JointState;
        else if (jointState_->shares.load(std::memory_order_relaxed) != 0) [[unlikely]]
            unshareJointState();
        return *jointState_;
    }
    // Gives the spring a block of its own with the values of its shared one.
    void unshareJointState();
    // Replaces the spring's joint block by the shared block of values (taken from the table or
    // entered there; a block of the spring's own while the table is full).
    void shareJointState(const JointState& values);
    // Lets go of block: deletes a spring's own, uncounts a shared one (deleted with its last
    // spring).
    static void releaseJointState(JointState* block);
    static bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

    // The rest of the visited run (see Spring::visitedBytes): read by steps with thermal strain.
    double temperatureChange_ = 0.0; // degrees C, consumed by the force application

protected:
    Extra* extra_ = nullptr;         // owned

private:
    double temperature_ = 0.0;       // degrees C
    JointState* jointState_ = nullptr; // owned; null: no joint, the joint values' defaults
};

class SpringML final : public SpringData {
public:
    static constexpr kavoro::TType typeId = 1314720701;
    // Bytes of the fixed fields of part D.
    static constexpr int kTailFixedSize = 22;

    // Counter 1, everything else zero or null.
    SpringML();
    // Deletes the record list and hands the model data back to the spring model.
    ~SpringML() override;

    // The live state as SpringData keeps it, found from the address with the pool's layout for
    // the class's size worked out when built (no load of the segment's head), and what the
    // kernels read of it.
    [[gnu::always_inline]] LiveState& liveState();
    [[gnu::always_inline]] const LiveState& liveState() const;
    const kavoro::DVect& force() const { return liveState().force; }
    kavoro::DVect& force() { return liveState().force; }
    double porePressure() const { return liveState().porePressure; }
    const double* porePressureAddress() const { return &liveState().porePressure; }

    kavoro::TType getType() const override { return typeId; }
    QString getTypeName() const override;
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override;

    void setValueG(const double& value) override {
        if (extra_ != nullptr || value != 0.0) extra().valueG = value;
    }
    void setSpringModelData(void* data) override { storeModelData(data); }
    FJoint* fluidJoint() const override { return fjoint(); }
    void setFluidJoint(FJoint* joint) override {
        clearRowMark();
        if (extra_ != nullptr || joint != nullptr) extra().fjoint = joint;
    }
    // Only springs that cross a joint or hold a fluid joint have a bulk factor other than 0.
    void setBulkFactor(const double& factor) override {
        if (std::bit_cast<std::uint64_t>(bulkFactor()) == std::bit_cast<std::uint64_t>(factor)) return;
        noteFluidStateWrite();
        extra().bulkFactor = factor;
    }
    double bulkFactor() const override { return extra_ != nullptr ? extra_->bulkFactor : 0.0; }
    int nearBrokenCount() const override {
        // Sub-lattice kernels may be incrementing it on other threads.
        return std::atomic_ref<int>(const_cast<int&>(nearBrokenCount_)).load(std::memory_order_relaxed);
    }
    double valueG() const override { return extra_ != nullptr ? extra_->valueG : 0.0; }
    void setRecordList(SpringRecord* head) override;
    SpringRecord* recordList() const override { return extra_ != nullptr ? extra_->recordList : nullptr; }
    // Deletes every record of the list with its chain and empties the list.
    void clearRecordList();

    // With full: parts A to D (the end nodes written as given); without: part D alone.
    QByteArray packData(bool full, std::int64_t end1, std::int64_t end2) const;
    QByteArray packData(bool full, std::int64_t end1, std::int64_t end2, int minorVersion) const;
    // Reads one record written by packData(full, ...): the parts of SpringData::readData,
    // then part D.  The spring model named in part D is looked up in models; with a model the
    // spring gets a data object of it (created when it has none) and the stored bytes, and a
    // stored size other than the model's throws kavoro::Exception; without one the bytes are
    // skipped.  Returns false when the stream failed.
    template <class ModelLookup>
    bool readData(bool full, const std::vector<JointProp*>& joints, std::istream& in, SpringReadBuffers& buffers,
                  int minorVersion, ModelLookup&& models);
    // As above, with the models of the solver facade.
    bool readData(bool full, const std::vector<JointProp*>& joints, std::istream& in, SpringReadBuffers& buffers);

    // ---- Kernel access ----
    FJoint* fjoint() const { return extra_ != nullptr ? extra_->fjoint : nullptr; }
    int counter() const { return counter_; }
    void* springModelData() const { return storedModelData(); }
    // Counts one broken sub-lattice spring near this one; safe from several threads.
    void incrementNearBrokenCount() { std::atomic_ref<int>(nearBrokenCount_).fetch_add(1, std::memory_order_relaxed); }
    ICluster* connectivityPath() const { return extra_ != nullptr ? extra_->connectivityPath : nullptr; }
    // Asks for the cache lines that a fluid joint's refresh of its spring state reads: the flags
    // and the extra block's address, or with inner the extra block's bulk factor and path (the
    // spring's own line should then be at hand, since the block's address is read from it).
    // Always inlined: the compiler takes a call that only asks for lines for one without
    // effects, and drops it.
    [[gnu::always_inline]] void prefetchFluidState(bool inner) const {
        if (!inner) {
            __builtin_prefetch(flagsAddress());
            __builtin_prefetch(&extra_);
        } else if (const Extra* e = extra_) {
            __builtin_prefetch(&e->bulkFactor);
            __builtin_prefetch(&e->connectivityPath);
        }
    }
    void setConnectivityPath(ICluster* cluster) {
        if (connectivityPath() == cluster) return;
        noteFluidStateWrite();
        extra().connectivityPath = cluster;
    }
    kavoro::DVect crackPosition() const { return extra_ != nullptr ? extra_->crackPosition : kavoro::DVect(); }
    void setCrackPosition(const kavoro::DVect& position) {
        if (extra_ != nullptr || position != kavoro::DVect()) extra().crackPosition = position;
    }
    bool flagH() const { return extra_ != nullptr && extra_->flagH; }
    void setFlagH(bool on) {
        if (extra_ != nullptr || on) extra().flagH = on;
    }
    bool flagI() const { return extra_ != nullptr && extra_->flagI; }
    void setFlagI(bool on) {
        if (extra_ != nullptr || on) extra().flagI = on;
    }
    void* reservedPointer() const { return extra_ != nullptr ? extra_->reserved : nullptr; }
    void setReservedPointer(void* p) {
        if (extra_ != nullptr || p != nullptr) extra().reserved = p;
    }
    // The neighbourhood the first J-integral at this spring collected, or null.
    const JIntegralNeighbourhood* jIntegralNeighbourhood() const {
        return extra_ != nullptr ? extra_->jIntegral : nullptr;
    }
    // Takes ownership of neighbourhood (null drops the one held).
    void setJIntegralNeighbourhood(std::unique_ptr<JIntegralNeighbourhood> neighbourhood);

    // ---- ISpring ----
    kavoro::DVect getCrackPosition(bool imperial) const override;
    bool isConnected() const override { return connectivityPath() != nullptr; }
    bool isFluidNode() const override { return fjoint() != nullptr; }
    // The fluid joint as its interface (defined with the fluid joint, fluid/fjoint.cpp).
    IFJoint* getFJoint() const override;
    int getCounter() const override { return counter_; }
    ISpringModel* getSpringModel() const override { return springModel(); }
    void* getSpringModelData() const override { return storedModelData(); }
    void setCounter(const int& value, bool onlyIfUnset) override;
    ICluster* getConnectivityPath() const override { return connectivityPath(); }
    double getFluidQuantity(bool imperial, const double* arg, int quantity) const override;
    std::string getLabel(ILattice* lattice) const override;
    // getMatrixFlowRateSI in the running model's lattice with the flow coefficient of its fluid
    // network's fluid (m3/s, bbl/min when imperial); 0 without a network or a chosen fluid.
    double getMatrixFlowRate(bool imperial) const override;

    // ---- Computations (springcomputations.cpp) ----
    // Matrix flow (m3/s) from end node 1 to end node 2 under the nodes' mean pressures, with
    // the end nodes' material permeabilities and flowCoefficient (1 / (12 viscosity)); 0 for
    // coincident end nodes.
    double getMatrixFlowRateSI(const Lattice& lattice, double flowCoefficient) const;
    // Opens the spring as a fluid path (core removal, liner interfaces): unless it crosses a
    // joint or there is no network, its force becomes zero, its bulk factor its normal
    // stiffness (Voronoi or lattice) over its share of the lattice's cross-section, and it gets
    // a fluid joint of network with the state connect and the given aperture (null: the
    // network's default).
    void openFluidJoint(Lattice& lattice, FluidJoint* network, bool connect, const double* aperture);
    // The pore pressure (Pa) of the seam whose layer holds end node 1, from seams (one record
    // per seam of the model, in order), into out; false, leaving out alone, when the node lies
    // in no seam layer or that seam defines no pressure.
    bool getLayerPorePressure(const Lattice& lattice, const std::vector<SeamPorePressure>& seams, double* out) const;
    // True when either end node has the flag bit: 32; 18; 17 without 18; 16 without 18.
    bool anyEndNodeFlag32(const Lattice& lattice) const;
    bool anyEndNodeFlag18(const Lattice& lattice) const;
    bool anyEndNodeFlag17(const Lattice& lattice) const;
    bool anyEndNodeFlag16(const Lattice& lattice) const;

private:
    // Reads part D after the SpringData parts; lookup(context, name) finds the model.
    bool readTail(std::istream& in, SpringReadBuffers& buffers, ISpringModel* (*lookup)(void*, const QString&),
                  void* context);

    // Breakage; the values of the fluid network, clusters, exports and bookkeeping live in the
    // extra block.
    std::int32_t counter_ = 1;
    int nearBrokenCount_ = 0;               // atomic increments from sub-lattice kernels
};

inline SpringData::LiveState& SpringML::liveState() {
    return *static_cast<LiveState*>(kavoro::BlockMemory::companionOfSize<sizeof(SpringML), sizeof(LiveState)>(this));
}

inline const SpringData::LiveState& SpringML::liveState() const {
    return *static_cast<const LiveState*>(
        kavoro::BlockMemory::companionOfSize<sizeof(SpringML), sizeof(LiveState)>(this));
}

template <class ModelLookup>
bool SpringML::readData(bool full, const std::vector<JointProp*>& joints, std::istream& in,
                        SpringReadBuffers& buffers, int minorVersion, ModelLookup&& models) {
    if (!SpringData::readData(full, joints, in, buffers, minorVersion)) return false;
    using Lookup = std::remove_reference_t<ModelLookup>;
    auto call = [](void* context, const QString& name) -> ISpringModel* { return (*static_cast<Lookup*>(context))(name); };
    return readTail(in, buffers, call, const_cast<void*>(static_cast<const void*>(&models)));
}

} // namespace voduzavavedur
