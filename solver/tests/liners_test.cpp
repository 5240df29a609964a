// Liners installed after core removal (material rules, healed and opened springs, counters)
// and the restoration of slipped joints.

#include "facadetesting.h"
#include "fluidtesting.h"
#include "recordingoutput.h"
#include "smallblock.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/borehole.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

#include <numbers>
#include <set>

namespace liners_test {

using namespace voduzavavedur;
using kavoro::DVect;

// Each case builds its own model, puts marks or joint data on a few springs and nodes by hand,
// makes one call and reads the outcome back from the same objects. The two install cases pass
// their springs through a LinerRecord in a Borehole added to the lattice, because installLiner
// itself takes just two material names and three counters. Rocks have to be added to the model
// before g.init, after which materialNamed turns a name into the index that nodes carry. The joint
// case needs no borehole and works on springs and fluid joints made one at a time.
constexpr std::uint32_t kCrossesLinerSurface = 0x40000;

// The copy brings Granite's name along, so the name is set after it. Whatever a test has changed
// in Granite beforehand is copied too.
void addRock(ModelData& model, const std::string& name) {
    RockProperty& rock = model.rockProperties[name];
    rock = model.rockProperties["Granite"];
    rock.name = name;
}

int materialNamed(const Global& g, const std::string& name) {
    for (int i = 0; i < g.materialCount(); ++i)
        if (g.materials()[static_cast<std::size_t>(i)].name == name) return i;
    // A negative value cannot be a material index, so the ASSERT_GE checks against 0 catch a name
    // that was not found.
    return -2;
}

TEST(Liners, InstallHealsLinerSpringsAppliesMaterialsAndOpensTheInterface) {
    facadetest::facade().setCanceled(false);
    ModelData model;
    smallblock::describe(model, 2.0, 25.0, false);
    smallblock::addWater(model);
    addRock(model, "Steel");
    addRock(model, "Grout");
    kavoro::RecordingOutput out;
    Global g(&out);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    Lattice& lattice = *g.lattice();
    const int steel = materialNamed(g, "Steel");
    const int grout = materialNamed(g, "Grout");
    ASSERT_GE(steel, 0);
    ASSERT_GE(grout, 0);

    // Three liner springs and one boundary spring that share no node.
    std::vector<SpringML*> picked;
    std::set<std::int64_t> used;
    for (SpringML* s : lattice.getSprings()) {
        // Taking a spring uses up both its nodes: after one joining 3 and 8, a spring joining 8
        // and 12 is passed over. Otherwise a casing or cement mark set for one spring would also
        // change the material expected at an end of another.
        if (used.count(s->end1()) || used.count(s->end2())) continue;
        used.insert(s->end1());
        used.insert(s->end2());
        picked.push_back(s);
        if (picked.size() == 4) break;
    }
    ASSERT_EQ(picked.size(), 4u);
    const auto node = [&](std::int64_t i) { return lattice.getNodes()[i]; };
    SpringML* opening = picked[0];  // casing to cement, crosses the liner's outer surface
    SpringML* healed = picked[1];   // both ends casing and cement, broken before
    SpringML* plain = picked[2];    // no marks: keeps its materials
    SpringML* boundary = picked[3];
    // The core mark is there to be removed: the checks below expect it gone from this first end,
    // with a seam mark in its place.
    node(opening->end1())->addFlags(nodeflags::kCasing | nodeflags::kBoreholeCore);
    node(opening->end2())->addFlags(nodeflags::kCement);
    // Of the four springs this one alone has the crossing mark, hence exactly one interface is
    // expected. It starts inactive so that its activation shows.
    opening->addFlags(kCrossesLinerSurface | springflags::kInactive);
    // Both marks on the same node set up the conflict in which grout has to win over steel.
    for (std::int64_t e : {healed->end1(), healed->end2()}) node(e)->addFlags(nodeflags::kCasing | nodeflags::kCement);
    // A broken state and a non-zero force are set so that healing is visible in both; on an
    // untouched spring the checks could pass without any work done.
    healed->setBroken(true);
    healed->force() = DVect(1.0, 2.0, 3.0);
    node(boundary->end1())->addFlags(nodeflags::kCasing | nodeflags::kBoreholeCore);
    // Both ends of the boundary spring get the core mark because they are expected to differ
    // afterwards: the first loses it, the second keeps it.
    node(boundary->end2())->addFlags(nodeflags::kCement | nodeflags::kBoreholeCore);
    boundary->addFlags(springflags::kInactive);
    // Read before the install, as the reference for a node without casing or cement.
    const int plainMaterial = node(plain->end1())->materialIndex();

    auto* borehole = new Borehole;
    LinerRecord record;
    record.linerSprings = {opening, healed, plain};
    record.boundarySprings = {boundary};
    record.installInterface = true;
    // This value is expected again, exactly, as the aperture of the opening spring's fluid joint.
    record.interfaceAperture = 2e-4;
    borehole->linerRecords.append(record);
    lattice.boreholes().push_back(borehole);

    int segments = 0, inner = 0, interfaces = 0;
    // The names are given in another case than the model's "Steel" and "Grout", so the install has
    // to match them regardless of case; materialNamed compares exactly.
    lattice.installLiner(QStringLiteral("STEEL"), QStringLiteral("grout"), &segments, &inner, &interfaces);
    EXPECT_EQ(segments, 1);
    // Opening, healed and plain count as inner springs, even though plain changes nothing; the
    // boundary spring is not among them.
    EXPECT_EQ(inner, 3);
    EXPECT_EQ(interfaces, 1);
    EXPECT_TRUE(g.allowGuiAcess());

    EXPECT_EQ(node(opening->end1())->materialIndex(), steel);
    EXPECT_EQ(node(opening->end2())->materialIndex(), grout);
    EXPECT_FALSE(node(opening->end1())->hasFlag(nodeflags::kBoreholeCore));
    EXPECT_TRUE(node(opening->end1())->hasFlag(nodeflags::kSeam));
    EXPECT_FALSE(opening->isInactive());
    // Active and broken together: the interface spring takes part again but as an open crack,
    // unlike the healed one, which ends up unbroken.
    EXPECT_TRUE(opening->broken());
    ASSERT_NE(opening->fluidJoint(), nullptr);
    EXPECT_EQ(opening->fluidJoint()->aperture, 2e-4);

    EXPECT_EQ(node(healed->end1())->materialIndex(), grout) << "casing and cement: cement wins";
    EXPECT_FALSE(healed->broken());
    EXPECT_EQ(healed->force(), DVect());
    EXPECT_EQ(node(plain->end1())->materialIndex(), plainMaterial);

    EXPECT_FALSE(boundary->isInactive());
    EXPECT_EQ(node(boundary->end1())->materialIndex(), steel);
    EXPECT_EQ(node(boundary->end2())->materialIndex(), grout);
    EXPECT_FALSE(node(boundary->end1())->hasFlag(nodeflags::kBoreholeCore));
    EXPECT_TRUE(node(boundary->end2())->hasFlag(nodeflags::kBoreholeCore)) << "the second end keeps its core mark";
    EXPECT_GT(g.values().mechanicalTimeStep, 0.0);

    // The model still cycles with its new materials.
    g.cycle(5 * g.values().timeStep, 1.0, false, true, false, false, false, false, false);
    // The cycle was asked for five time steps' worth of time; the lower bound leaves room for an
    // extra step.
    EXPECT_GE(g.stepCount(), 5u);
}

TEST(Liners, InstallRecomputesTheMatrixFlowStepWhenTheModelHasMatrixFlow) {
    // The liner material conducts the pore fluid 1000 times better than the rock: a spring
    // whose two ends become liner limits the matrix-flow step to about a thousandth.
    for (const bool matrixFlow : {true, false}) {
        SCOPED_TRACE(matrixFlow);
        facadetest::facade().setCanceled(false);
        ModelData model;
        smallblock::describe(model, 2.0, 25.0, false);
        smallblock::addWater(model);
        model.matrixFlowOption = matrixFlow;
        // Set before addRock, so that Steel and Grout start from the same 1e-15. Steel alone is
        // then raised to 1e-12, which gives the factor 1000.
        model.rockProperties["Granite"].permeability = 1e-15;  // m2
        addRock(model, "Steel");
        addRock(model, "Grout");
        model.rockProperties["Steel"].permeability = 1e-12;
        Global g(nullptr);
        ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
        Lattice& lattice = *g.lattice();
        const double before = g.matrixFlowTimestep();
        if (matrixFlow) {
            // A zero step here would make the later bound, before / 100, impossible to meet.
            ASSERT_GT(before, 0.0);
        }

        SpringML* lined = lattice.getSprings()[0];
        // Casing on both ends turns both into Steel, so no rock node is left in this spring to
        // hold its conductance down.
        for (std::int64_t e : {lined->end1(), lined->end2()}) lattice.getNodes()[e]->addFlags(nodeflags::kCasing);
        auto* borehole = new Borehole;
        LinerRecord record;
        record.linerSprings = {lined};
        borehole->linerRecords.append(record);
        lattice.boreholes().push_back(borehole);
        int segments = 0, inner = 0, interfaces = 0;
        g.installLiner(QStringLiteral("Steel"), QStringLiteral("Grout"), &segments, &inner, &interfaces);
        ASSERT_EQ(lattice.getNodes()[lined->end1()]->materialIndex(), materialNamed(g, "Steel"));

        if (matrixFlow) {
            // The rock's springs differ in length and orientation by far less than the factor
            // 1000 of the permeability.
            EXPECT_GT(g.matrixFlowTimestep(), 0.0);
            // A thousandfold permeability should give about before / 1000; asking for less than
            // before / 100 leaves a factor of ten for the spring's geometry.
            EXPECT_LT(g.matrixFlowTimestep(), before / 100.0);
        } else {
            EXPECT_EQ(g.matrixFlowTimestep(), before) << "no matrix flow: no matrix-flow step to follow";
        }
    }
}

TEST(Liners, RestoringJointsGivesBackStrengthsAndApertures) {
    fluidtest::FluidModel fluid;
    Lattice& lattice = *fluid.lattice;
    JointProp record;
    record.tensileStrength = 2e6;
    record.cohesion = 3e6;
    SpringML* plainJoint = fluid.addSpringAt(DVect(0, 0, 0));
    SpringML* injected = fluid.addSpringAt(DVect(1, 0, 0));
    SpringML* sealed = fluid.addSpringAt(DVect(2, 0, 0));
    fluid.addSpringAt(DVect(3, 0, 0));  // crosses no joint: not counted
    const double initial = 5e-5;
    const double jointAperture = 8e-5;
    // The three calls differ only in the seventh argument, true for sealed, which is the one
    // expected to carry the impermeable mark after the restoration.
    plainJoint->setJoint(&record, jointAperture, 1e9, 1e9, false, initial, false, false);
    injected->setJoint(&record, jointAperture, 1e9, 1e9, false, initial, false, false);
    sealed->setJoint(&record, jointAperture, 1e9, 1e9, false, initial, true, false);
    // Every value to be restored is first moved away from its target, for example the aperture
    // from 5e-5 to 1e-3, so that a field left alone fails its check.
    for (SpringML* s : {plainJoint, injected, sealed}) {
        s->setJointTensileStrength(0.0);
        s->setJointCohesion(0.0);
        s->addFlags(springflags::kJointSlipped);
        s->setAperture(1e-3);
        s->setJointAperture(2e-3);  // as a spring taking over an old model's crack has it
    }
    // Only injected and sealed get a fluid joint; plainJoint has none, so the restoration also has
    // to cope with a joint spring without one.
    FJoint* j1 = fluid.net->addFJoint(injected, lattice);
    // The injection rate is what separates j1 from j2: both springs go back to 5e-5, but only j1
    // is lifted to the 1e-4 minimum.
    j1->injectionRate = 1e-5;
    j1->averageLength.fromDouble(0.5);
    FJoint* j2 = fluid.net->addFJoint(sealed, lattice);
    Node* end = lattice.getNodes()[sealed->end1()];
    // A non-zero path index, so that the reset to 0 checked at the end can be seen.
    end->setPathIndex(7);

    EXPECT_EQ(lattice.restoreSlippedJointStrength(), 3);
    for (SpringML* s : {plainJoint, injected, sealed}) {
        EXPECT_EQ(s->jointTensileStrength(), 2e6);
        EXPECT_EQ(s->jointCohesion(), 3e6);
        EXPECT_FALSE(s->hasFlag(springflags::kJointSlipped));
        EXPECT_EQ(s->aperture(), initial);
        EXPECT_EQ(s->jointAperture(), jointAperture) << "the joint aperture goes back to the joint's own";
    }
    // Injected joints open to at least 0.1 mm; volume pi Lf^2 w with the factor 1.
    EXPECT_EQ(j1->aperture, 1e-4);
    // With Lf = 0.5 and w = 1e-4 this is pi * 0.25 * 1e-4, about 7.85e-5. The volume must follow
    // the raised aperture, not the spring's 5e-5.
    EXPECT_NEAR(j1->volume, std::numbers::pi * 0.25 * 1e-4, 1e-18);
    EXPECT_EQ(j2->aperture, initial);
    EXPECT_TRUE(sealed->hasFlag(springflags::kImpermeableJoint));
    EXPECT_FALSE(plainJoint->hasFlag(springflags::kImpermeableJoint));
    EXPECT_EQ(end->getPathIndex(), 0);
}

}  // namespace liners_test
