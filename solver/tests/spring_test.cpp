// Lattice springs: defaults, identity, flag bits, the joint and counter operations, unit
// conversions, the spring pool, and the packed and archived records.

#include "facade/aevents.h"
#include "facade/archive.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "latticerecordbytes.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace spring_test {

using namespace voduzavavedur;
using kavoro::DVect;

// Deletes with a plain delete expression, which is what gives a spring's slot back to
// Spring::pool(). The smart pointers built on it own their object, so a test can free a spring
// early with reset() and read the pool's byte count afterwards.
template <class T>
struct PoolDeleter {
    void operator()(T* p) const { delete p; }
};
using SpringMLPtr = std::unique_ptr<SpringML, PoolDeleter<SpringML>>;
using SpringPtr = std::unique_ptr<Spring, PoolDeleter<Spring>>;

// The bytes of the spring pool's slot for a spring of size bytes, with its companion.
std::size_t springSlot(std::size_t size) {
    // The object size is rounded up to a whole number of granules, and the companion is added
    // after the rounding. With a granule of 8, an object of 20 bytes takes (20 + 7) / 8 * 8 = 24
    // bytes plus the companion.
    const std::size_t granule = Spring::pool().granule();
    return (size + granule - 1) / granule * granule + Spring::pool().companionBytes();
}
// The bytes of the block pool's slot for a block of size bytes.
std::size_t blockSlot(std::size_t size) {
    const std::size_t granule = Spring::blockPool().granule();
    return (size + granule - 1) / granule * granule;
}
// The bytes of springs and of their blocks.
std::size_t springBytes() { return Spring::pool().bytesInUse() + Spring::blockPool().bytesInUse(); }
using NodePtr = std::unique_ptr<Node, PoolDeleter<Node>>;

void expectVector(const DVect& actual, const DVect& expected, double tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

// Distinct values in every member of the record, so that a swapped or skipped field shows.
void fill(SpringML& s, JointProp* joint) {
    // The eight bytes of this id all differ, so a record written in the wrong byte order cannot
    // compare equal to the expected one.
    s.setId64(0x1122334455667788ll);
    s.setEnd1(5);
    s.setEnd2(9);
    // writeIdentityAndState expects this very flag word in the record, so nothing later in this
    // function may leave another bit raised. The three options passed to setJoint below are false
    // and add none.
    s.setFlags(0x00A00101u);
    s.setBroken(true);
    s.setFaceArea(0.0625);
    // storeForce copies the current force into the previous one, so the order matters: (1, 2, 3)
    // ends up as the previous force and the negative vector, assigned afterwards, as the current
    // one.
    s.force() = DVect(1.0, 2.0, 3.0);
    s.storeForce();
    s.force() = DVect(-1.0, -2.0, -3.0);
    s.setSpringNormal(DVect(0.0, 0.6, 0.8));
    // This call has to come before setAperture, because it sets the aperture as well as the
    // initial aperture to its sixth argument, here 5e-5. Tensile strength and cohesion are not
    // passed; they are taken from the joint record, so joint must be filled in already.
    s.setJoint(joint, 1e-4, 2e10, 3e9, false, 5e-5, false, false);
    // The crack opens beyond the initial aperture, so the two differ in the record.
    s.setAperture(6e-5);
    s.setPorePressure(4.5e6);
    s.setTemperature(85.0);
    s.setTemperatureChange(-2.5);
    s.setStrainEnergy(0.125);
    s.setAccumulatedSlip(3e-6);
    s.setBreakTime(12.5);
    s.setVariabilityFactors(1.1, 0.9, 1.05, 0.95);
    s.setContactPoint(DVect(7.0, 8.0, 9.0));
    s.setEventId(77);
    s.setCounter(42, false);
    s.setValueG(6.25);
    s.setFlagH(true);
    s.setBulkFactor(3.5e10);
    s.setFlagI(false);
}

// Parts A and B of the spring filled by fill(), written by hand.
void writeIdentityAndState(recordbytes::Writer& w, std::int64_t end1, std::int64_t end2, bool withContactPoint,
                           bool hasFlatJoint) {
    // Part A is the identity: three 8-byte integers, a 4-byte flag word, one byte and a double, 37
    // bytes in all. The ends are parameters because packData writes the ends it is given, not
    // those stored in the spring.
    w.i64(0x1122334455667788ll).i64(end1).i64(end2).u32(0x00A00101u).boolean(true).f64(0.0625);
    w.vec(-1.0, -2.0, -3.0).vec(1.0, 2.0, 3.0).vec(0.0, 0.6, 0.8);
    // The joint is stored by its index, 3 for the record JointFixture fills, and the event by its
    // id, 77; no pointer is written here.
    w.i32(3).boolean(hasFlatJoint).i64(77);
    // joint normal and shear stiffness, tensile strength, cohesion (from the joint record),
    // joint aperture, aperture, initial aperture
    w.f64(2e10).f64(3e9).f64(2.5e6).f64(1.5e6).f64(1e-4).f64(6e-5).f64(5e-5);
    w.boolean(false).f64(1e-4);
    w.f64(4.5e6).f64(85.0).f64(-2.5).f64(0.125).f64(3e-6).f64(12.5);
    w.f64(1.1).f64(0.9).f64(1.05).f64(0.95);
    // These 24 bytes are the whole difference between the two state sizes: 230 bytes without a
    // contact point, as in minor version 7, and 254 with one, as in versions 8 and 12.
    if (withContactPoint) w.vec(7.0, 8.0, 9.0);
}

// Part D of a spring without model, filled by fill().
void writeTailWithoutModel(recordbytes::Writer& w) {
    // 4 + 8 + 1 + 8 + 1 bytes, then 4 for the null string that stands for no model, 26 in all.
    w.i32(42).f64(6.25).boolean(true).f64(3.5e10).boolean(false).nullString();
}

// A joint record at position 3 of a joint-property vector.
struct JointFixture {
    // Each index equals the position in the vector, since a record stores the index and reading
    // looks the joint up by it. Only position 3 gets distinctive values. Being the last, it also
    // lets a vector shortened by one make a record's index invalid.
    JointFixture() {
        for (int i = 0; i < 4; ++i) {
            auto* j = new JointProp;
            j->index = i;
            joints.push_back(j);
        }
        JointProp& j = *joints[3];
        j.normal = DVect(0.0, 0.0, 1.0);
        j.tensileStrength = 2.5e6;
        j.cohesion = 1.5e6;
        j.jointNumber = 14;
        j.jointSetName = "set A";
    }
    // The fixture owns the joints while springs hold plain pointers to them, so tests declare it
    // ahead of their springs and it is destroyed after them. Copying a fixture would delete the
    // joints twice.
    ~JointFixture() {
        for (JointProp* j : joints) delete j;
    }
    JointProp* joint() { return joints[3]; }
    std::vector<JointProp*> joints;
};

TEST(SpringTest, LatticeSpringStartsWithDocumentedDefaults) {
    SpringMLPtr s(new SpringML);
    struct Row {
        const char* name;
        double actual;
        double expected;
    };
    // Integers and booleans are turned into double so that one table can hold them; they are small
    // whole numbers, which a double represents exactly, so EXPECT_EQ fits. Three defaults are not
    // zero: id -1, impermeable true and counter 1.
    const Row rows[] = {
        {"id", static_cast<double>(s->id()), -1.0},
        {"end 1", static_cast<double>(s->getNode1Index()), 0.0},
        {"end 2", static_cast<double>(s->getNode2Index()), 0.0},
        {"flags", static_cast<double>(s->getFlags()), 0.0},
        {"broken", s->isBroken() ? 1.0 : 0.0, 0.0},
        {"face area", *s->getStateBlock(), 0.0},
        {"option byte", s->optionByte() ? 1.0 : 0.0, 0.0},
        {"aperture", s->getAperture(false), 0.0},
        {"initial aperture", s->initialAperture(), 0.0},
        {"impermeable", s->impermeable() ? 1.0 : 0.0, 1.0},
        {"pore pressure", s->getPorePressure(false), 0.0},
        {"temperature", s->getTemperature(false), 0.0},
        {"temperature change", s->getStoredValue(), 0.0},
        {"strain energy", s->strainEnergy(), 0.0},
        {"break time", s->getBreakTime(), 0.0},
        {"Young's modulus factor", s->getYoungsModulusFactor(), 0.0},
        {"tensile strength factor", s->getTensileStrengthFactor(), 0.0},
        {"UCS factor", s->getUcsFactor(), 0.0},
        {"fracture toughness factor", s->getFractureToughnessFactor(), 0.0},
        {"event id", static_cast<double>(s->eventId()), 0.0},
        {"counter", static_cast<double>(s->getCounter()), 1.0},
        {"value G", s->valueG(), 0.0},
        {"bulk factor", s->bulkFactor(), 0.0},
        {"near-broken count", static_cast<double>(s->getModelValue()), 0.0},
        {"flag H", s->flagH() ? 1.0 : 0.0, 0.0},
        {"flag I", s->flagI() ? 1.0 : 0.0, 0.0},
    };
    for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.name;
    EXPECT_EQ(s->getForce(false), DVect());
    EXPECT_EQ(s->getPreviousForce(false), DVect());
    EXPECT_EQ(s->getCrackPosition(false), DVect());
    EXPECT_EQ(*s->getMaterialValues(), DVect());
    EXPECT_FALSE(s->isJoint());
    EXPECT_EQ(s->getJointProperties(), nullptr);
    EXPECT_EQ(s->getJointName(), std::string());
    EXPECT_EQ(s->getFlatJoint(), nullptr);
    EXPECT_EQ(s->getEvent(), nullptr);
    EXPECT_EQ(s->getSpringModel(), nullptr);
    EXPECT_EQ(s->getSpringModelData(), nullptr);
    EXPECT_FALSE(s->isFluidNode());
    EXPECT_EQ(s->getFJoint(), nullptr);
    EXPECT_FALSE(s->isConnected());
    EXPECT_EQ(s->recordList(), nullptr);
    // A new spring keeps nothing outside its main block.
    EXPECT_FALSE(s->hasJointBlock());
    EXPECT_FALSE(s->hasExtraBlock());
}

TEST(SpringTest, BaseSpringAnswersWithoutData) {
    SpringPtr s(new Spring);
    // A plain Spring accepts these writes and keeps none of them: the reads further down give 0
    // for pore pressure, aperture and break time although 5, 1 and 3 were set, and the counter
    // reads 0 although 9 was set.
    s->setPorePressure(5.0);
    s->setAperture(1.0);
    s->setBreakTime(3.0);
    s->setCounter(9, false);
    s->setExtraValue(2.0);
    // The plain Spring's factors are 1, which changes nothing in a product, whereas a new SpringML
    // reports 0 from the same four getters.
    const std::pair<const char*, double> values[] = {
        {"Young's modulus factor", s->getYoungsModulusFactor()},
        {"tensile strength factor", s->getTensileStrengthFactor()},
        {"UCS factor", s->getUcsFactor()},
        {"fracture toughness factor", s->getFractureToughnessFactor()},
    };
    for (const auto& [name, v] : values) EXPECT_EQ(v, 1.0) << name;
    const std::pair<const char*, double> zeros[] = {
        {"pore pressure", s->getPorePressure(false)}, {"aperture", s->getAperture(false)},
        {"break time", s->getBreakTime()},            {"counter", static_cast<double>(s->getCounter())},
        {"model value", static_cast<double>(s->getModelValue())},
        {"temperature", s->getTemperature(true)},     {"matrix flow", s->getMatrixFlowRate(false)},
    };
    for (const auto& [name, v] : zeros) EXPECT_EQ(v, 0.0) << name;
    EXPECT_EQ(s->getForce(true), DVect());
    EXPECT_EQ(s->getMaterialValues(), nullptr);
    EXPECT_EQ(s->getJointName(), std::string());
    EXPECT_EQ(s->getLabel(nullptr), std::string());
    EXPECT_FALSE(s->isJoint());
    EXPECT_FALSE(s->isFluidNode());
    EXPECT_EQ(s->getSpringModel(), nullptr);
}

TEST(SpringTest, TypeIdentitiesAndConversions) {
    SpringPtr base(new Spring);
    SpringMLPtr ml(new SpringML);
    const void* baseWhole = base.get();
    // A base-class part can start at another address than the object, so the cast to ISpring is
    // made before the pointer becomes a void pointer. A row expecting this address then fails if
    // convertToType returns the object's pointer without that adjustment.
    const void* baseInterface = static_cast<const ISpring*>(base.get());
    const void* mlWhole = ml.get();
    const void* mlData = static_cast<const SpringData*>(ml.get());
    const void* mlInterface = static_cast<const ISpring*>(ml.get());
    // The link part keeps its values apart and adds no bytes, so the data part starts where
    // the lattice spring does; the conversions below must still answer each part.
    EXPECT_EQ(mlWhole, mlData);
    // The calls written as ml->SpringData::convertToType name the class and so bypass virtual
    // dispatch, which lets one object show both answers. They differ for 1252069565, the type of
    // the plain Spring: SpringData returns its own address for it, SpringML returns null.
    const struct {
        const char* who;
        std::function<const void*(kavoro::TType)> convert;
        kavoro::TType id;
        const void* expected;
    } rows[] = {
        {"Spring", [&](kavoro::TType t) { return base->convertToType(t); }, 1252069565u, baseWhole},
        {"Spring", [&](kavoro::TType t) { return base->convertToType(t); }, 1283545689u, baseWhole},
        {"Spring", [&](kavoro::TType t) { return base->convertToType(t); }, 1283545790u, baseWhole},
        {"Spring", [&](kavoro::TType t) { return base->convertToType(t); }, 1287279690u, baseInterface},
        {"Spring", [&](kavoro::TType t) { return base->convertToType(t); }, 1269895357u, nullptr},
        {"Spring", [&](kavoro::TType t) { return base->convertToType(t); }, 1314720701u, nullptr},
        {"SpringData", [&](kavoro::TType t) { return ml->SpringData::convertToType(t); }, 1252069565u, mlData},
        {"SpringData", [&](kavoro::TType t) { return ml->SpringData::convertToType(t); }, 1269895357u, mlData},
        {"SpringData", [&](kavoro::TType t) { return ml->SpringData::convertToType(t); }, 1283545689u, mlData},
        {"SpringData", [&](kavoro::TType t) { return ml->SpringData::convertToType(t); }, 1287279690u, mlInterface},
        {"SpringData", [&](kavoro::TType t) { return ml->SpringData::convertToType(t); }, 1314720701u, nullptr},
        {"SpringML", [&](kavoro::TType t) { return ml->convertToType(t); }, 1269895357u, mlData},
        {"SpringML", [&](kavoro::TType t) { return ml->convertToType(t); }, 1283545689u, mlData},
        {"SpringML", [&](kavoro::TType t) { return ml->convertToType(t); }, 1283545790u, mlData},
        {"SpringML", [&](kavoro::TType t) { return ml->convertToType(t); }, 1314720701u, mlWhole},
        {"SpringML", [&](kavoro::TType t) { return ml->convertToType(t); }, 1287279690u, mlInterface},
        {"SpringML", [&](kavoro::TType t) { return ml->convertToType(t); }, 1252069565u, nullptr},
        {"SpringML", [&](kavoro::TType t) { return ml->convertToType(t); }, 1284238315u, nullptr},
    };
    for (const auto& r : rows) EXPECT_EQ(r.convert(r.id), r.expected) << r.who << " asked for " << r.id;
    const struct {
        kavoro::TType type;
        QString name;
        kavoro::TType expectedType;
        const char* expectedName;
    } names[] = {
        {base->getType(), base->getTypeName(), 1252069565u, "Spring"},
        {ml->SpringData::getType(), ml->SpringData::getTypeName(), 1269895357u, "SpringData"},
        {ml->getType(), ml->getTypeName(), 1314720701u, "SpringML"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(n.type, n.expectedType) << n.expectedName;
        EXPECT_EQ(n.name, QString::fromLatin1(n.expectedName));
    }
    EXPECT_EQ(ml->getIThing(), static_cast<kavoro::IThing*>(static_cast<Spring*>(ml.get())));
}

TEST(SpringTest, FlagQueriesReadTheirOwnBits) {
    const struct {
        std::uint32_t mask;
        const char* name;
        std::function<bool(const Spring&)> query;
    } rows[] = {
        {0x2000, "isInitialCrackPropagation", [](const Spring& s) { return s.isInitialCrackPropagation(); }},
        {0x100000, "isFlag20Set", [](const Spring& s) { return s.isFlag20Set(); }},
        {0x400000, "isExcludedFromSubLattice", [](const Spring& s) { return s.isExcludedFromSubLattice(); }},
        {0x100, "isUnbreakable", [](const Spring& s) { return s.isUnbreakable(); }},
        {0x80000, "isSubLatticeSpring", [](const Spring& s) { return s.isSubLatticeSpring(); }},
        {0x4001, "isInactive", [](const Spring& s) { return s.isInactive(); }},
    };
    SpringPtr s(new Spring);
    // One bit at a time is set, through all 32, so a query must answer for its own bits and stay
    // false for any other. Bit 14, for example, is 0x4000: it makes isInactive true through the
    // mask 0x4001 and leaves the other queries false.
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t flag = std::uint32_t(1) << bit;
        s->setFlags(flag);
        for (const auto& r : rows) EXPECT_EQ(r.query(*s), (flag & r.mask) != 0) << r.name << " with bit " << bit;
    }
    // Inactive by either bit, not by the liner bit.
    const std::pair<std::uint32_t, bool> inactive[] = {{0x4000, true}, {0x1, true}, {0x8000, false}, {0, false}};
    for (const auto& [flags, expected] : inactive) {
        s->setFlags(flags);
        EXPECT_EQ(s->isInactive(), expected) << std::hex << flags;
    }
}

TEST(SpringTest, SetCounterHonoursOnlyIfUnset) {
    // Whether a counter is set is told by the flag, not by the value: a new spring already reads
    // 1, yet the first row, which writes 5 with onlyIfUnset, gets 5. In the third row 3 was
    // written first, so the same call leaves 3.
    const struct {
        bool setBefore;
        bool onlyIfUnset;
        int expected;
    } rows[] = {
        {false, true, 5}, {false, false, 5}, {true, true, 3}, {true, false, 5},
    };
    for (const auto& r : rows) {
        SpringMLPtr s(new SpringML);
        if (r.setBefore) s->setCounter(3, false);
        s->setCounter(5, r.onlyIfUnset);
        EXPECT_EQ(s->getCounter(), r.expected) << r.setBefore << r.onlyIfUnset;
        EXPECT_TRUE(s->hasFlag(springflags::kCounterSet));
    }
}

TEST(SpringTest, SetJointCopiesTheJointAndSetsOptionFlags) {
    JointFixture fixture;
    SpringMLPtr s(new SpringML);
    // Raised before the joint is set so that the check at the end can show setJoint adding bits
    // without clearing this one: its option for this flag is false in the call below.
    s->setFlags(springflags::kInitialCrackPropagation);
    // After the joint come the joint aperture, normal and shear stiffness, the initial-crack
    // option, the initial aperture, and the options for an impermeable joint and for exclusion
    // from the sub-lattice.
    s->setJoint(fixture.joint(), 2e-4, 1e10, 5e9, false, 3e-5, true, true);
    EXPECT_TRUE(s->isJoint());
    EXPECT_TRUE(s->hasJointBlock());
    EXPECT_EQ(s->getJointProperties(), fixture.joint());
    // The joint id is the record's jointNumber, 14, and not its index in the vector, 3.
    EXPECT_EQ(s->getJointId(), 14);
    EXPECT_EQ(s->getJointName(), "set A");
    EXPECT_EQ(s->getJointNormal(), DVect(0.0, 0.0, 1.0));
    const std::pair<const char*, std::pair<double, double>> values[] = {
        {"joint aperture", {s->jointAperture(), 2e-4}},
        {"joint aperture copy", {s->jointApertureCopy(), 2e-4}},
        {"normal stiffness", {s->jointNormalStiffness(), 1e10}},
        {"shear stiffness", {s->jointShearStiffness(), 5e9}},
        {"tensile strength", {s->jointTensileStrength(), 2.5e6}},
        {"cohesion", {s->jointCohesion(), 1.5e6}},
        {"aperture", {s->getAperture(false), 3e-5}},
        {"initial aperture", {s->initialAperture(), 3e-5}},
    };
    for (const auto& [name, v] : values) EXPECT_EQ(v.first, v.second) << name;
    EXPECT_TRUE(s->impermeable());
    // The initial-crack flag set before stays although the option is false now.
    EXPECT_EQ(s->getFlags(), springflags::kInitialCrackPropagation | springflags::kImpermeableJoint |
                                 springflags::kExcludeFromSubLattice);
}

// Springs given equal joint values hold one block between them; a write of a value that
// differs gives the writer a block of its own and leaves the others' values as they were, and
// the block goes back to the pool with its last spring.
TEST(SpringTest, EqualJointValuesShareOneBlockUntilASpringWritesItsOwn) {
    JointFixture fixture;
    const std::size_t slot = blockSlot(SpringData::jointBlockBytes());
    // write changes one joint value and written tells whether a spring shows the new value, so the
    // same row can confirm that the writer has it and that the other spring does not.
    struct Case {
        const char* name;
        std::function<void(SpringML&)> write;
        std::function<bool(const SpringML&)> written;  // true for the writer's new value
    };
    // The cohesion row writes -0.0 and looks at the sign bit, because -0.0 == 0.0 holds and an
    // equality test could not tell them apart.
    const Case cases[] = {
        {"tensile strength", [](SpringML& s) { s.setJointTensileStrength(0.0); },
         [](const SpringML& s) { return s.jointTensileStrength() == 0.0; }},
        {"cohesion", [](SpringML& s) { s.setJointCohesion(-0.0); },
         [](const SpringML& s) { return std::signbit(s.jointCohesion()); }},
        {"joint aperture", [](SpringML& s) { s.setJointAperture(7e-5); },
         [](const SpringML& s) { return s.jointAperture() == 7e-5; }},
        {"joint record", [](SpringML& s) { s.clearJointRecord(); },
         [](const SpringML& s) { return s.joint() == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = Spring::blockPool().bytesInUse();
        SpringMLPtr a(new SpringML);
        SpringMLPtr b(new SpringML);
        SpringMLPtr other(new SpringML);
        const std::size_t springs = Spring::blockPool().bytesInUse();
        a->setJoint(fixture.joint(), 2e-4, 1e10, 5e9, false, 0.0, true, false);
        b->setJoint(fixture.joint(), 2e-4, 1e10, 5e9, false, 0.0, true, false);
        // Only the normal stiffness differs, 1.5e10 against 1e10, and that is enough for a
        // separate block. Three springs therefore take two slots.
        other->setJoint(fixture.joint(), 2e-4, 1.5e10, 5e9, false, 0.0, true, false);
        EXPECT_EQ(a->jointBlock(), b->jointBlock());
        EXPECT_NE(a->jointBlock(), other->jointBlock());
        EXPECT_EQ(Spring::blockPool().bytesInUse(), springs + 2 * slot);
        // A write of the value a spring holds already keeps the shared block.
        b->setJointTensileStrength(2.5e6);
        b->setJointAperture(2e-4);
        b->setJointRecord(fixture.joint());
        EXPECT_EQ(a->jointBlock(), b->jointBlock());

        // From here b no longer shares: it gets the shared values with the one change in a block
        // of its own, so the pool holds three blocks, one each for a, b and other.
        c.write(*b);
        EXPECT_NE(a->jointBlock(), b->jointBlock());
        EXPECT_TRUE(c.written(*b));
        EXPECT_FALSE(c.written(*a));
        EXPECT_EQ(Spring::blockPool().bytesInUse(), springs + 3 * slot);
        // The values that no row writes must read the same in both springs, which shows that b's
        // new block was copied from the shared one and not started from defaults.
        for (const SpringML* s : {a.get(), b.get()}) {
            EXPECT_EQ(s->jointNormalStiffness(), 1e10);
            EXPECT_EQ(s->jointShearStiffness(), 5e9);
            EXPECT_EQ(s->jointApertureCopy(), 2e-4);
            EXPECT_TRUE(s->impermeable());
        }
        EXPECT_EQ(a->jointTensileStrength(), 2.5e6);
        EXPECT_EQ(a->jointCohesion(), 1.5e6);
        EXPECT_EQ(a->jointAperture(), 2e-4);
        EXPECT_EQ(a->joint(), fixture.joint());
        // Its own block is written in place from then on.
        const void* own = b->jointBlock();
        b->setJointCohesion(3.0);
        EXPECT_EQ(b->jointBlock(), own);
        a.reset();
        b.reset();
        other.reset();
        EXPECT_EQ(Spring::blockPool().bytesInUse(), before);
    }
}

// A record read back holds the block of the springs whose joint values it carries, and a
// spring whose shared block's last other holder let go keeps its values.
TEST(SpringTest, ReadJointValuesJoinTheBlockOfEqualValues) {
    JointFixture fixture;
    SpringMLPtr a(new SpringML);
    a->setJoint(fixture.joint(), 2e-4, 1e10, 5e9, false, 3e-5, false, false);
    const QByteArray bytes = a->packData(true, 0, 1, 12);
    std::stringstream in(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    SpringReadBuffers buffers;
    SpringMLPtr read(new SpringML);
    ASSERT_TRUE(read->readData(true, fixture.joints, in, buffers, 12,
                               [](const QString&) -> ISpringModel* { return nullptr; }));
    // Reading finds the block of equal values already in use and joins it rather than making a
    // second one; the comparison is of addresses, not contents.
    EXPECT_EQ(read->jointBlock(), a->jointBlock());
    // With a gone, read is the last holder. A fresh spring given the same values still lands on
    // that block, so the block stays shareable after the spring that made it has been deleted.
    a.reset();
    SpringMLPtr fresh(new SpringML);
    fresh->setJoint(fixture.joint(), 2e-4, 1e10, 5e9, false, 3e-5, false, false);
    EXPECT_EQ(fresh->jointBlock(), read->jointBlock());
    EXPECT_EQ(read->jointTensileStrength(), 2.5e6);
    EXPECT_EQ(read->initialAperture(), 3e-5);
    EXPECT_FALSE(read->impermeable());
}

// Springs of joint values all different fill the table of shared blocks only up to its limit;
// past it each keeps a block of its own, equal values too, and every value stays its own.
TEST(SpringTest, SharedJointBlocksStopAtTheirLimit) {
    JointFixture fixture;
    const std::size_t slot = blockSlot(SpringData::jointBlockBytes());
    const std::size_t before = springBytes();
    const std::size_t count = SpringData::kSharedJointBlockLimit + 50;
    std::vector<SpringMLPtr> springs;
    for (std::size_t i = 0; i < count; ++i) {
        springs.emplace_back(new SpringML);
        // A step of 1e-9 on 1e-4 is far above the rounding of a double, so no two springs get the
        // same aperture. The check further down repeats the same expression and can therefore
        // compare exactly.
        springs.back()->setJoint(fixture.joint(), 1e-4 + double(i) * 1e-9, 1e10, 5e9, false, 0.0, true, false);
    }
    SpringMLPtr a(new SpringML);
    SpringMLPtr b(new SpringML);
    a->setJoint(fixture.joint(), 1.0, 1e10, 5e9, false, 0.0, true, false);
    b->setJoint(fixture.joint(), 1.0, 1e10, 5e9, false, 0.0, true, false);
    EXPECT_NE(a->jointBlock(), b->jointBlock());
    EXPECT_EQ(a->jointAperture(), 1.0);
    EXPECT_EQ(b->jointAperture(), 1.0);
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(springs[i]->jointAperture(), 1e-4 + double(i) * 1e-9) << i;
    // Blocks of their own are written in place.
    const void* own = b->jointBlock();
    b->setJointCohesion(2.0);
    EXPECT_EQ(b->jointBlock(), own);
    EXPECT_EQ(a->jointCohesion(), 1.5e6);
    // Each of the count + 2 springs takes its own slot with companion plus one block slot. The sum
    // is exact, so a spring that also made an extra block would break it; the initial aperture of
    // 0.0 needs none.
    EXPECT_EQ(springBytes(), before + (count + 2) * (springSlot(sizeof(SpringML)) + slot));
    springs.clear();
    a.reset();
    b.reset();
    EXPECT_EQ(springBytes(), before);
}

// Workers that each write the springs they own, all holding one shared block, leave every
// spring its own values and the pool as it was once the springs are gone.
TEST(SpringTest, WorkersUnsharingOneBlockAtOnceKeepEveryValue) {
    JointFixture fixture;
    constexpr int kWorkers = 4;
    constexpr int kSprings = 2000;
    const std::size_t before = springBytes();
    std::vector<SpringMLPtr> springs;
    for (int i = 0; i < kWorkers * kSprings; ++i) {
        springs.emplace_back(new SpringML);
        // The joint values are equal for all 8000 springs, so one block has 8000 holders when the
        // workers start.
        springs.back()->setJoint(fixture.joint(), 0.0, 1e10, 5e9, false, 0.0, true, false);
    }
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&springs, w] {
            // Worker w takes springs w, w + 4, w + 8 and so on. No spring belongs to two workers,
            // but neighbours in the vector belong to different ones, and the first writes of all
            // workers meet on the one shared block.
            for (int i = w; i < kWorkers * kSprings; i += kWorkers) {
                if (i % 3 == 0) springs[static_cast<std::size_t>(i)]->setJointTensileStrength(double(i));
                // Releasing a spring lets go of its block from the worker's thread. Spring 15 is
                // written and then released, spring 5 is released while still sharing, and spring
                // 3 is written and kept. reset() changes the element and not the vector's size, so
                // the threads touch separate elements.
                if (i % 5 == 0) springs[static_cast<std::size_t>(i)].reset();
            }
        });
    for (std::thread& t : workers) t.join();
    // Read after the joins, so no lock is needed: spring 3 must read 3.0, spring 4 the joint's
    // 2.5e6, and spring 5 must be gone.
    for (int i = 0; i < kWorkers * kSprings; ++i) {
        const SpringML* s = springs[static_cast<std::size_t>(i)].get();
        if (i % 5 == 0) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_EQ(s->jointTensileStrength(), i % 3 == 0 ? double(i) : 2.5e6) << i;
        EXPECT_EQ(s->jointCohesion(), 1.5e6) << i;
    }
    springs.clear();
    EXPECT_EQ(springBytes(), before);
}

TEST(SpringTest, ImperialGettersConvertByTheFixedFactors) {
    SpringMLPtr s(new SpringML);
    s->force() = DVect(10.0, 0.0, -4.0);
    s->setPorePressure(6894.757);
    s->setTemperature(100.0);
    s->setAperture(0.00254);
    s->setCrackPosition(DVect(0.3048, -3.048, 0.0));
    // The factor is 0.2248089 pounds-force per newton: 10 x 0.2248089 = 2.248089 and -4 x
    // 0.2248089 = -0.8992356.
    expectVector(s->getForce(true), DVect(2.248089, 0.0, -0.8992356), 1e-12, "force");
    // 6894.757 Pa is the system's psi: 6894.757 x 1.450377438972831e-4 = 1.0000000 to 8 digits.
    EXPECT_NEAR(s->getPorePressure(true), 1.0, 1e-8);
    EXPECT_DOUBLE_EQ(s->getTemperature(true), 212.0);
    // The aperture converts to inches, 0.00254 / 0.0254 = 0.1, while the crack position below
    // converts to feet, 0.3048 m being 1 ft.
    EXPECT_NEAR(s->getAperture(true), 0.1, 1e-15);
    expectVector(s->getCrackPosition(true), DVect(1.0, -10.0, 0.0), 1e-12, "crack position");
    // Asked for unconverted values, the getters return exactly what was stored; conversion happens
    // on reading and changes nothing in the spring.
    EXPECT_EQ(s->getPorePressure(false), 6894.757);
    EXPECT_EQ(s->getTemperature(false), 100.0);
}

TEST(SpringTest, ShearDisplacementIsTheRelativeMotionAcrossThePlane) {
    NodePtr first(new Node);
    NodePtr second(new Node);
    // The ends lie on the x axis two units apart, so the shear plane of a spring without a joint
    // has its normal along x, whichever end is taken first.
    first->writablePosition() = DVect(2.0, 0.0, 0.0);
    second->writablePosition() = DVect(0.0, 0.0, 0.0);
    JointFixture fixture;
    // The fixture's normal along z is replaced by y, so the row with a joint cannot pass by using
    // the spring direction: that would give |(0, 0.4, 1.2)| = 1.265 instead of 1.237.
    fixture.joint()->normal = DVect(0.0, 1.0, 0.0);
    const struct {
        const char* name;
        bool withJoint;
        DVect u1, u2;
        double expected;
    } rows[] = {
        // Equal motion of both ends shears nothing.
        {"rigid motion", false, DVect(0.3, 0.4, 0.5), DVect(0.3, 0.4, 0.5), 0.0},
        // Spring along x: the x part of u is normal, |(0, 0.4, 0)| remains.
        {"spring direction", false, DVect(0.3, 0.4, 0.0), DVect(), 0.4},
        // Joint normal y: the y part is normal, |(0.3, 0, 1.2)| = 1.236931687685298.
        {"joint normal", true, DVect(0.3, 0.4, 0.0), DVect(0.0, 0.0, -1.2), 1.236931687685298},
    };
    for (const auto& r : rows) {
        SpringMLPtr s(new SpringML);
        if (r.withJoint) s->setJoint(fixture.joint(), 0.0, 0.0, 0.0, false, 0.0, false, false);
        first->displacement() = r.u1;
        second->displacement() = r.u2;
        EXPECT_NEAR(s->getShearDisplacement(false, first.get(), second.get()), r.expected, 1e-15) << r.name;
        EXPECT_NEAR(s->getShearDisplacement(true, first.get(), second.get()), r.expected / 0.3048, 1e-14) << r.name;
    }
}

TEST(SpringTest, EventLinkHoldsAnIdUntilRelinked) {
    SpringMLPtr s(new SpringML);
    s->setEventId(31);
    EXPECT_EQ(s->eventId(), 31u);
    EXPECT_EQ(s->getEvent(), nullptr);
    AEBrokenSpring event;
    event.setId(58);
    // Linking an event replaces the stored id by the event's own, so 31 is lost and 58 is
    // reported.
    s->setEvent(&event);
    EXPECT_EQ(s->getEvent(), &event);
    EXPECT_EQ(s->eventId(), 58u);
    // Unlinking clears the id along with the pointer. It also ends the spring's hold on event, a
    // local that is destroyed before s.
    s->setEvent(nullptr);
    EXPECT_EQ(s->eventId(), 0u);
}

TEST(SpringTest, RarelyChangedValuesLiveOutsideTheMainBlockOnlyOnceSet) {
    SpringMLPtr s(new SpringML);
    // Writing defaults leaves the spring without its extra block.
    s->setValueG(0.0);
    s->setFlagH(false);
    s->setFlagI(false);
    s->setConnectivityPath(nullptr);
    s->setCrackPosition(DVect());
    s->setRecordList(nullptr);
    EXPECT_FALSE(s->hasExtraBlock());
    // This level includes the spring's own slot but no extra block, since the default writes above
    // made none. The last check subtracts that slot, so it passes only if the extra block went
    // back along with the spring.
    const std::size_t before = springBytes();
    s->setCrackPosition(DVect(1.0, 2.0, 3.0));
    EXPECT_TRUE(s->hasExtraBlock());
    EXPECT_GT(springBytes(), before);
    // Each value is kept separately once the block exists.
    s->setValueG(2.5);
    s->setFlagI(true);
    EXPECT_EQ(s->crackPosition(), DVect(1.0, 2.0, 3.0));
    EXPECT_EQ(s->valueG(), 2.5);
    EXPECT_FALSE(s->flagH());
    EXPECT_TRUE(s->flagI());
    EXPECT_FALSE(s->isConnected());
    s.reset();
    EXPECT_EQ(springBytes(), before - springSlot(sizeof(SpringML)));
}

// The values a built spring commonly holds (multipliers of 0 and 1, no stored force, no
// fixed normal, no break time, no event) need no extra block; any other value, -0.0
// included, is kept there and comes back bit for bit, also through a packed record.
TEST(SpringTest, CommonValuesNeedNoExtraBlockAndOthersKeepTheirBits) {
    // EXPECT_EQ on doubles treats -0.0 and 0.0 as equal, so the comparison goes through the 64-bit
    // pattern, where the sign bit counts.
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    struct Case {
        const char* name;
        double factors[4];
        double aperture;
        bool block;
    };
    const Case cases[] = {
        {"undrawn", {0.0, 0.0, 0.0, 0.0}, 0.0, false},
        {"drawn without spread", {1.0, 1.0, 1.0, 1.0}, 0.0, false},
        {"mixed zero and one", {1.0, 0.0, 1.0, 0.0}, 0.0, false},
        {"a drawn value", {1.0, 1.3, 1.0, 1.0}, 0.0, true},
        {"negative zero", {-0.0, 1.0, 1.0, 1.0}, 0.0, true},
        {"an open crack", {1.0, 1.0, 1.0, 1.0}, 3e-5, true},
        {"a closed crack of negative zero", {0.0, 0.0, 0.0, 0.0}, -0.0, true},
    };
    for (const Case& c : cases) {
        SpringMLPtr s(new SpringML);
        // The writes from here to storeForce carry default values. None may create the block, or
        // the rows expecting none would fail; only the factors and the aperture set afterwards
        // decide the outcome.
        s->setSpringNormal(DVect());
        s->setBreakTime(0.0);
        s->setStrainEnergy(0.0);
        s->setAccumulatedSlip(0.0);
        s->setEvent(nullptr);
        s->setEventId(0);
        s->setFluidJoint(nullptr);
        s->setBulkFactor(0.0);
        s->storeForce();
        s->setVariabilityFactors(c.factors[0], c.factors[1], c.factors[2], c.factors[3]);
        s->setAperture(c.aperture);
        EXPECT_EQ(s->hasExtraBlock(), c.block) << c.name;
        // The record holds the plain values and not whether a block existed, so reading has to
        // apply the same rule again to reach the same answer for r.
        SpringMLPtr r(new SpringML);
        const QByteArray record = s->packData(true, 1, 2, 12);
        std::stringstream file(std::string(record.constData(), static_cast<std::size_t>(record.size())));
        SpringReadBuffers buffers;
        ASSERT_TRUE(r->readData(true, {}, file, buffers, 12,
                                [](const QString&) -> ISpringModel* { return nullptr; }))
            << c.name;
        EXPECT_EQ(r->hasExtraBlock(), c.block) << c.name;
        for (const SpringML* t : {s.get(), r.get()}) {
            EXPECT_EQ(bits(t->youngsModulusFactor()), bits(c.factors[0])) << c.name;
            EXPECT_EQ(bits(t->tensileStrengthFactor()), bits(c.factors[1])) << c.name;
            EXPECT_EQ(bits(t->ucsFactor()), bits(c.factors[2])) << c.name;
            EXPECT_EQ(bits(t->fractureToughnessFactor()), bits(c.factors[3])) << c.name;
            EXPECT_EQ(bits(t->aperture()), bits(c.aperture)) << c.name;
        }
    }
    // Other values: the block appears with the first of them and keeps each apart.
    SpringMLPtr s(new SpringML);
    // The -0.0 in y is carried into the previous force by storeForce. The live force is cleared
    // afterwards, so what previousForce() returns can only be the copy.
    s->force() = DVect(0.0, -0.0, 2.0);
    s->storeForce();
    ASSERT_TRUE(s->hasExtraBlock());
    s->force() = DVect();
    s->setSpringNormal(DVect(-0.0, 0.0, 1.0));
    s->setBreakTime(4.5);
    s->setVariabilityFactors(1.0, 0.75, 1.0, 1.0);
    s->setAperture(2e-4);
    s->setAperture(0.0);  // with the block made, a 0 is kept there
    EXPECT_EQ(bits(s->aperture()), bits(0.0));
    EXPECT_EQ(bits(s->previousForce().y()), bits(-0.0));
    EXPECT_EQ(s->previousForce().z(), 2.0);
    EXPECT_EQ(bits(s->springNormal().x()), bits(-0.0));
    EXPECT_EQ(s->breakTime(), 4.5);
    EXPECT_EQ(s->tensileStrengthFactor(), 0.75);
    EXPECT_EQ(s->youngsModulusFactor(), 1.0);
    // Strain energy, event id and fluid joint were never written on this spring; a block made for
    // other values must start them at their defaults.
    EXPECT_EQ(s->strainEnergy(), 0.0);
    EXPECT_EQ(s->eventId(), 0u);
    EXPECT_EQ(s->fluidJoint(), nullptr);
}

TEST(SpringTest, NearBrokenCountIsExactUnderConcurrentIncrements) {
    SpringMLPtr s(new SpringML);
    constexpr int kThreads = 6;
    // 6 x 50000 = 300000 increments go to one counter; an increment that read, added and wrote in
    // separate steps could lose some and end below that.
    constexpr int kIncrements = 50000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&s] {
            for (int i = 0; i < kIncrements; ++i) s->incrementNearBrokenCount();
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(s->getModelValue(), kThreads * kIncrements);
}

// What a visit of an intact lattice spring reads of the object lies within one cache line of
// every spring the pool makes, the 32 bytes from visitedBytes, however many segments the
// springs fill; its force and pore pressure lie side by side in its own companion, which no
// other spring's overlaps, within a line as well.
TEST(SpringTest, AVisitOfEveryPooledSpringReadsOneRunAndItsCompanion) {
    constexpr std::size_t kLine = kavoro::BlockMemory::kLineSize;
    // With the object size a whole number of runs, springs laid end to end keep their runs on one
    // 32-byte grid, and a run does not drift across line boundaries from spring to spring.
    EXPECT_EQ(sizeof(SpringML) % Spring::kVisitedBytes, 0u);
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    // Far more springs than one segment of the pool holds.
    const std::size_t count = 3 * Spring::pool().blockSize() / sizeof(SpringML);
    std::vector<SpringMLPtr> springs;
    for (std::size_t i = 0; i < count; ++i) springs.emplace_back(new SpringML);
    std::set<std::uintptr_t> companions;
    for (std::size_t i = 0; i < count; ++i) {
        SpringML& s = *springs[i];
        const std::uintptr_t first = address(s.visitedBytes());
        // The first and last byte of the run are divided by the line size; equal quotients mean
        // one line. With lines of 64 bytes, a run starting at 96 ends at 127 and both give 1.
        ASSERT_EQ(first / kLine, (first + Spring::kVisitedBytes - 1) / kLine) << i;
        ASSERT_EQ(first - address(&s), Spring::kVisitedOffset) << i;
        const auto inRun = [&](const void* p, std::size_t bytes) {
            return address(p) >= first && address(p) + bytes <= first + Spring::kVisitedBytes;
        };
        ASSERT_TRUE(inRun(s.flagsAddress(), sizeof(std::uint32_t))) << i;
        ASSERT_TRUE(inRun(s.endsAndMarks(), 16)) << i;
        const std::uintptr_t live = address(&s.liveState());
        // Aligned to its own size, a live state cannot partly overlap another one: two of them
        // either coincide or are disjoint. The set further down then only needs to compare start
        // addresses.
        ASSERT_EQ(live % sizeof(SpringData::LiveState), 0u) << i;
        ASSERT_TRUE(live >= address(&s) + sizeof(SpringML) || live + sizeof(SpringData::LiveState) <= address(&s)) << i;
        ASSERT_EQ(live, address(&static_cast<SpringData&>(s).liveState())) << i;
        ASSERT_EQ(address(&s.force()), live) << i;
        ASSERT_EQ(address(s.porePressureAddress()), live + sizeof(DVect)) << i;
        // insert reports false for an address seen before, which would mean two springs writing
        // one force.
        ASSERT_TRUE(companions.insert(live).second) << i;
    }
    // Each spring keeps what was written to its own live state.
    for (std::size_t i = 0; i < count; ++i) {
        // The springs are all written before any is read. Checking right after each write would
        // miss a later spring overwriting an earlier one's state.
        springs[i]->force() = DVect(double(i), 0.0, -double(i));
        springs[i]->setPorePressure(double(i) + 0.5);
    }
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(springs[i]->force(), DVect(double(i), 0.0, -double(i))) << i;
        ASSERT_EQ(springs[i]->porePressure(), double(i) + 0.5) << i;
    }
}

TEST(SpringTest, SpringsComeFromAndReturnToTheSpringPool) {
    kavoro::BlockMemory& pool = Spring::pool();
    EXPECT_STREQ(pool.name(), "springMemory");
    EXPECT_EQ(pool.blockSize(), kavoro::BlockMemory::kCompanionSegmentSize);
    EXPECT_EQ(pool.granule(), 8u);
    EXPECT_EQ(pool.companionBytes(), sizeof(SpringData::LiveState));
    // Other objects may be in the pool already, so amounts are compared with this starting level
    // rather than with zero.
    const std::size_t before = pool.bytesInUse();
    SpringML* first = new SpringML;
    EXPECT_EQ(pool.bytesInUse() - before, springSlot(sizeof(SpringML)));
    // Deleting through a base pointer returns the whole object's slot.
    delete static_cast<Spring*>(first);
    EXPECT_EQ(pool.bytesInUse(), before);
    SpringML* second = new SpringML;
    // The pool hands the freed slot out again at the same address, so a pointer kept to a deleted
    // spring may come to point at a different one.
    EXPECT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(second->getCounter(), 1);
    Spring* plain = new Spring;
    EXPECT_EQ(pool.bytesInUse() - before, springSlot(sizeof(SpringML)) + springSlot(sizeof(Spring)));
    delete plain;
    delete second;
    EXPECT_EQ(pool.bytesInUse(), before);
    // A data spring made outside the pool would have no live state.
    EXPECT_THROW({ SpringML outside; }, std::logic_error);
    // make_unique allocates the array type, which does not go through SpringML's own operator new,
    // so the element is built outside the pool and its constructor throws just as for the local
    // object.
    EXPECT_THROW((std::make_unique<std::array<SpringML, 1>>()), std::logic_error);
    // A new spring holds no force and no pressure, whatever its slot's companion held before.
    SpringML* third = new SpringML;
    third->force() = DVect(1.0, 2.0, 3.0);
    third->setPorePressure(4.0);
    delete third;
    // This relies on the reuse seen above: fourth takes over third's slot and companion, so zeros
    // here mean that the companion is cleared for a new spring.
    SpringML* fourth = new SpringML;
    EXPECT_EQ(fourth->force(), DVect());
    EXPECT_EQ(fourth->porePressure(), 0.0);
    delete fourth;
}

TEST(SpringTest, RecordListIsOwnedAndCleared) {
    SpringMLPtr s(new SpringML);
    // A record is a key, a nested list and the next record. This builds key 1 holding 10 and 11,
    // followed by key 2, so clearing has to follow both links. Once set, the list belongs to the
    // spring and the test deletes none of it.
    auto* head = new SpringRecord{1, new SpringRecord{10, nullptr, new SpringRecord{11, nullptr, nullptr}}, nullptr};
    head->next = new SpringRecord{2, nullptr, nullptr};
    s->setRecordList(head);
    EXPECT_EQ(s->recordList(), head);
    EXPECT_EQ(s->recordList()->next->key, 2);
    s->clearRecordList();
    EXPECT_EQ(s->recordList(), nullptr);
    // A list left in place goes with the spring (a leak here shows under the sanitizer build).
    s->setRecordList(new SpringRecord{3, new SpringRecord{30, nullptr, nullptr}, nullptr});
}

TEST(SpringTest, PackedRecordMatchesTheBigEndianLayout) {
    JointFixture fixture;
    SpringMLPtr s(new SpringML);
    fill(*s, fixture.joint());
    const struct {
        int minorVersion;
        bool contactPoint;
        int stateSize;
    } rows[] = {{12, true, 254}, {8, true, 254}, {7, false, 230}};
    for (const auto& r : rows) {
        recordbytes::Writer w;
        // Ends 1000 and -1 are given to packData while the spring itself holds 5 and 9, so the
        // record must carry the arguments.
        writeIdentityAndState(w, 1000, -1, r.contactPoint, false);
        writeTailWithoutModel(w);
        // Checks the expected bytes themselves before they are compared: 37 + 254 + 26 = 317 for
        // versions 8 and 12, and 293 for version 7. A slip in the hand-written layout is then not
        // mistaken for one in packData.
        ASSERT_EQ(w.bytes().size(), 37 + r.stateSize + 26);
        const QByteArray packed = s->packData(true, 1000, -1, r.minorVersion);
        EXPECT_EQ(recordbytes::firstDifference(packed, w.bytes()), -1) << "minor version " << r.minorVersion;
    }
    // Without full: part D alone, 26 bytes for a spring without model.
    recordbytes::Writer tail;
    writeTailWithoutModel(tail);
    EXPECT_EQ(recordbytes::firstDifference(s->packData(false, 0, 0, 12), tail.bytes()), -1);
    // The identity part alone.
    recordbytes::Writer core;
    core.i64(0x1122334455667788ll).i64(3).i64(4).u32(0x00A00101u).boolean(true).f64(0.0625);
    EXPECT_EQ(recordbytes::firstDifference(s->packCoreRecord(3, 4), core.bytes()), -1);
}

TEST(SpringTest, FlatJointContactsFollowTheStatePart) {
    JointFixture fixture;
    SpringMLPtr s(new SpringML);
    fill(*s, fixture.joint());
    // Two contacts, with only number 1 filled, so the all-zero contact 0 in the expected bytes
    // shows where the first ends and the second starts. The spring owns fj from setFlatJoint on;
    // the test does not delete it.
    auto* fj = new FlatJoint(2);
    fj->radius = 0.05;
    fj->friction = 0.7;
    fj->contacts.setArm1(1, DVect(1.0, 2.0, 3.0));
    fj->contacts.setArm2(1, DVect(4.0, 5.0, 6.0));
    fj->contacts.setForce(1, DVect(7.0, 8.0, 9.0));
    fj->contacts.setGap(1, 1e-3);
    fj->contacts.setBroken(1, true);
    s->setFlatJoint(fj);
    recordbytes::Writer w;
    writeIdentityAndState(w, 5, 9, true, true);
    // Radius, friction and the contact count take 8 + 8 + 4 = 20 bytes. Each contact adds three
    // vectors, the gap and the broken byte, 72 + 8 + 1 = 81.
    w.f64(0.05).f64(0.7).i32(2);
    w.vec(0, 0, 0).vec(0, 0, 0).vec(0, 0, 0).f64(0.0).boolean(false);
    w.vec(1, 2, 3).vec(4, 5, 6).vec(7, 8, 9).f64(1e-3).boolean(true);
    writeTailWithoutModel(w);
    ASSERT_EQ(w.bytes().size(), 37 + 254 + 20 + 2 * 81 + 26);
    EXPECT_EQ(recordbytes::firstDifference(s->packData(true, 5, 9, 12), w.bytes()), -1);
    // Part B alone says there is a flat joint but carries no contacts.
    EXPECT_EQ(s->SpringData::packData(false, 5, 9, 12).size(), 254);
}

// A spring keeps a flat joint without a facet block until a facet value other than +0 comes;
// whichever comes first, each value reads back as written, bit for bit (-0.0 too), and the
// flat joint stays the spring's through the block's making, its replacement and its removal.
TEST(SpringTest, FlatJointAndFacetValuesKeepTheirValuesInEitherOrder) {
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    for (bool flatJointFirst : {true, false}) {
        SCOPED_TRACE(flatJointFirst ? "flat joint first" : "facet values first");
        SpringMLPtr s(new SpringML);
        auto* first = new FlatJoint(4);
        first->contacts.setForce(2, DVect(1.0, 2.0, 3.0));
        if (flatJointFirst) {
            s->setFlatJoint(first);
            EXPECT_EQ(bits(s->faceArea()), bits(0.0));
            EXPECT_EQ(bits(*s->getFaceArea()), bits(0.0));
            EXPECT_EQ(s->contactPoint(), DVect(0.0, 0.0, 0.0));
            // A +0 write needs no block and changes nothing.
            s->setFaceArea(0.0);
            s->setContactPoint(DVect(0.0, 0.0, 0.0));
            EXPECT_EQ(s->flatJoint(), first);
        }
        // -0.0 compares equal to 0 but is not +0, so this write needs the facet block. In the
        // first pass the block is made while the spring already holds the flat joint, which must
        // survive that.
        s->setFaceArea(-0.0);
        s->setContactPoint(DVect(4.0, 5.0, 6.0));
        if (!flatJointFirst) s->setFlatJoint(first);
        EXPECT_EQ(s->flatJoint(), first);
        EXPECT_EQ(s->flatJoint()->contacts.force(2), DVect(1.0, 2.0, 3.0));
        EXPECT_EQ(bits(s->faceArea()), bits(-0.0));
        EXPECT_EQ(bits(*s->getFaceArea()), bits(-0.0));
        EXPECT_EQ(s->contactPoint(), DVect(4.0, 5.0, 6.0));

        auto* second = new FlatJoint(2);
        s->setFlatJoint(second);
        EXPECT_EQ(s->flatJoint(), second);
        s->setFaceArea(0.25);
        EXPECT_EQ(s->flatJoint(), second);
        EXPECT_EQ(s->faceArea(), 0.25);
        // Dropping the flat joint keeps the facet values, so their block must not go with it.
        s->setFlatJoint(nullptr);
        EXPECT_EQ(s->flatJoint(), nullptr);
        EXPECT_EQ(s->faceArea(), 0.25);
        EXPECT_EQ(s->contactPoint(), DVect(4.0, 5.0, 6.0));
    }
    // A flat joint held without a block, replaced and dropped, leaves the facet values +0.
    SpringMLPtr s(new SpringML);
    // No facet value is written to this spring, so replacement and removal run without a facet
    // block, a path the loop does not reach because it writes -0.0 before either.
    s->setFlatJoint(new FlatJoint(4));
    auto* replacement = new FlatJoint(3);
    s->setFlatJoint(replacement);
    EXPECT_EQ(s->flatJoint(), replacement);
    EXPECT_EQ(s->getFlatJoint(), static_cast<const IFlatJoint*>(replacement));
    s->setFlatJoint(nullptr);
    EXPECT_EQ(s->flatJoint(), nullptr);
    EXPECT_EQ(bits(s->faceArea()), bits(0.0));
    EXPECT_EQ(s->contactPoint(), DVect(0.0, 0.0, 0.0));
}

TEST(SpringTest, PackThenReadRestoresEveryRecordOfAStream) {
    JointFixture fixture;
    SpringMLPtr a(new SpringML);
    fill(*a, fixture.joint());
    auto* fj = new FlatJoint(3);
    fj->radius = 0.02;
    fj->contacts.setBroken(2, true);
    fj->contacts.setForce(2, DVect(1.0, -1.0, 0.5));
    a->setFlatJoint(fj);
    // b has no joint, no flat joint and few values, so the second record shows whether the reader
    // carries anything of a over, for instance through the shared buffers.
    SpringMLPtr b(new SpringML);
    b->setId64(2);
    b->setEnd1(7);
    b->setEnd2(8);
    b->setPorePressure(1.0e5);
    // Version 7 loses the contact point, but both sides are packed with that same version below,
    // so the byte comparison still holds.
    for (int minor : {12, 7}) {
        std::stringstream file;
        for (const SpringML* s : {a.get(), b.get()}) {
            const QByteArray r = s->packData(true, s->end1(), s->end2(), minor);
            file.write(r.constData(), r.size());
        }
        SpringReadBuffers buffers;
        const auto noModels = [](const QString&) -> ISpringModel* { return nullptr; };
        SpringMLPtr ra(new SpringML);
        SpringMLPtr rb(new SpringML);
        ASSERT_TRUE(ra->readData(true, fixture.joints, file, buffers, minor, noModels));
        ASSERT_TRUE(rb->readData(true, fixture.joints, file, buffers, minor, noModels));
        // The two reads must have consumed the stream to its last byte; a record read one byte
        // short would leave something to peek at.
        EXPECT_EQ(file.peek(), std::char_traits<char>::eof());
        // Reading back gives the same bytes: every field made the trip.
        EXPECT_EQ(ra->packData(true, ra->end1(), ra->end2(), minor), a->packData(true, a->end1(), a->end2(), minor));
        EXPECT_EQ(rb->packData(true, rb->end1(), rb->end2(), minor), b->packData(true, b->end1(), b->end2(), minor));
        EXPECT_EQ(ra->joint(), fixture.joint());
        EXPECT_EQ(rb->joint(), nullptr);
        // Joint values came back with the joint, and a spring without any got no joint block.
        EXPECT_EQ(ra->jointTensileStrength(), 2.5e6);
        EXPECT_FALSE(rb->hasJointBlock());
        EXPECT_TRUE(rb->impermeable());
        EXPECT_EQ(ra->eventId(), 77u);
        // Only the id travels in a record; the pointer stays null until an event is linked.
        EXPECT_EQ(ra->getEvent(), nullptr);
        ASSERT_NE(ra->flatJoint(), nullptr);
        EXPECT_EQ(ra->flatJoint()->getContactCount(), 3);
        // The layout has no field for the number of broken contacts, so reading has to derive it
        // from the contacts' broken bytes; only contact 2 was broken.
        EXPECT_EQ(ra->flatJoint()->brokenCount, 1);
        EXPECT_EQ(ra->getFlatJoint()->getContact(2).getState(), 1);
        EXPECT_EQ(rb->flatJoint(), nullptr);
    }
}

TEST(SpringTest, ReadingAHandWrittenRecordFillsEachMember) {
    JointFixture fixture;
    // Written field by field, not with packData, so an error made alike in writing and reading
    // cannot cancel out. The numbers from 11 to 34 differ from each other, which shows a swapped
    // pair.
    recordbytes::Writer w;
    w.i64(21).i64(4).i64(6).u32(0x4000u).boolean(false).f64(0.03);
    w.vec(1, 2, 3).vec(4, 5, 6).vec(0, 0, 1);
    // Joint index 2, no flat joint, event id 0. With the flat-joint byte false, the state part is
    // followed directly by the tail and no contact data.
    w.i32(2).boolean(false).i64(0);
    // normal and shear stiffness, tensile strength, cohesion, joint aperture, aperture,
    // initial aperture, impermeable, joint aperture copy
    w.f64(11).f64(12).f64(13).f64(14).f64(15).f64(16).f64(17).boolean(false).f64(18);
    // pore pressure, temperature, temperature change, strain energy, slip, break time
    w.f64(19).f64(20).f64(21).f64(22).f64(23).f64(24);
    w.f64(25).f64(26).f64(27).f64(28);
    w.vec(29, 30, 31);
    w.i32(32).f64(33).boolean(true).f64(34).boolean(true).nullString();
    std::stringstream file(std::string(w.bytes().constData(), static_cast<std::size_t>(w.bytes().size())));
    SpringReadBuffers buffers;
    SpringMLPtr s(new SpringML);
    ASSERT_TRUE(s->readData(true, fixture.joints, file, buffers, 12, [](const QString&) -> ISpringModel* { return nullptr; }));
    EXPECT_EQ(s->id(), 21);
    EXPECT_EQ(s->end1(), 4);
    EXPECT_EQ(s->end2(), 6);
    EXPECT_TRUE(s->isInactive());
    EXPECT_EQ(s->faceArea(), 0.03);
    EXPECT_EQ(s->getForce(false), DVect(1, 2, 3));
    EXPECT_EQ(s->getPreviousForce(false), DVect(4, 5, 6));
    EXPECT_EQ(*s->getMaterialValues(), DVect(0, 0, 1));
    // The joint pointer comes from the index, but the strengths come from the record itself: 13
    // and 14 are expected below.
    EXPECT_EQ(s->joint(), fixture.joints[2]);
    EXPECT_EQ(s->flatJoint(), nullptr);
    EXPECT_EQ(s->getEvent(), nullptr);
    EXPECT_EQ(s->eventId(), 0u);
    const std::pair<const char*, std::pair<double, double>> values[] = {
        {"normal stiffness", {s->jointNormalStiffness(), 11}}, {"shear stiffness", {s->jointShearStiffness(), 12}},
        {"tensile strength", {s->jointTensileStrength(), 13}},  {"cohesion", {s->jointCohesion(), 14}},
        {"joint aperture", {s->jointAperture(), 15}},          {"aperture", {s->getAperture(false), 16}},
        {"initial aperture", {s->initialAperture(), 17}},      {"joint aperture copy", {s->jointApertureCopy(), 18}},
        {"pore pressure", {s->getPorePressure(false), 19}},    {"temperature", {s->getTemperature(false), 20}},
        {"temperature change", {s->getStoredValue(), 21}},     {"strain energy", {s->strainEnergy(), 22}},
        {"accumulated slip", {s->accumulatedSlip(), 23}},      {"break time", {s->getBreakTime(), 24}},
        {"Young's modulus factor", {s->getYoungsModulusFactor(), 25}},
        {"tensile strength factor", {s->getTensileStrengthFactor(), 26}},
        {"UCS factor", {s->getUcsFactor(), 27}},
        {"fracture toughness factor", {s->getFractureToughnessFactor(), 28}},
        {"counter", {s->getCounter(), 32}},                    {"value G", {s->valueG(), 33}},
        {"bulk factor", {s->bulkFactor(), 34}},
    };
    for (const auto& [name, v] : values) EXPECT_EQ(v.first, v.second) << name;
    EXPECT_FALSE(s->impermeable());
    EXPECT_EQ(s->contactPoint(), DVect(29, 30, 31));
    EXPECT_TRUE(s->flagH());
    EXPECT_TRUE(s->flagI());
    EXPECT_EQ(s->getSpringModel(), nullptr);
}

TEST(SpringTest, ReadingAShortRecordFailsTheStream) {
    JointFixture fixture;
    SpringMLPtr s(new SpringML);
    fill(*s, fixture.joint());
    const QByteArray full = s->packData(true, 1, 2, 12);
    // The record cut inside part B.
    const std::string cut(full.constData(), 37 + 100);
    const auto noModels = [](const QString&) -> ISpringModel* { return nullptr; };
    {
        std::stringstream file(cut);
        SpringReadBuffers buffers;
        SpringMLPtr r(new SpringML);
        EXPECT_FALSE(r->readData(true, fixture.joints, file, buffers, 12, noModels));
        EXPECT_TRUE(file.fail());
        EXPECT_TRUE(file.eof());
    }
    {
        std::stringstream file(cut);
        // With failbit in the exception mask the stream itself throws during the read, so readData
        // does not get to return false.
        file.exceptions(std::ios_base::failbit);
        SpringReadBuffers buffers;
        SpringMLPtr r(new SpringML);
        try {
            r->readData(true, fixture.joints, file, buffers, 12, noModels);
            ADD_FAILURE() << "no stream failure";
        } catch (const std::ios_base::failure& e) {
            EXPECT_NE(std::string(e.what()).find("ios_base::failbit set"), std::string::npos) << e.what();
        }
    }
}

TEST(SpringTest, ReadingRejectsAJointIndexOutsideTheVector) {
    JointFixture fixture;
    SpringMLPtr s(new SpringML);
    fill(*s, fixture.joint());
    const QByteArray r = s->packData(true, 1, 2, 12);
    std::stringstream file(std::string(r.constData(), static_cast<std::size_t>(r.size())));
    SpringReadBuffers buffers;
    // The record names joint 3 and the shortened vector has positions 0 to 2, so the index equals
    // the size, the first value out of range.
    const std::vector<JointProp*> fewer(fixture.joints.begin(), fixture.joints.begin() + 3);
    SpringMLPtr restored(new SpringML);
    EXPECT_THROW(restored->readData(true, fewer, file, buffers, 12, [](const QString&) -> ISpringModel* { return nullptr; }),
                 kavoro::Exception);
}

TEST(SpringTest, ArchiveRoundTripOfTheIdentity) {
    SpringPtr s(new Spring);
    // The values sit at the edges: a negative id, the largest end that 32 bits hold, and a flag
    // word with the top bit set, which would show a sign error.
    s->setId64(-5);
    s->setEnd1(2147483647);
    s->setEnd2(3);
    s->setFaceArea(0.5);
    s->setFlags(0x80000001u);
    s->setBroken(true);
    std::stringstream file;
    {
        // The writing archive ends with this block, before the stream's size is taken and its
        // content read back.
        Archive ar(file, true);
        s->archiveData(ar);
    }
    // Three 8-byte integers, a double, a 4-byte flag word and a byte.
    EXPECT_EQ(file.str().size(), 37u);
    SpringPtr r(new Spring);
    file.seekg(0);
    Archive in(file, false);
    r->archiveData(in);
    EXPECT_EQ(r->id(), -5);
    EXPECT_EQ(r->end1(), 2147483647);
    EXPECT_EQ(r->end2(), 3);
    EXPECT_EQ(r->faceArea(), 0.5);
    EXPECT_EQ(r->getFlags(), 0x80000001u);
    EXPECT_TRUE(r->isBroken());
    // Lattice springs travel as packed records; their archive operation writes nothing.
    SpringMLPtr ml(new SpringML);
    std::stringstream mlFile;
    Archive mlArchive(mlFile, true);
    ml->archiveData(mlArchive);
    EXPECT_TRUE(mlFile.str().empty());
}

TEST(SpringTest, EndNodesBeyondThirtyTwoBitsAreRefused) {
    // End indices are kept in 32 bits; a larger one, set or read from a record of 8-byte
    // ends, is refused with a message instead of being cut down to another node.
    for (const std::int64_t end : {std::int64_t(2147483648ll), std::int64_t(-2147483649ll), std::int64_t(123456789012ll)}) {
        SCOPED_TRACE(end);
        SpringMLPtr s(new SpringML);
        // A refused write must leave the spring unchanged, hence the ends of 0 afterwards. Cut to
        // 32 bits, 2147483648 would turn into -2147483648.
        EXPECT_THROW(s->setEnd1(end), kavoro::Exception);
        EXPECT_THROW(s->setEnd2(end), kavoro::Exception);
        EXPECT_EQ(s->end1(), 0);
        EXPECT_EQ(s->end2(), 0);

        // packData takes the ends as arguments wider than 32 bits, so it can write a record with
        // an end the spring itself would refuse; that gives the reader its bad input.
        const QByteArray r = s->packData(true, end, 2, 12);
        std::stringstream file(std::string(r.constData(), static_cast<std::size_t>(r.size())));
        SpringReadBuffers buffers;
        SpringMLPtr restored(new SpringML);
        try {
            restored->readData(true, {}, file, buffers, 12, [](const QString&) -> ISpringModel* { return nullptr; });
            ADD_FAILURE() << "the record was read";
        } catch (const kavoro::Exception& e) {
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QString::number(end)), -1) << e.what();
        }
    }
    SpringMLPtr s(new SpringML);
    // The two outermost values of a signed 32-bit integer are still accepted, so the limit is not
    // one too tight on either side.
    s->setEnd1(-2147483648ll);
    s->setEnd2(2147483647);
    EXPECT_EQ(s->end1(), -2147483648ll);
    EXPECT_EQ(s->end2(), 2147483647);
}

}  // namespace spring_test
