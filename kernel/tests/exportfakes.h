#pragma once
// A running model made by hand for the export tests: a few nodes and springs, fluid joints,
// acoustic-emission events and history records, each answering with the values a test sets.
// Getters with an imperial argument multiply by the factor the real elements use, so that the
// tests see the oil-field path too.

#include "driver/histcontainer.h"
#include "driver/izone.h"
#include "export/runningmodelview.h"
#include "facade/aevents.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/ipipe.h"
#include "kerneltesting.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "tests/fjointfake.h"

#include <QString>

#include <deque>
#include <vector>

namespace exportfakes {

using kavoro::DVect;
using namespace voduzavavedur;

// Feet per metre, used for positions; kInches below is twelve times this and serves displacements
// and apertures. A position of 2 m thus reads as about 6.56 and an aperture of 0.001 m as about
// 0.0394.
constexpr double kFeet = 3.280839895013123;
constexpr double kInches = 39.37007874015748;

// The predicates are constants and are not worked out from the fields: setting bits in flags
// changes getFlags() only, and isFlag33Set() and its siblings stay false. In the same way inLayer
// must be set along with layer, since isInLayer() does not look at the index.
struct FakeNode final : INode {
    DVect position, displacement, velocity;
    std::uint64_t flags = 0;
    int layer = -1;
    bool inLayer = false;
    int material = 0, intValue = 0;
    double resolution = 1.0;
    DVect angular;
    // Raised by resetDisplacement() and not lowered again here, so a test that wants to observe a
    // second reset has to clear it first.
    bool displacementReset = false;

    const kavoro::IThing* getThing() const override { return nullptr; }
    kavoro::IThing* getThing() override { return nullptr; }
    // The factor here is rounded to fewer digits than kFeet. An expected value computed with kFeet
    // differs by about 3 parts in 100 million, so a tight comparison of velocities needs this same
    // literal.
    DVect getVelocity(bool imperial) const override { return imperial ? velocity * 3.28084 : velocity; }
    DVect getPosition(bool imperial) const override { return imperial ? position * kFeet : position; }
    DVect getForce(bool) const override { return DVect(); }
    const std::uint64_t& getFlags() const override { return flags; }
    int getMark() const override { return 0; }
    const int& getMaterialIndex() const override { return material; }
    bool isFlag33Set() const override { return false; }
    bool isClusterBoundary() const override { return false; }
    bool isInsideCluster() const override { return false; }
    bool isFlag31Set() const override { return false; }
    bool isExcavated() const override { return false; }
    bool isFlag24Set() const override { return false; }
    DVect getDisplacement(bool imperial) const override { return imperial ? displacement * kInches : displacement; }
    // No separate total is kept: it equals the current displacement, scaled to inches too, and so
    // drops to zero along with it on a reset.
    DVect getTotalDisplacement(bool imperial) const override { return getDisplacement(imperial); }
    int getLayerIndex() const override { return layer; }
    bool isInLayer() const override { return inLayer; }
    void resetDisplacement() override {
        displacement = DVect();
        displacementReset = true;
    }
    ICluster* getConnectivityPath() const override { return nullptr; }
    int getPathIndex() const override { return 0; }
    const double& getResolutionFactor() const override { return resolution; }
    const DVect& getAngularVelocity() const override { return angular; }
    int getIntactSpringCount() const override { return 0; }
    const int& getIntValue() const override { return intValue; }
};

// Field values are independent of one another, so a test sets a consistent combination itself:
// jointId or jointName does not make joint true, for example. The one derived answer is
// isFluidNode(), which follows from fjoint.
struct FakeSpring final : ISpring {
    std::uint64_t id = 0;
    // The default ends are nodes 0 and 1, so a lattice whose exporter looks up end nodes needs at
    // least two nodes before a default spring is usable.
    std::int64_t end1 = 0, end2 = 1;
    std::string jointName;
    bool broken = false, joint = false;
    // Not owned; it normally points at a joint in FakeFluid::joints, which must outlive the use of
    // the spring. Null makes this a spring without fluid, both for isFluidNode() and for the
    // isFluidSpring predicate of HandModel::view().
    IFJoint* fjoint = nullptr;
    DVect crack, jointNormal;
    int counter = 0, jointId = 0;
    double pressure = 0.0, temperature = 0.0, breakTime = 0.0, matrixFlow = 0.0;
    double aperture = 0.0, conductivity = 0.0, concentration = 0.0, capped = 0.0;
    std::string label = "None";
    bool forceStored = false;

    std::uint64_t getId() const override { return id; }
    std::int64_t getEnd1() const override { return end1; }
    std::int64_t getEnd2() const override { return end2; }
    std::string getJointName() const override { return jointName; }
    const AE* getEvent() const override { return nullptr; }
    bool isBroken() const override { return broken; }
    bool isJoint() const override { return joint; }
    DVect getJointNormal() const override { return jointNormal; }
    DVect getCrackPosition(bool imperial) const override { return imperial ? crack * kFeet : crack; }
    IFJoint* getFJoint() const override { return fjoint; }
    int getCounter() const override { return counter; }
    int getJointId() const override { return jointId; }
    double getPorePressure(bool imperial) const override {
        return imperial ? pressure * 1.450377438972831e-4 : pressure;
    }
    // Temperature needs an offset as well as a factor, so zero does not stay zero: 0 becomes 32
    // and 100 becomes 212.
    double getTemperature(bool imperial) const override { return imperial ? temperature * 1.8 + 32.0 : temperature; }
    double getBreakTime() const override { return breakTime; }
    double getMatrixFlowRate(bool imperial) const override { return imperial ? matrixFlow * 377.38864623 : matrixFlow; }
    // Leaves a trace only, so that a test can check that the code under test asked for the force
    // to be stored.
    void storeForce() override { forceStored = true; }
    // The quantity number selects the field, and the pointer argument is ignored. Only quantity 0,
    // the aperture, changes with imperial; 1 to 3 come back as set, and any other number gives 0.0
    // instead of failing.
    double getFluidQuantity(bool imperial, const double*, int quantity) const override {
        switch (quantity) {
            case 0:
                return imperial ? aperture * kInches : aperture;
            case 1:
                return conductivity;
            case 2:
                return concentration;
            case 3:
                return capped;
            default:
                return 0.0;
        }
    }
    std::string getLabel(ILattice*) const override { return label; }
    // Derived from the joint pointer and not from a flag, so it cannot disagree with getFJoint().
    bool isFluidNode() const override { return fjoint != nullptr; }
};

struct FakeEvent final : IAE {
    DVect position;
    double magnitude = 0.0, start = 0.0, moment = 0.0, energy = 0.0;
    QString labels;
    DVect getPosition(bool imperial) const override { return imperial ? position * kFeet : position; }
    const double& getMagnitude() const override { return magnitude; }
    const double& getStartTime() const override { return start; }
    double getMoment() const override { return moment; }
    double getEnergy() const override { return energy; }
    QString getLabels() const override { return labels; }
};

using fjointfake::FakeFJoint;

// Joins two joints by plain pointers that are null until the test sets them. The length is 0.0 in
// both unit systems, so a value divided by it has no meaning here.
struct FakePipe final : IPipe {
    IFJoint* first = nullptr;
    IFJoint* second = nullptr;
    double flow = 0.0, aperture = 0.0;
    bool active = true;
    IFJoint* getFJoint1() const override { return first; }
    IFJoint* getFJoint2() const override { return second; }
    double getFlowRate(bool imperial) const override { return imperial ? flow * 377.38864623 : flow; }
    double getLength(bool) const override { return 0.0; }
    double getAperture(bool imperial) const override { return imperial ? aperture * kInches : aperture; }
    ICluster* getCluster() const override { return nullptr; }
    ICluster* getBoundaryCluster() const override { return nullptr; }
    double getInertialFactor() const override { return 0.0; }
    bool isImpermeable() const override { return false; }
    bool isActive() const override { return active; }
};

// Deques are used because push_back leaves references to existing elements valid: a spring or pipe
// can keep the address of joints[0] while more joints are appended. Inserting or erasing in the
// middle would break such pointers.
struct FakeFluid final : IFJointContainer {
    std::deque<FakeFJoint> joints;
    std::deque<FakePipe> pipes;
    // Set by the test and not taken from the pipes, so adding a pipe with a larger flow leaves it
    // unchanged.
    double maxFlow = 0.0;
    IFJoint* getFJoint(int index) const override {
        // The interface returns a modifiable pointer from a const method, hence the cast; writing
        // through it is valid as long as the container was not itself declared const. The index is
        // not checked, so callers must stay within 0 to getFJointCount() - 1.
        return const_cast<FakeFJoint*>(&joints[static_cast<std::size_t>(index)]);
    }
    int getFJointCount() const override { return static_cast<int>(joints.size()); }
    IPipe* getPipe(int index) const override { return const_cast<FakePipe*>(&pipes[static_cast<std::size_t>(index)]); }
    int getPipeCount() const override { return static_cast<int>(pipes.size()); }
    const double& getMaxFlowRate() const override { return maxFlow; }
    void setSaturation(const double&) override {}
};

// The per-spring quantities of the zone statistics are exact binary fractions of the spring's
// counter, so that sums come out the same in any order.
struct FakeLattice final : ILattice, ILatticeZoneQuantities {
    // Nodes are found by their place in this deque, and the springs' end1 and end2 are meant as
    // such places. Append nodes in the order the springs expect.
    std::deque<FakeNode> nodes;
    std::deque<FakeSpring> springs;
    // The event counts come from these lists alone: marking a spring as broken adds nothing to
    // breaks, and an event here needs no matching spring.
    std::deque<FakeEvent> slips, breaks;
    std::vector<ICluster*> clusters;

    ISpring* getSpring(int index) const override {
        return const_cast<FakeSpring*>(&springs[static_cast<std::size_t>(index)]);
    }
    int getSpringCount() const override { return static_cast<int>(springs.size()); }
    int getCounter() const override { return 0; }
    const std::vector<ICluster*>& getClusters() const override { return clusters; }
    // With a counter of 5 the three quantities are 0.25 * 6 = 1.5, 0.5 * 6 = 3.0 and 0.125 * (5 %
    // 4 + 1) = 0.25. The + 1 keeps a spring with counter 0 from contributing nothing, which would
    // hide it in a sum.
    double getCrackVolume(const ISpring& spring) const override { return 0.25 * (spring.getCounter() + 1); }
    double getScaledCrackVolume(const ISpring& spring) const override { return 0.5 * (spring.getCounter() + 1); }
    // The remainder keeps the saturation between 0.125 and 0.5 for counters from 0 up, so it stays
    // a fraction below one however many springs there are.
    double getFluidSaturation(const ISpring& spring) const override { return 0.125 * (spring.getCounter() % 4 + 1); }
    void addSpringStressShare(const ISpring&, int, double*, double&, bool) const override {}
    bool inCalibrationMode() const override { return false; }
    int getNodeCount() const override { return static_cast<int>(nodes.size()); }
    DVect getNodePosition(int index, bool imperial) const override {
        return nodes[static_cast<std::size_t>(index)].getPosition(imperial);
    }
    bool isSpringInsideCluster(int, int) const override { return false; }
    bool isSpringCrossingCluster(int, int) const override { return false; }
    bool isSpringOnClusterBoundary(int, int) const override { return false; }
    INode* getNode(int index) const override { return const_cast<FakeNode*>(&nodes[static_cast<std::size_t>(index)]); }
    bool forcesNotStored() const override { return false; }
    // Always in model units, unlike getNodePosition(), which can convert to feet.
    DVect nodePosition(std::int64_t index) const override { return nodes[static_cast<std::size_t>(index)].position; }
    void applyBoreholeInitCondition(int, const double&, const double&) override {}
    QString mapImportedApertures(const std::vector<ImportedFJoint>&, const int&, const double&) override { return {}; }
    QString mapImportedProppantConcentrations(const std::vector<ImportedFJoint>&, const int&, const double&) override {
        return {};
    }
    void relinkBoreholeRecords() override {}
    ISpring* restoredSpring(std::uint64_t) const override { return nullptr; }
    int getBrokenSpringEventCount() const override { return static_cast<int>(breaks.size()); }
    const IAE* getBrokenSpringEvent(int index) const override { return &breaks[static_cast<std::size_t>(index)]; }
    int getJointSlipEventCount() const override { return static_cast<int>(slips.size()); }
    const IAE* getJointSlipEvent(int index) const override { return &slips[static_cast<std::size_t>(index)]; }
    void setForcesLocked(bool) override {}
    // Constant, and incrementChangeCount() does nothing, so code that compares change counts sees
    // a lattice that never changes.
    int getChangeCount() const override { return 1; }
    void incrementChangeCount() override {}
};

// Starts with a record size of 1 and no records, so a reader of an empty history still gets a
// nonzero size, while every index is refused.
struct FakeHistories final : IHistoryContainer {
    qint32 size = 1, count = 0;
    std::vector<std::vector<double>> records;
    // All records must have the same length. The size follows the record added last, and
    // getRecord() copies a record whole, so a longer earlier record would run past a buffer of the
    // current size.
    void add(std::vector<double> record) {
        size = static_cast<qint32>(record.size());
        records.push_back(std::move(record));
        count = static_cast<qint32>(records.size());
    }
    const qint32& getRecordSize() const override { return size; }
    const qint32& getRecordCount() const override { return count; }
    void getRecord(qint32 index, double* values, qint32 n) const override {
        // A wrong length or index leaves values untouched, so a caller sees whatever its buffer
        // held before. With two records of three values, index 1 and n = 3 copies, while index 2
        // or n = 4 does nothing.
        if (n != size || index < 0 || index >= count) return;
        std::copy(records[static_cast<std::size_t>(index)].begin(), records[static_cast<std::size_t>(index)].end(),
                  values);
    }
};

// A hand-made running model: model answers as the running model, lattice, histories and fluid
// are filled by the test.
struct HandModel {
    kerneltest::ScriptedModel model;
    FakeLattice lattice;
    FakeHistories histories;
    FakeFluid fluid;
    // When false, the view carries a null fluid pointer, which lets a test export a model without
    // fluid even if fluid has been filled.
    bool withFluid = true;
    double proppantDensity = 2000.0;

    // The view holds pointers to this object's members, so the HandModel must stay alive and in
    // place while it is used. Elements added later show through those pointers, but withFluid and
    // proppantDensity are read once, here; change them before calling.
    RunningModelView view() {
        RunningModelView v;
        v.global = &model;
        v.lattice = &lattice;
        v.histories = &histories;
        v.fluid = withFluid ? &fluid : nullptr;
        v.proppantDensity = proppantDensity;
        // Every spring gets the same resolution, 1.0, whatever the resolution factors of its end
        // nodes.
        v.springResolution = [](const ISpring&) { return 1.0; };
        v.isFluidSpring = [](const ISpring& s) { return s.getFJoint() != nullptr; };
        return v;
    }
};

} // namespace exportfakes

#include "driver/izone.h"
#include "sublattice/igrid.h"

namespace exportfakes {

// Plain results set by the test; nothing is computed from a zone's springs. Both counts come from
// the one field count, and the getters that return raw pointers give null.
struct FakeZoneData final : IZoneData {
    // zero backs getWeightSum(), which returns a reference and therefore needs a member that
    // outlives the call.
    double crackVolume = 0.0, scaledVolume = 0.0, saturation = 0.0, pressure = 0.0, zero = 0.0;
    int count = 0;
    DVect eigen;
    kavoro::Axes3D axes;
    kavoro::SymTensor permeability;
    const double& getTotalCrackVolume() const override { return crackVolume; }
    const double& getTotalScaledCrackVolume() const override { return scaledVolume; }
    double getAverageLength(bool) const override { return 0.0; }
    const int& getCount() const override { return count; }
    const int& getCrackCount() const override { return count; }
    const double* getDipDipDirection() const override { return nullptr; }
    const double& getWeightSum() const override { return zero; }
    const DVect& getEigenValues() const override { return eigen; }
    const kavoro::Axes3D& getPrincipalAxes() const override { return axes; }
    const kavoro::SymTensor& getPermeabilityTensor() const override { return permeability; }
    double getAveragePressure(bool imperial) const override {
        return imperial ? pressure * 1.450377438972831e-4 : pressure;
    }
    const double* getSecondTensor() const override { return nullptr; }
    const double* getExtraValue() const override { return nullptr; }
    const double& getFluidSaturation() const override { return saturation; }
};

// A zone of the export grid: a box with its statistics and matrix flow.
struct FakeZone final : IZoneExport {
    kavoro::DCube box;
    FakeZoneData data;
    DVect matrixFlow;
    std::vector<ISpring*> springs;
    std::vector<INode*> nodes;
    std::vector<int> ids;
    std::vector<bool> flags;
    // Counts calls of computeFluidData() only; computeCrackData() and getStressTensor() return the
    // same data without being counted.
    mutable int computed = 0;

    kavoro::Cube<double> getExtent() const override { return box; }
    std::vector<ISpring*>& getSprings() override { return springs; }
    const std::vector<ISpring*>& getSprings() const override { return springs; }
    void setExtent(const kavoro::Cube<double>& extent) override { box = extent; }
    double getVolume(bool imperial) const override {
        const DVect s = box.size();
        // The volume follows from the box and so changes with setExtent(). A box of 10 by 2 by 3 m
        // gives 60, or about 2118.88 with imperial.
        return s.x() * s.y() * s.z() * (imperial ? 35.31466672148859 : 1.0);
    }
    std::vector<INode*>& getNodes() override { return nodes; }
    const std::vector<INode*>& getNodes() const override { return nodes; }
    std::vector<int>& getSpringIds() override { return ids; }
    const std::vector<int>& getSpringIds() const override { return ids; }
    std::vector<bool>& getSpringFlags() override { return flags; }
    const std::vector<bool>& getSpringFlags() const override { return flags; }
    void clearZoneData() override {}
    const IZoneData* computeCrackData(ILattice*, int, bool, const double*, bool) override { return &data; }
    const IZoneData* computeFluidData(ILattice*, int, bool, const double*, bool) override {
        ++computed;
        return &data;
    }
    const IZoneData* getStressTensor(ILattice*, bool) override { return &data; }
    DVect getMatrixFlowVector(ILattice*, bool imperial) const override {
        return imperial ? matrixFlow * 377.38864623 : matrixFlow;
    }
    DVect getPressureGradient(ILattice*, bool) const override { return DVect(); }
};

// Zones side by side along x, each 10 m wide, from x = 0.
struct FakeGrid final : IGrid {
    // The boxes are not laid out here; the test gives each zone its own. A deque keeps zone
    // addresses valid while further zones are appended.
    std::deque<FakeZone> zones;
    // Counts updateZones() calls, which otherwise change nothing and return the number of zones.
    int updates = 0;
    IZone* getZone(int index) const override { return const_cast<FakeZone*>(&zones[static_cast<std::size_t>(index)]); }
    int getZoneCount() const override { return static_cast<int>(zones.size()); }
    // Each box includes its lower faces and excludes its upper ones, so a point on a shared face
    // belongs to exactly one zone. With boxes from 0 to 10 and 10 to 20 along x, x = 10 gives zone
    // 1, while x = 20 lies outside and gives -1. If boxes overlap, the lowest index wins.
    int findZone(const DVect& p) const override {
        for (std::size_t z = 0; z < zones.size(); ++z) {
            const kavoro::DCube& b = zones[z].box;
            if (p.x() >= b.x1() && p.x() < b.x2() && p.y() >= b.y1() && p.y() < b.y2() && p.z() >= b.z1() &&
                p.z() < b.z2())
                return static_cast<int>(z);
        }
        return -1;
    }
    int updateZones() override {
        ++updates;
        return getZoneCount();
    }
};

// A test on the hand-made running model: the kernel's output recorded, files in a fresh
// folder.
class HandModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here ends SetUp() and skips the test body, so no test writes to a
        // folder that could not be created.
        ASSERT_TRUE(dir.isValid());
        k.setOutput(&out);
        k.logActive(false);
    }
    // The kernel outlives the fixture, whereas out is destroyed with it; without this the kernel
    // would keep a pointer to a dead recorder into the next test.
    void TearDown() override { k.setOutput(nullptr); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A reference to the kernel that kerneltest hands out, not one owned by the fixture, so
    // settings made on it last beyond a test unless they are undone.
    Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    ModelData model;
    HandModel hand;
    // Removed with its contents when the fixture is destroyed, so files made through path() have
    // to be read within the test.
    QTemporaryDir dir;
};

} // namespace exportfakes
