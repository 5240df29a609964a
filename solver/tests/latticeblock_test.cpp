// The lattice block of the model-state file: a small lattice saved and restored field by
// field, and damaged or truncated blocks refused with a clear error and an emptied lattice.

#include "facadetesting.h"

#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/aevents.h"
#include "facade/archive.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/flatjoint.h"
#include "lattice/ispringmodel.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/latticeblock.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace latticeblock_test {

using kavoro::DVect;
using voduzavavedur::Archive;
using voduzavavedur::Global;
using voduzavavedur::ISpringModel;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::LatticeBlockHooks;
using voduzavavedur::LatticeMaterialParameters;
using voduzavavedur::MaterialRecord;
using voduzavavedur::ModelData;
using voduzavavedur::Node;
using voduzavavedur::SpringML;

constexpr double kResolution = 0.5;  // m
// Nodes carry their loop index as position: x runs fastest, so node (i, j, k) is number i + 7 * (j
// + 7 * k). The grid spans 0 to 3 m on an axis, inside the model box of -1 to 4.5 m set in
// SetUp(). Tests address nodes and springs by literal numbers that depend on this size.
constexpr int kSide = 7;             // nodes along each axis: 343 nodes
constexpr std::int32_t kLogicMarker = 0x51C0FFEE;

// A spring model whose per-spring data are three int32 and whose own state is one int32.
class CountingModel final : public ISpringModel {
public:
    const wchar_t* getName() const override { return L"CountingModel"; }
    // Allocated with new[], so releaseSpringData() must cast back to int32 and use delete[]. The
    // three int32 must also stay in step with the 12 bytes that getDataSize() reports.
    void* createSpringData() override { return new std::int32_t[3]{0, 0, 0}; }
    void releaseSpringData(void* data) override { delete[] static_cast<std::int32_t*>(data); }
    int getDataSize() const override { return 12; }
    int evaluateSpring(voduzavavedur::SpringMechRecord&, Global&) override { return 0; }
    const char* getVariableNames() const override { return "a,b,c"; }
    double getVariableValue(const void* data, int variable) const override {
        // Variables are numbered from 1 in the order of getVariableNames(): variable 1 is "a" at
        // data[0], variable 3 is "c" at data[2]. There is no range check, so 0 or 4 would read
        // outside the array.
        return static_cast<const std::int32_t*>(data)[variable - 1];
    }
    void setParameter(int, const kavoro::Variant&) override {}
    void archive(std::iostream& stream, bool storing) override {
        if (storing) {
            stream.write(reinterpret_cast<const char*>(&state), 4);
            return;
        }
        // A stream that ends early leaves state partly overwritten or unchanged, so the byte count
        // is checked. The exception is a kavoro::Exception because that is the type
        // restoreFailure() catches.
        stream.read(reinterpret_cast<char*>(&state), 4);
        if (stream.gcount() != 4) throw kavoro::Exception("CountingModel state is short");
    }
    std::int32_t state = 0;
};

// Builds the hook that the block calls for its simplified-logic part. Storing writes the marker
// and leaves *restored alone; loading puts the value read into *restored. The lambda keeps the raw
// pointer, so the int must outlive the archive call that uses the hooks.
LatticeBlockHooks logicHooks(std::int32_t* restored) {
    LatticeBlockHooks hooks;
    hooks.simplifiedLogic = [restored](Archive& ar) {
        std::int32_t value = kLogicMarker;
        Archive::archiveInt(ar, value);
        if (!ar.storing()) *restored = value;
    };
    return hooks;
}

// Gives a node's packed record as bytes, so that two nodes can be compared in one step over
// whatever packData() covers.
QByteArray packedNode(const Node& node) {
    QByteArray bytes;
    node.packData(bytes);
    return bytes;
}

// A lattice of kSide^3 nodes joined to their axis neighbours, with values in every saved
// field, joints, a flat joint, spring models, an event, a source and a latency list.
class LatticeBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry is shared through the facade and holds a pointer to a member of this
        // fixture. The restore looks the model up under this name, so registration has to come
        // before a test restores a block, and TearDown() must take the entry out before the member
        // dies.
        facadetest::facade().springModels().insert(QStringLiteral("CountingModel"), &springModel);
        global = std::make_unique<Global>(nullptr);
        global->setResolution(kResolution);
        global->values().modelBoxMin = DVect(-1.0);
        global->values().modelBoxMax = DVect(kSide * kResolution + 1.0);
        MaterialRecord rock;
        rock.youngsModulus = 2e9;
        rock.tensileStrength = 4e6;
        rock.fractureToughness = 1e6;
        rock.density = 2500.0;
        rock.permeability = 1e-15;
        MaterialRecord soft = rock;
        soft.youngsModulus = 5e8;
        soft.anisotropic = true;
        soft.permeabilityTensor = kavoro::SymTensor(1e-15, 2e-15, 3e-15, 4e-16, 5e-16, 6e-16);
        // fill() builds the lattice's material rows from global->materials(), so the materials
        // have to be in place before it runs. Rock becomes material 0 and soft, the anisotropic
        // one, material 1.
        global->setMaterials({rock, soft});
        // The model data hold the resolution in centimetres while Global takes metres: 0.5 m is
        // stored here as 50.
        model.modelResolution = kResolution * 100.0;  // cm
        model.springModel = QStringLiteral("CountingModel");
        lattice = global->createLattice();
        fill(*lattice);
    }
    void TearDown() override {
        facadetest::facade().springModels().remove(QStringLiteral("CountingModel"));
        global.reset();
    }

    // Gives the saved fields distinct values, so that a field skipped, swapped or read at the
    // wrong width shows up in the comparison. The order matters: springs take their joints from
    // the joint list, the event and latency list refer to springs by position, and the node bucket
    // is set up once the nodes exist.
    void fill(Lattice& l) {
        l.materialParameters().build(global->materials(), global->getLatticeConstants(), kResolution);
        l.setTimestep(2.5e-6);
        // The pair is interval, then due time.
        l.periodicOperations()[0] = {0.5, 1.5};
        l.periodicOperations()[1] = {2.0, 4.0};
        l.savedVectors()[0] = DVect(1.0, 2.0, 3.0);
        l.savedVectors()[1] = DVect(-4.0, 5.5, 1e-3);
        l.brickBox() = {-0.5, -0.25, 0.0, 0.5, 0.75, 1.0};
        l.setRotationalDof(false);
        l.setForcesLocked(true);
        l.setChangeCount(17);
        // The count is a plain stored value and not a tally: the spring loop below breaks ids 0,
        // 9, ..., 873, which is 98 springs. Finding 9 after a restore shows that the number came
        // from the file.
        l.setBrokenSpringCount(9);
        l.stimulatedAreas()[1] = {1.0, 2.0};
        // Areas 1 and 3 have two values and one, the others stay empty, so the block contains
        // lists of different lengths. nodeSectionOffset() has to add these lengths up.
        l.stimulatedAreas()[3] = {3.5};

        for (int k = 0; k < kSide; ++k)
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i) {
                    auto* node = new Node;
                    // Read before the append, so n is the index this node is about to get. The
                    // values below derive from it: node 12 is (5, 1, 0), with x = 5 * 0.5 + 0.001
                    // * (12 % 5) = 2.502 m and material 0.
                    const int n = static_cast<int>(l.getNodes().size());
                    node->writablePosition() = DVect(i, j, k) * kResolution + DVect(1e-3 * (n % 5), 0.0, 0.0);
                    node->velocity() = DVect(n * 1e-3, -n * 2e-3, 0.25);
                    node->angularVelocity() = DVect(0.0, n * 1e-4, 0.0);
                    node->displacement() = DVect(1e-6 * n, 0.0, -1e-6);
                    node->totalDisplacement() = DVect(2e-6 * n, 1e-7, 0.0);
                    node->accumulateForce(DVect(n, -2.0 * n, 0.5));
                    node->accumulateMoment(DVect(0.0, 0.0, n * 0.25));
                    // Bit 32 lies above the low 32 bits, so flags cut down to an int on the way
                    // through the file would no longer compare equal.
                    node->setFlags((std::uint64_t(1) << 32) | static_cast<std::uint64_t>(n % 3));
                    node->setMaterialIndex(n % 2);
                    // Cycles through -1, 0, 1 and 2, which brings a negative value into the
                    // records.
                    node->setStoredLayerValue(n % 4 - 1);
                    node->setResolutionFactor(1.0 + (n % 3) * 0.25);
                    node->setFlagD(n % 2 == 0);
                    node->setPathIndex(n % 6);
                    node->setSpringCount(n % 7);
                    node->setConnectivityPath(nullptr, static_cast<std::uint64_t>(n % 4));
                    node->setRotationLocked(n % 5 == 0);
                    node->setStiffnessSum(1e9 + n);
                    node->setIntactSpringCount(6 - n % 3);
                    l.getNodes().append(node);
                }

        const JointProp* first = l.createJointProp(DVect(0.0, 0.0, 1.0), 30.0, 1e6, 5e5, 3, jointSet(), "Set A", 11u,
                                                   false);
        l.createJointProp(DVect(1.0, 0.0, 0.0), 25.0, 2e6, 7e5, 4, jointSet(), "Set B", 12u, false);
        // The spring loop picks jointProps()[id % 2], so the two sets must sit at indices 0 and 1.
        // A failed ASSERT returns from fill() only, but GoogleTest then skips the test body
        // because the fatal failure happened during SetUp().
        ASSERT_EQ(first->index, 0);

        std::int64_t id = 0;
        auto index = [](int i, int j, int k) { return static_cast<std::int64_t>(i + kSide * (j + kSide * k)); };
        for (int k = 0; k < kSide; ++k)
            for (int j = 0; j < kSide; ++j)
                for (int i = 0; i < kSide; ++i)
                    for (int axis = 0; axis < 3; ++axis) {
                        const int ii = i + (axis == 0), jj = j + (axis == 1), kk = k + (axis == 2);
                        // Nodes on the far faces have no neighbour along that axis. Joining
                        // towards the higher index only makes one spring per pair: 3 * 6 * 7 * 7 =
                        // 882 springs with ids 0 to 881, each id equal to the spring's position in
                        // the list.
                        if (ii >= kSide || jj >= kSide || kk >= kSide) continue;
                        auto* s = new SpringML;
                        s->setId64(id);
                        s->setEnd1(index(i, j, k));
                        s->setEnd2(index(ii, jj, kk));
                        s->force() = DVect(id * 1.5, -0.5, 2.0);
                        // The force is set before and after storeForce() with different values, so
                        // the stored and the current force can be told apart. For spring 4 the x
                        // components are 6 and then 5.
                        s->storeForce();
                        s->force() = DVect(id * 1.25, 0.5, 2.0);
                        s->setPorePressure(1e5 + id);
                        s->setTemperature(80.0 + id % 3);
                        s->setStrainEnergy(id * 1e-3);
                        s->setVariabilityFactors(1.0, 1.1, 0.9, 1.2);
                        s->setBulkFactor(1e10 + id);
                        s->setValueG(id * 0.5);
                        s->setCounter(static_cast<int>(id % 5), false);
                        // The divisors 9, 13 and 17 give springs with one extra and springs with
                        // several. Spring 0 is broken, jointed and has model data; spring 17 has
                        // model data alone; spring 117 is broken and uses joint 1.
                        if (id % 9 == 0) s->setBroken(true);
                        if (id % 9 == 0) s->setBreakTime(id * 1e-4);
                        if (id % 13 == 0)
                            s->setJoint(l.jointProps()[static_cast<std::size_t>(id % 2)], 1e-4, 3e10, 1e10, false,
                                        2e-4, id % 2 == 0, false);
                        if (id % 17 == 0) {
                            s->setSpringModel(&springModel);
                            // Model data are obtained from the model itself, so that the
                            // allocation matches its releaseSpringData(). Entry 1 stays 0, while
                            // the id and -7 at either end show whether the 12 bytes came back in
                            // order.
                            auto* data = static_cast<std::int32_t*>(springModel.createSpringData());
                            data[0] = static_cast<std::int32_t>(id);
                            data[2] = -7;
                            s->setSpringModelData(data);
                        }
                        if (id == 5) {
                            auto* flat = new voduzavavedur::FlatJoint(3);
                            flat->radius = 0.2;
                            flat->contacts.setBroken(1, true);
                            flat->contacts.setForce(2, DVect(1.0, 2.0, 3.0));
                            // Contact 1 was broken through the contact list, so the joint's own
                            // count is brought up to date here. The restore test expects it to be
                            // 1.
                            flat->recountBroken();
                            s->setFlatJoint(flat);
                        }
                        l.getSprings().append(s);
                        ++id;
                    }
        l.setSpringCount(static_cast<int>(id));

        auto* event = new AEBrokenSpring;
        event->setId(42);
        event->setPosition(DVect(1.0, 1.0, 1.0));
        event->setEnergy(3.5);
        l.brokenSpringEvents().append(event);
        // Spring 9 is among the broken ones (9 % 9 == 0). The event is reachable from the event
        // list and from the spring, and a restore has to rebuild that second link as a pointer to
        // the new event.
        l.getSprings()[9]->setEvent(event);
        l.latencyList().append({0.125, l.getSprings()[9]});
        l.latencyList().append({0.25, l.getSprings()[18]});

        voduzavavedur::SourcePlane& source = l.sourcePlane();
        source.axis = 2;
        source.point = DVect(0.0, 0.0, 3.0);
        source.normal = DVect(0.0, 0.0, 1.0);
        source.value1 = 0.01;
        // These nodes lie in the plane z = 3 m given above. Node 300 is (6, 0, 6), 301 is (0, 1,
        // 6) and 342 is (6, 6, 6), the last node of the lattice.
        source.nodeIndices = {300, 301, 342};
        source.nodeCount = 3;
        springModel.state = 77;
        l.setUpNodeBucket(model, *global, false);
    }

    static const voduzavavedur::JointSetStat& jointSet() {
        // Kept in a function-local static, so the reference returned stays valid after the call.
        // The units differ from those of the joint property made from it: 10 GPa/m becomes 1e10, 4
        // GPa/m becomes 4e9 and 2 mm becomes 0.002, as the restore test checks.
        static const voduzavavedur::JointSetStat set = [] {
            voduzavavedur::JointSetStat s;
            s.normalStiffness = 10.0;  // GPa/m
            s.shearStiffness = 4.0;
            s.dilationAngle = 45.0;
            s.zeroDilationSlip = 2.0;  // mm
            return s;
        }();
        return set;
    }

    // Runs the block in storing mode and returns the bytes written. The result reflects
    // springModel.state at the time of the call as well as the lattice.
    std::string save(Lattice& l) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, true);
        std::int32_t unused = 0;
        l.archive(model, ar, *global, logicHooks(&unused));
        return stream.str();
    }
    // Restores bytes into restored (a new lattice); returns what the logic hook read.
    std::int32_t restore(const std::string& bytes) {
        // Assigned to the member before reading starts, so the lattice is still there to inspect
        // when archive() throws. An earlier restored lattice is destroyed here.
        restored = std::make_unique<Lattice>(nullptr);
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, false);
        std::int32_t logic = 0;
        restored->archive(model, ar, *global, logicHooks(&logic));
        return logic;
    }
    // The text of the exception that restoring bytes throws, after checking that the restored
    // lattice was emptied.
    std::string restoreFailure(const std::string& bytes) {
        try {
            restore(bytes);
        } catch (const kavoro::Exception& e) {
            // Nodes, springs, joints, events and latency entries are checked separately, because a
            // failure late in the block comes after several of these lists were filled.
            EXPECT_EQ(restored->getNodeCount(), 0);
            EXPECT_EQ(restored->getSpringCount(), 0);
            EXPECT_TRUE(restored->jointProps().empty());
            EXPECT_EQ(restored->getBrokenSpringEventCount(), 0);
            EXPECT_TRUE(restored->latencyList().isEmpty());
            return e.message().toStdString();
        }
        // Reached when nothing was thrown. Another exception type is not caught here and fails the
        // test by itself.
        ADD_FAILURE() << "the restore was accepted";
        return std::string();
    }

    // Byte offsets of the block's sections in a saved lattice.
    std::size_t nodeSectionOffset() const {
        std::size_t offset = 158;
        // A list takes a 4-byte count and 8 bytes per value: area 1 with two values takes 20
        // bytes, an empty one 4. The material rows after them take 113 bytes each, 226 for the two
        // materials.
        for (const QVector<double>& v : lattice->stimulatedAreas()) offset += 4 + 8 * static_cast<std::size_t>(v.size());
        return offset + 113 * static_cast<std::size_t>(lattice->materialParameters().count());
    }
    // Skips the 4-byte node count and 343 records of 222 bytes, 76146 bytes in total.
    std::size_t jointSectionOffset() const { return nodeSectionOffset() + 4 + 222 * lattice->getNodes().size(); }
    std::size_t springSectionOffset() const {
        std::size_t offset = jointSectionOffset() + 4;
        // Joint records vary with the name: "Set A" makes 108 + 5 + 1 = 114 bytes.
        for (const JointProp* j : lattice->jointProps()) offset += 108 + j->jointSetName.size() + 1;
        return offset;
    }

    // Declared ahead of restored and therefore destroyed after it, since springs of the restored
    // lattice point at this model.
    CountingModel springModel;
    std::unique_ptr<Global> global;
    Lattice* lattice = nullptr;
    std::unique_ptr<Lattice> restored;
    ModelData model;
};

TEST_F(LatticeBlockTest, RestoredLatticeEqualsTheSavedOneFieldByField) {
    const std::string bytes = save(*lattice);
    // The same model object serves the save and the restore. Clearing its state is what makes the
    // later check for 77 prove that the value was read.
    springModel.state = 0;
    EXPECT_EQ(restore(bytes), kLogicMarker);
    Lattice& r = *restored;

    EXPECT_EQ(r.timestep(), 2.5e-6);
    EXPECT_EQ(r.periodicOperations()[0].interval, 0.5);
    EXPECT_EQ(r.periodicOperations()[0].due, 1.5);
    EXPECT_EQ(r.periodicOperations()[1].interval, 2.0);
    EXPECT_EQ(r.periodicOperations()[1].due, 4.0);
    EXPECT_EQ(r.savedVectors(), lattice->savedVectors());
    EXPECT_EQ(r.brickBox(), lattice->brickBox());
    EXPECT_FALSE(r.rotationalDof());
    EXPECT_TRUE(r.forcesLocked());
    EXPECT_EQ(r.getChangeCount(), 17);
    EXPECT_EQ(r.getCounter(), 9);
    EXPECT_EQ(r.stimulatedAreas(), lattice->stimulatedAreas());
    EXPECT_EQ(springModel.state, 77);

    // Material rows: every saved value; the heat values are not part of the file.
    ASSERT_EQ(r.materialParameters().count(), 2);
    for (int m = 0; m < 2; ++m) {
        // A copy of the saved row, so zeroing its three heat entries leaves the lattice's own
        // parameters untouched.
        LatticeMaterialParameters::Row expected = lattice->materialParameters().row(m);
        expected[LatticeMaterialParameters::ThermalConductance] = 0.0;
        expected[LatticeMaterialParameters::HeatCapacity] = 0.0;
        expected[LatticeMaterialParameters::ThermalExpansion] = 0.0;
        EXPECT_EQ(r.materialParameters().row(m), expected) << "material " << m;
    }
    EXPECT_EQ(r.materialParameters().row(1)[LatticeMaterialParameters::AnisotropyFlag], 1.0);

    ASSERT_EQ(r.getNodes().size(), lattice->getNodes().size());
    for (voduzavavedur::NodeArray::Position i = 0; i < r.getNodes().size(); ++i) {
        // ASSERT stops at the first differing node, which keeps one layout error from producing
        // 343 failures.
        ASSERT_EQ(packedNode(*r.getNodes()[i]), packedNode(*lattice->getNodes()[i])) << "node " << i;
    }
    EXPECT_EQ(r.getNodes()[12]->position(), lattice->getNodes()[12]->position());
    EXPECT_EQ(r.getNodes()[12]->connectivityPathId(), 0u);

    ASSERT_EQ(r.jointProps().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const JointProp& a = *r.jointProps()[i];
        const JointProp& b = *lattice->jointProps()[i];
        EXPECT_EQ(a.normal, b.normal);
        EXPECT_EQ(a.frictionAngle, b.frictionAngle);
        EXPECT_EQ(a.cohesion, b.cohesion);
        EXPECT_EQ(a.tensileStrength, b.tensileStrength);
        EXPECT_EQ(a.index, static_cast<std::int32_t>(i));
        EXPECT_EQ(a.jointNumber, b.jointNumber);
        EXPECT_EQ(a.areaFactor, b.areaFactor);
        EXPECT_EQ(a.normalStiffness, 1e10);  // the saved value, not one of an empty joint set
        EXPECT_EQ(a.shearStiffness, 4e9);
        EXPECT_EQ(a.dilationTangent, b.dilationTangent);
        EXPECT_EQ(a.zeroDilationSlip, 0.002);
        EXPECT_EQ(a.jointSetName, b.jointSetName);
        EXPECT_EQ(a.jointId, b.jointId);
    }

    ASSERT_EQ(r.getSprings().size(), lattice->getSprings().size());
    EXPECT_EQ(r.springCount(), lattice->getSpringCount());
    for (voduzavavedur::SpringList::Position i = 0; i < r.getSprings().size(); ++i) {
        const SpringML& a = *r.getSprings()[i];
        const SpringML& b = *lattice->getSprings()[i];
        ASSERT_EQ(a.packData(true, a.end1(), a.end2()), b.packData(true, b.end1(), b.end2())) << "spring " << i;
        // Links point into the restored lattice.
        if (b.joint() != nullptr) {
            // Compares addresses: a joint with equal values that still belonged to the saved
            // lattice would fail.
            EXPECT_EQ(a.joint(), r.jointProps()[static_cast<std::size_t>(b.joint()->index)]);
        }
        EXPECT_EQ(a.springModel(), b.springModel());
    }
    const SpringML& withModel = *r.getSprings()[17];
    ASSERT_NE(withModel.springModelData(), nullptr);
    EXPECT_EQ(static_cast<const std::int32_t*>(withModel.springModelData())[0], 17);
    EXPECT_EQ(static_cast<const std::int32_t*>(withModel.springModelData())[2], -7);
    ASSERT_NE(r.getSprings()[5]->flatJoint(), nullptr);
    EXPECT_EQ(r.getSprings()[5]->flatJoint()->brokenCount, 1);

    // The event is relinked, the latency list finds its springs, the source keeps its nodes.
    ASSERT_EQ(r.getBrokenSpringEventCount(), 1);
    EXPECT_EQ(r.getSprings()[9]->event(), r.brokenSpringEvents()[0]);
    EXPECT_EQ(r.brokenSpringEvents()[0]->id(), 42u);
    ASSERT_EQ(r.latencyList().size(), 2);
    EXPECT_EQ(r.latencyList()[1].spring, r.getSprings()[18]);
    EXPECT_EQ(r.latencyList()[1].time, 0.25);
    ASSERT_NE(r.sourcePlaneIfAny(), nullptr);
    EXPECT_EQ(r.sourcePlaneIfAny()->nodeIndices, (std::vector<std::int32_t>{300, 301, 342}));
    EXPECT_EQ(r.sourcePlaneIfAny()->axis, 2);
    EXPECT_EQ(r.sourcePlaneIfAny()->value1, 0.01);

    // The search structures were rebuilt over the restored nodes.
    EXPECT_TRUE(r.nodeBucket().hasCells());
    EXPECT_NE(r.restoredSpring(100), nullptr);

    // Saving the restored lattice writes the same bytes again.
    const std::string again = save(r);
    EXPECT_EQ(again.size(), bytes.size());
    // Both ends are passed, so strings of unequal length are not overrun. The size check above
    // covers the case where the new bytes are just a prefix of the old.
    const auto mismatch = std::mismatch(again.begin(), again.end(), bytes.begin(), bytes.end());
    EXPECT_TRUE(mismatch.first == again.end()) << "first difference at byte " << (mismatch.first - again.begin());
}

// Big-endian bytes of v over the eight bytes at offset.
void putBigEndian64(std::string& bytes, std::size_t offset, std::int64_t v) {
    // Takes the highest byte first. For 999999, which is 0x0F423F, the last three bytes become 0F
    // 42 3F and the five before them 0.
    for (int i = 0; i < 8; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((v >> (56 - 8 * i)) & 0xFF);
}
void putLittleEndian(std::string& bytes, std::size_t offset, const void* value, std::size_t n) {
    // Copies the value as it lies in memory, so the bytes are little-endian on a little-endian
    // host. The caller must keep offset + n within the string.
    std::memcpy(bytes.data() + offset, value, n);
}

TEST_F(LatticeBlockTest, DamagedBlocksAreRefusedWithAClearMessageAndAnEmptiedLattice) {
    const std::string good = save(*lattice);
    const std::size_t nodes = nodeSectionOffset();
    const std::size_t joints = jointSectionOffset();
    const std::size_t springs = springSectionOffset();
    // Start of each spring record, after the section's 16 leading bytes. Records differ in length,
    // so the positions are summed from the packed sizes; the list ends with one extra entry, the
    // end of the last record.
    std::vector<std::size_t> recordStart{springs + 16};
    for (const SpringML* s : lattice->getSprings())
        recordStart.push_back(recordStart.back() + static_cast<std::size_t>(s->packData(true, s->end1(), s->end2()).size()));
    const std::size_t springsEnd = recordStart.back();
    const auto n = static_cast<long long>(lattice->getNodes().size());
    const auto springCount = static_cast<long long>(lattice->getSprings().size());

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string message;
    };
    const std::string cut = "; the file is truncated or damaged.";
    // The first two cuts fail on a check made before reading the section: 222 bytes per node, or
    // at least 317 per spring. Losing three bytes at the end still satisfies that minimum, as some
    // spring records are longer, so the third cut is found at record 881. The lambdas hold
    // references to the offsets above and must run within this test.
    const std::vector<Case> cases = {
        {"cut inside the node records", [&](std::string& b) { b.resize(nodes + 4 + 222 * 10 + 5); },
         "Unable to restore the model state: node records at byte " + std::to_string(nodes + 4) + " needs " +
             std::to_string(222 * n) + " bytes but only " + std::to_string(222 * 10 + 5) + " are left" + cut},
        {"cut inside the first spring record", [&](std::string& b) { b.resize(springs + 16 + 100); },
         "Unable to restore the model state: spring records at byte " + std::to_string(springs + 16) + " needs " +
             std::to_string(317 * springCount) + " bytes but only 100 are left" + cut},
        {"cut inside the last spring record", [&](std::string& b) { b.resize(springsEnd - 3); },
         "Unable to restore the model state: spring record " + std::to_string(springCount - 1) + " of " +
             std::to_string(springCount) + " could not be read" + cut},
        {"negative node count",
         [&](std::string& b) {
             const std::int32_t v = -5;
             putLittleEndian(b, nodes, &v, 4);
         },
         "Unable to restore the model state: the node count -5 is negative; the file is damaged."},
        {"node of a material the lattice does not have",
         [&](std::string& b) {
             // Counts are little-endian, but fields inside node and spring records are big-endian.
             // The offset of 80 is three vectors of 24 bytes plus 8 bytes of flags.
             const char material[4] = {0, 0, 0, 5};  // big-endian int32 after velocity, position, force, flags
             std::memcpy(b.data() + nodes + 4 + 222 * 7 + 80, material, 4);
         },
         "Unable to restore the model state: node record 7 has material 5, but the lattice has 2 materials."},
        {"joint count beyond the file",
         [&](std::string& b) {
             // Positive, so it passes as a count and has to be caught by comparing 108 bytes per
             // record with what is left. That product does not fit in 32 bits, hence the 108LL in
             // the expected message.
             const std::int32_t v = 1 << 30;
             putLittleEndian(b, joints, &v, 4);
         },
         "Unable to restore the model state: joint-property records at byte " + std::to_string(joints + 4) +
             " needs " + std::to_string(108LL << 30) + " bytes but only " + std::to_string(good.size() - joints - 4) +
             " are left" + cut},
        {"spring count beyond an int",
         [&](std::string& b) {
             const std::int64_t v = 1000000000000LL;
             putLittleEndian(b, springs + 8, &v, 8);
         },
         "Unable to restore the model state: the spring count 1000000000000 is out of range; the file is damaged."},
        {"spring joined to a node the file does not hold",
         [&](std::string& b) { putBigEndian64(b, recordStart[3] + 8, 999999); },
         "Unable to restore the model state: spring record 3 joins nodes 999999 and " +
             std::to_string(lattice->getSprings()[3]->end2()) + ", but the file holds " + std::to_string(n) +
             " nodes."},
        {"spring naming a joint record the file does not hold",
         [&](std::string& b) {
             const std::int32_t bad = 7;
             // Spring 2 was saved without a joint (2 % 13 is not 0), so this alone makes it name
             // one. Index 7 is past the two joint records.
             char be[4] = {0, 0, 0, static_cast<char>(bad)};
             std::memcpy(b.data() + recordStart[2] + 37 + 72, be, 4);
         },
         "Spring 2 refers to joint property 7 of 2."},
        {"history entry of a cluster the lattice does not have",
         [&](std::string& b) {
             // After the springs: the source (97 bytes), the bucket (48), the borehole and
             // cluster counts; then history A's count, here 1 with one empty entry.
             const std::size_t history = springsEnd + 97 + 48 + 8;
             const std::int32_t one = 1;
             putLittleEndian(b, history, &one, 4);
             // Inserting the entry instead of overwriting moves the rest of the block back by 16
             // bytes, so the failure comes from the entry and not from a shortage of bytes.
             b.insert(history + 4, std::string(16, '\0'));
         },
         "Failure restoring Microcrack Area History data!"},
        {"lattice borehole count beyond the file",
         [&](std::string& b) {
             const std::uint32_t many = 1u << 30;
             putLittleEndian(b, springsEnd + 97 + 48, &many, 4);
         },
         "Unable to restore the model state: the lattice borehole count at byte " +
             std::to_string(springsEnd + 97 + 48 + 4) + " needs " + std::to_string(36LL << 30) +
             " bytes but only " + std::to_string(good.size() - springsEnd - 97 - 48 - 4) + " are left" + cut},
    };
    for (const Case& c : cases) {
        // Works on a fresh copy, so damage does not add up from case to case.
        std::string bytes = good;
        c.damage(bytes);
        EXPECT_EQ(restoreFailure(bytes), c.message) << c.what;
    }
}

TEST_F(LatticeBlockTest, EveryTruncationIsRefusedWithoutCrashing) {
    const std::string good = save(*lattice);
    // Starts with an empty file. A step of 997 is 4 * 222 + 109, so successive cuts fall at
    // different places within the node records. The cut one byte short of the end is made
    // separately below, because the steps need not land there.
    for (std::size_t length = 0; length < good.size(); length += 997) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(restoreFailure(good.substr(0, length)).empty());
    }
    EXPECT_FALSE(restoreFailure(good.substr(0, good.size() - 1)).empty());
}

TEST_F(LatticeBlockTest, FileNamingAnUnloadedSpringModelIsRefusedAfterTheRest) {
    const std::string bytes = save(*lattice);
    // The save comes first, while the model is still registered. The bytes are intact, so the
    // missing name is the reason for the refusal.
    facadetest::facade().springModels().remove(QStringLiteral("CountingModel"));
    EXPECT_EQ(restoreFailure(bytes), "Unable to load file. Missing spring model 'CountingModel'");
}

TEST_F(LatticeBlockTest, BlockWithoutSourceLeavesTheRestoredLatticesSourceAlone) {
    Lattice plain(nullptr);
    plain.materialParameters().build(global->materials(), global->getLatticeConstants(), kResolution);
    const std::string bytes = save(plain);
    // An empty lattice: no source byte set, empty sections, the spring models of the model.
    restored = std::make_unique<Lattice>(nullptr);
    // Axis 1 marks a plane that existed before the restore. The restore() helper cannot be used
    // here, since it would replace this lattice with a new one.
    restored->sourcePlane().axis = 1;
    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    Archive ar(stream, false);
    std::int32_t logic = 0;
    restored->archive(model, ar, *global, logicHooks(&logic));
    ASSERT_NE(restored->sourcePlaneIfAny(), nullptr);
    EXPECT_EQ(restored->sourcePlaneIfAny()->axis, 1);
    EXPECT_EQ(restored->getNodeCount(), 0);
    EXPECT_EQ(logic, kLogicMarker);
}

TEST_F(LatticeBlockTest, ProcessThatDoesNotWriteRunsTheBlockWithoutWriting) {
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    // The archive is in storing mode, but its third argument marks a process that does not write.
    // The block must still take the storing path: a read from this empty stream would make the
    // spring model throw.
    Archive ar(stream, true, false);
    std::int32_t unused = 0;
    lattice->archive(model, ar, *global, logicHooks(&unused));
    EXPECT_TRUE(stream.str().empty());
    EXPECT_EQ(springModel.state, 77);
}

TEST_F(LatticeBlockTest, BlockNeedsTheSimplifiedLogicHook) {
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    Archive ar(stream, true);
    try {
        lattice->archive(model, ar, *global, LatticeBlockHooks{});
        FAIL() << "saved without the simplified-logic block";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "The lattice block needs the model driver's simplified-logic block.");
    }
    // The hook has to be checked before the first byte goes out, otherwise a refused save would
    // leave part of a block in the stream.
    EXPECT_TRUE(stream.str().empty());
}

}  // namespace latticeblock_test
