// Joint-set records: the defaults of each kind, the aperture in force of a statistical set and
// the copy rules of a statistical set.

#include "modeldata/jointsets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace jointsets_test {

using namespace voduzavavedur;
using kavoro::DVect;

// The second argument of Distribution stays 0 here, while the container below uses 0.1, so the two
// apertures differ in every part and not in value alone.
JointSetStat singleJoint(double apertureValue, const char* name) {
    JointSetStat joint;
    joint.aperture = Distribution(apertureValue, 0.0, name);
    joint.usesGlobalCoordinate = true;
    return joint;
}

// A container whose own aperture differs from its first single joint's.
JointSetStat containerOfTwo() {
    JointSetStat set;
    set.aperture = Distribution(0.5, 0.1, "Uniform");
    set.singleJoints.push_back(singleJoint(1e-4, "Gauss"));
    // The second joint gets 2e-4 and not 1e-4 again, so a test can tell whether an aperture came
    // from the first joint or from a later one.
    set.singleJoints.push_back(singleJoint(2e-4, "Gauss"));
    return set;
}

TEST(JointSetKinds, EachKindStartsWithItsOwnDefaults) {
    struct Case {
        const char* kind;
        // Each factory hands its set over as a pointer to the base, so the checks below go through
        // JointSet and the set is also destroyed through it; this relies on the base having a
        // virtual destructor.
        std::function<std::unique_ptr<JointSet>()> make;
        Distribution aperture;
        const char* label;
        bool global;
    };
    const std::vector<Case> cases = {
        {"base", [] { return std::make_unique<JointSet>(); }, Distribution(), "", false},
        {"statistical", [] { return std::make_unique<JointSetStat>(); }, Distribution(), "Built-in", false},
        {"rectangular", [] { return std::make_unique<JointSetRect>(); }, Distribution(), "Rectangular", false},
        {"fracman", [] { return std::make_unique<JointSetFracman>(); }, Distribution(0.0001, 0, "gauss"), "FRACMAN", true},
        {"dfn", [] { return std::make_unique<JointSetDFN>(); }, Distribution(0.0001, 0, "gauss"), "XML", false},
        {"dxf", [] { return std::make_unique<JointSetDXF>(); }, Distribution(0.0001, 0, "gauss"), "DXF", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::unique_ptr<JointSet> set = c.make();
        // A new statistical set has no single joints to follow, so the aperture in force is its
        // own, still equal to a default Distribution.
        EXPECT_EQ(set->getAperture(), c.aperture);
        EXPECT_EQ(set->label, c.label);
        EXPECT_EQ(set->usesGlobalCoordinate, c.global);
        EXPECT_EQ(set->number, 1);
        EXPECT_EQ(set->itemId, 0);
        EXPECT_TRUE(set->description.empty());
        EXPECT_EQ(set->referencePoint, DVect(0, 0, 0));
        // The five flags are joined into one check: a failure shows the kind through the trace,
        // but not which flag was set.
        EXPECT_FALSE(set->excludeSeams || set->crackInitialization || set->impermeable ||
                     set->excludeFromSubLatticeCreation || set->fromWellTrajectoryBuild);
        EXPECT_EQ(set->gap, 0.0);
    }
    const JointSetDXF dxf;
    EXPECT_TRUE(dxf.faces.facets.isEmpty());
    EXPECT_TRUE(dxf.faces.box.isEmpty());
}

TEST(JointSetStat, NewSetDrawsCircularJointsFromGaussDistributions) {
    const JointSetStat set;
    for (const Distribution* d : {&set.dipAngle, &set.dipDirection, &set.spacing, &set.areaRatio, &set.radius})
        EXPECT_EQ(*d, Distribution(0.0, 0.0, "gauss"));
    EXPECT_EQ(set.jointShape, JointSetStat::Circular);
    EXPECT_TRUE(set.singleJoints.empty());
}

// The lookup goes from a set to its first single joint and on down until it meets one without
// single joints. With {1e-4, 2e-4} below a container of 0.5 the answer is 1e-4; with a nested set
// in front, whose own list starts with 3e-4, it is 3e-4.
TEST(JointSetStat, ApertureInForceFollowsTheFirstSingleJointDown) {
    JointSetStat set = containerOfTwo();
    EXPECT_EQ(set.getAperture(), Distribution(1e-4, 0, "Gauss"));

    JointSetStat nested;
    nested.aperture = Distribution(7.0, 0, "Gauss");
    nested.singleJoints.push_back(singleJoint(3e-4, "Log-Normal"));
    // The list stores a copy of nested, and a copy takes the aperture in force, so the stored
    // element holds 3e-4 in its own field where nested holds 7.0.
    set.singleJoints.insert(set.singleJoints.begin(), nested);
    EXPECT_EQ(set.getAperture(), Distribution(3e-4, 0, "Log-Normal"));

    // Through the base, as every reader of an aperture goes.
    const JointSet& base = set;
    EXPECT_EQ(base.getAperture(), Distribution(3e-4, 0, "Log-Normal"));
}

TEST(JointSetStat, CopyTakesTheApertureInForce) {
    const JointSetStat source = containerOfTwo();

    const JointSetStat constructed(source);
    // Declared first and assigned afterwards, because an initialisation with "=" would run the
    // copy constructor a second time and leave the assignment operator untested.
    JointSetStat assigned;
    assigned = source;

    // The list holds pointers, since a list of sets would copy them once more and the checks would
    // look at those copies. Its type is spelled out because one address is to a const set and the
    // other is not, which prevents deduction.
    for (const JointSetStat* copy : std::initializer_list<const JointSetStat*>{&constructed, &assigned}) {
        EXPECT_EQ(copy->aperture, Distribution(1e-4, 0, "Gauss"));
        ASSERT_EQ(copy->singleJoints.size(), 2u);
        EXPECT_EQ(copy->singleJoints[1].aperture, Distribution(2e-4, 0, "Gauss"));
        EXPECT_EQ(copy->label, "Built-in");
    }
}

// The source gets values that differ from the defaults, such as number 4 against 1 and itemId 9
// against 0, so a field left out of the copy shows up as its default. A field added to the set
// needs a line in both halves of this test.
TEST(JointSetStat, CopyCarriesEveryFieldAndOwnsItsLists) {
    JointSetStat source;
    source.description = "Medium (0.50)";
    source.referencePoint = DVect(1, 2, 3);
    source.number = 4;
    source.tensileStrength = 2.5;
    source.seamIds = {3, 5};
    source.excludeSeams = true;
    source.itemId = 9;
    source.fromWellTrajectoryBuild = true;
    source.dipAngle = Distribution(60, 5, "Uniform");
    source.translation = DVect(4, 5, 6);
    source.jointShape = JointSetStat::Rectangular;
    source.length = 10;
    source.width = 20;
    source.singleJoints.push_back(singleJoint(1e-3, "Gauss"));

    JointSetStat copy(source);
    EXPECT_EQ(copy.description, "Medium (0.50)");
    EXPECT_EQ(copy.referencePoint, DVect(1, 2, 3));
    EXPECT_EQ(copy.number, 4);
    EXPECT_EQ(copy.tensileStrength, 2.5);
    EXPECT_EQ(copy.seamIds, QList<int>({3, 5}));
    EXPECT_TRUE(copy.excludeSeams);
    EXPECT_EQ(copy.itemId, 9);
    EXPECT_TRUE(copy.fromWellTrajectoryBuild);
    EXPECT_EQ(copy.dipAngle, Distribution(60, 5, "Uniform"));
    EXPECT_EQ(copy.translation, DVect(4, 5, 6));
    EXPECT_EQ(copy.jointShape, JointSetStat::Rectangular);
    EXPECT_EQ(copy.length, 10);
    EXPECT_EQ(copy.width, 20);

    // A QList shares its data until one side writes, so the append must detach the copy's list and
    // leave the source with {3, 5}.
    copy.seamIds.append(8);
    copy.singleJoints[0].aperture.setValue(5.0);
    EXPECT_EQ(source.seamIds, QList<int>({3, 5}));
    EXPECT_EQ(source.singleJoints[0].aperture.val(), 1e-3);
}

TEST(JointSetStat, AssignmentToItselfChangesNothing) {
    JointSetStat set = containerOfTwo();
    // Set again because containerOfTwo returns by value: if that return makes a copy, the set
    // arrives with 1e-4 instead of 0.5. The test needs an own aperture that differs from the one
    // in force, or a self-assignment that overwrote it would go unnoticed.
    set.aperture = Distribution(0.5, 0.1, "Uniform");
    JointSetStat& alias = set;
    set = alias;
    EXPECT_EQ(set.aperture, Distribution(0.5, 0.1, "Uniform"));
    EXPECT_EQ(set.singleJoints.size(), 2u);
}

// A set replaced by one of its own single joints must not read the joint after replacing the
// list that holds it.
TEST(JointSetStat, AssignmentFromOwnSingleJoint) {
    JointSetStat set = containerOfTwo();
    set.singleJoints[1].description = "second";
    // The right-hand side lives inside the list that the assignment replaces. The joint has no
    // single joints, so the set ends with an empty list and the joint's own 2e-4, not the 1e-4 of
    // its former first joint.
    set = set.singleJoints[1];
    EXPECT_EQ(set.description, "second");
    EXPECT_EQ(set.aperture, Distribution(2e-4, 0, "Gauss"));
    EXPECT_TRUE(set.singleJoints.empty());
}

TEST(FractureJointSets, AddFractureSharesTheCornerList) {
    const QVector<DVect> corners = {DVect(0, 0, 0), DVect(1, 0, 0), DVect(1, 1, 0), DVect(0, 1, 0)};
    JointSetRect rect;
    JointSetFracman fracman;
    rect.addFracture(corners, 1e-3, 10.0, 5.0);
    fracman.addFracture(corners, 2e-3, 20.0, 6.0);
    fracman.addFracture(corners, 3e-3, 30.0, 7.0);

    ASSERT_EQ(rect.fractures.size(), 1);
    EXPECT_EQ(rect.fractures[0].aperture, 1e-3);
    EXPECT_EQ(rect.fractures[0].normalStiffness, 10.0);
    EXPECT_EQ(rect.fractures[0].shearStiffness, 5.0);
    // Equal data pointers show that the corners were shared and not copied element by element.
    // constData is needed on both sides, as a non-const access could detach a shared vector and
    // change its address.
    EXPECT_EQ(rect.fractures[0].vertices.constData(), corners.constData());
    ASSERT_EQ(fracman.fractures.size(), 2);
    // Fractures keep the order in which they were added, so index 1 is the second call, with 3e-3
    // and 7.0.
    EXPECT_EQ(fracman.fractures[1].aperture, 3e-3);
    EXPECT_EQ(fracman.fractures[1].shearStiffness, 7.0);
}

}  // namespace jointsets_test
