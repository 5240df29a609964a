// The per-spring and per-node rules of the lattice items, on springs and lattices of fixed
// answers: which springs the force item draws and with what value, and the labels that the
// state, model and fixity items group by.

#include "latticetesting.h"

#include "lattice/colortable.h"
#include "lattice/plotitemsfixity.h"
#include "lattice/plotitemspringforce.h"
#include "lattice/plotitemspringmodel.h"
#include "lattice/plotitemspringstate.h"

#include "plendor005_64/attcontour.h"

#include <cmath>

namespace springrules_test {

using kavoro::DVect;
using plotitems::PlotItemSpringForce;
using namespace latticetest;

// One row of the force table. The defaults describe a plain spring in tension with wide open
// limits, so a row names only what it changes. Designated initializers must follow the order of
// declaration here, so moving a field means reordering the rows that use it.
struct ForceCase {
    // Used as the suffix of the generated test's name, so it must be unique in the table and made
    // of letters, digits or underscores.
    const char* name;
    int type = PlotItemSpringForce::NormalTension;
    DVect force = DVect();
    // Compared with the normal force even when another quantity is drawn.
    double lower = -1e30, upper = 1e30;
    bool coincident = false;     // both end nodes at one position
    bool joint = false;
    DVect jointNormal = DVect();
    bool flat = false;           // a flat-joint spring with the contacts' forces below
    std::vector<DVect> contacts = {};
    DVect previous = DVect();
    bool currentMinusStored = false;
    bool hasJoint = false, excludeBroken = false, broken = false;
    double strength1 = 0.0, strength2 = 0.0;
    bool field = false;
    bool drawn = true;
    // Compared only when drawn is true.
    double value = 0.0;
};

class SpringForceRule : public ::testing::TestWithParam<ForceCase> {};

TEST_P(SpringForceRule, DrawsAndValues) {
    const ForceCase& c = GetParam();
    FakeLattice lattice;
    // The first end node lies at +x of the second, so the spring's direction is +x.
    lattice.positions = {DVect(2.0, 1.0, 1.0), c.coincident ? DVect(2.0, 1.0, 1.0) : DVect(1.0, 1.0, 1.0)};
    // Its default ends 0 and 1 index the two positions above.
    FakeSpring spring;
    spring.force = c.force;
    spring.previous = c.previous;
    spring.joint = c.joint;
    spring.jointNormal = c.jointNormal;
    spring.broken = c.broken;
    spring.strength1 = c.strength1;
    spring.strength2 = c.strength2;
    FakeFlatJoint flat;
    for (const DVect& f : c.contacts) {
        voduzavavedur::FJcontact contact;
        contact.force = f;
        flat.contacts.push_back(contact);
    }
    // A separate switch rather than a test for empty contacts, so that a flat joint without
    // contacts can be told from a spring without a flat joint. The spring only points at the local
    // joint, which has to outlive the evaluate call.
    if (c.flat) spring.flat = &flat;

    PlotItemSpringForce::Settings s;
    s.forceType = c.type;
    s.lowerLimit = c.lower;
    s.upperLimit = c.upper;
    s.hasJoint = c.hasJoint;
    s.excludeBroken = c.excludeBroken;
    s.currentMinusStored = c.currentMinusStored;
    PlotItemSpringForce::Sample out;
    // The result says whether the spring is drawn. Fatal on mismatch, since the sample's value
    // means nothing once the two disagree.
    ASSERT_EQ(PlotItemSpringForce::evaluate(lattice, spring, s, c.field, out), c.drawn);
    if (!c.drawn) return;
    EXPECT_NEAR(out.value, c.value, 1e-12);
    // In field units the positions are converted as well as the force: the first end at x = 2 m
    // comes out at about 6.56 ft.
    if (c.field) {
        EXPECT_NEAR(out.p1.x(), 2.0 * 3.280839895013123, 1e-12);
    }
}

using T = PlotItemSpringForce;
const DVect x(1.0, 0.0, 0.0);

// With the direction +x, a force (3, 4, 0) has normal part 3 and shear part 4. A lower limit of
// 3.5 therefore leaves it out even in a shear plot, because 3 is what the range tests. Coincident
// ends give no direction, so the normal force is 0: drawn as Normal, but not as tension, which
// needs a value above 0. A flat joint's contacts replace the spring's own force, so 1 + 2 gives 3
// and the spring's 9 is ignored. In field units 10 becomes 10 * 0.2248089 = 2.248089.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpringForceRule,
    ::testing::Values(
        ForceCase{.name = "TensionDrawnWithItsForce", .force = x * 2.0, .value = 2.0},
        ForceCase{.name = "CompressionNotDrawnInTension", .force = x * -1.0, .drawn = false},
        ForceCase{.name = "ZeroNotDrawnInTension", .force = DVect(), .drawn = false},
        ForceCase{.name = "RangeLeavesOutBelow", .type = T::Normal, .force = x * -1.0, .lower = 0, .upper = 10, .drawn = false},
        ForceCase{.name = "RangeLeavesOutAbove", .type = T::Normal, .force = x * 10.5, .lower = 0, .upper = 10, .drawn = false},
        ForceCase{.name = "RangeKeepsItsBound", .type = T::Normal, .force = x * 10.0, .lower = 0, .upper = 10, .value = 10.0},
        ForceCase{.name = "ShearOfParallelForceIsZero", .type = T::Shear, .force = x * 3.0, .value = 0.0},
        ForceCase{.name = "ShearIsTheCrossComponent", .type = T::Shear, .force = DVect(3.0, 4.0, 0.0), .value = 4.0},
        ForceCase{.name = "RangeTestsNormalNotShear", .type = T::Shear, .force = DVect(3.0, 4.0, 0.0), .lower = 3.5,
                  .drawn = false},
        ForceCase{.name = "LimitTotalIsFirstStrength", .type = T::LimitTotal, .force = x, .strength1 = 7, .strength2 = 8,
                  .value = 7.0},
        ForceCase{.name = "LimitDifferenceIsSecond", .type = T::LimitDifference, .force = x, .strength1 = 7,
                  .strength2 = 8, .value = 8.0},
        ForceCase{.name = "LimitShownWhenNormalInRange", .type = T::LimitTotal, .force = x * -2.0, .lower = 0,
                  .strength1 = 7, .drawn = false},
        ForceCase{.name = "JointNormalAlong", .force = x * 2.0, .joint = true, .jointNormal = x, .value = 2.0},
        ForceCase{.name = "JointNormalAgainstIsFlipped", .force = x * 2.0, .joint = true, .jointNormal = x * -1.0,
                  .value = 2.0},
        ForceCase{.name = "CoincidentEndsNormalZero", .type = T::Normal, .force = x * 5.0, .coincident = true, .value = 0.0},
        ForceCase{.name = "CoincidentEndsNotInTension", .force = x * 5.0, .coincident = true, .drawn = false},
        ForceCase{.name = "FlatJointWithoutContactsHasNoForce", .type = T::Normal, .force = x * 5.0, .flat = true,
                  .value = 0.0},
        ForceCase{.name = "FlatJointSumsItsContacts", .force = x * 9.0, .flat = true, .contacts = {x, x * 2.0},
                  .value = 3.0},
        ForceCase{.name = "CurrentMinusStored", .force = x * 5.0, .previous = x * 2.0, .currentMinusStored = true,
                  .value = 3.0},
        ForceCase{.name = "HasJointLeavesOutPlainSprings", .force = x, .hasJoint = true, .drawn = false},
        ForceCase{.name = "ExcludeBrokenLeavesOutBroken", .force = x, .excludeBroken = true, .broken = true, .drawn = false},
        ForceCase{.name = "BrokenDrawnByDefault", .force = x, .broken = true, .value = 1.0},
        ForceCase{.name = "FieldUnitsForce", .force = x * 10.0, .field = true, .value = 2.248089},
        ForceCase{.name = "FieldUnitsLimitForce", .type = T::LimitTotal, .force = x, .strength1 = 10.0, .field = true,
                  .value = 2.248089}),
    [](const ::testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.name); });

// Each label ends in a space, the last one too, and the fallback text appears only when no test
// holds. The bit 0x80000000 alone has no label and so gives the fallback. JOINT comes from
// isJoint(), not from a flag, while in the last row IMPERMEABLE JOINT is a single label set by a
// flag on a spring that is no joint.
TEST(SpringStateLabel, JoinsEveryTestThatHoldsInOrder) {
    struct Case {
        std::uint32_t flags;
        bool joint, fluid;
        const char* label;
    } cases[] = {
        {0, false, false, "NO STATE FLAG "},
        {0x100 | 0x2000, true, false, "UNBREAKABLE INITIAL_CRACK_PROPAGATION JOINT "},
        {0x80000000u, false, false, "NO STATE FLAG "},
        {0x8000, false, false, "INSIDE_LINER "},
        {0x4000 | 0x1 | 0x10000 | 0x20000 | 0x800000, false, true,
         "INACTIVE SKIP_MECH BOUNDARY_LINER IMPERMEABLE JOINT DEPLETED FLUID-NODE "},
    };
    for (const Case& c : cases) {
        FakeSpring s;
        s.flags = c.flags;
        s.joint = c.joint;
        s.fluidNode = c.fluid;
        EXPECT_EQ(plotitems::PlotItemSpringState::stateLabel(s), QString::fromLatin1(c.label)) << c.flags;
    }
}

// The second row has both a flat joint and a plug-in, which pins the precedence: the contacts win
// and the plug-in's name is not shown.
TEST(SpringModelGroup, ContactsFirstThenPlugInThenDefault) {
    CountingModel plugin;
    FakeFlatJoint two, four;
    // Only the number of contacts enters the label, so default contacts will do.
    two.contacts.resize(2);
    four.contacts.resize(4);
    struct Case {
        const voduzavavedur::IFlatJoint* flat;
        voduzavavedur::ISpringModel* model;
        const char* label;
    } cases[] = {
        {&two, nullptr, "Flat joint, 2 contact(s)"},
        {&four, &plugin, "Flat joint, 4 contact(s)"},
        {nullptr, &plugin, "Counting"},
        {nullptr, nullptr, "Default Model"},
    };
    for (const Case& c : cases) {
        FakeSpring s;
        s.flat = c.flat;
        s.model = c.model;
        EXPECT_EQ(plotitems::PlotItemSpringModel::groupLabel(s), QString::fromLatin1(c.label));
    }
}

// The letters keep their places, with an underscore for a free direction. Bits 0x10000, 0x20000
// and 0x40000 stand for X, Y and Z, so 0x10000 | 0x40000 gives X_Z. The last row adds two higher
// bits that must not add a letter.
TEST(FixityLabel, OneLetterPerFixedDirection) {
    const struct {
        std::uint64_t flags;
        const char* label;
    } cases[] = {{0, "___"},
                 {0x10000 | 0x40000, "X_Z"},
                 {0x70000, "XYZ"},
                 {0x20000 | 0x20000000 | 0x40000000, "_Y_"}};
    for (const auto& c : cases)
        EXPECT_EQ(plotitems::PlotItemsFixity::fixityLabel(c.flags), QString::fromLatin1(c.label)) << c.flags;
}

}  // namespace springrules_test

namespace springrules_test {

TEST(ColorTable, MatchesTheContourAtItsEndsAndClamps) {
    // Declared before the contour that is built on it, so it is destroyed after it.
    didodave::Entity owner;
    didodave::AttContour contour(owner);
    // Set before the table is built from the contour.
    contour.setRange(-2.0, 8.0);
    const plotitems::ColorTable table(contour);
    const struct {
        double value;
        double as;  // the value whose contour colour the table gives
    } cases[] = {{-2.0, -2.0}, {8.0, 8.0}, {-100.0, -2.0}, {1e300, 8.0}, {3.0, 3.0}};
    // Values outside -2 to 8 take the colour of the nearer end, even one as large as 1e300. The
    // value 3 lies halfway, (3 + 2) / 10 = 0.5, and must match as exactly as the ends do.
    for (const auto& c : cases) EXPECT_EQ(table.color(c.value), contour.color(c.as)) << c.value;
    // NaN compares false with both limits, so clamping alone does not settle its colour; the table
    // has to agree with the contour here too.
    EXPECT_EQ(table.color(std::nan("")), contour.color(std::nan("")));
    // A range of no width colours everything alike.
    contour.setRange(1.0, 1.0);
    // A new table is built for the changed range. With low equal to high the position in the range
    // would be a division by zero, yet -5 must still get the colour of 1.
    EXPECT_EQ(plotitems::ColorTable(contour).color(-5.0), contour.color(1.0));
}

}  // namespace springrules_test
