// Imported fluid elements mapped onto the lattice: apertures open the nearest springs as
// microcracks with fluid joints and preload them, proppant goes into the nearest springs'
// fluid joints, and both report what they mapped.

#include "fluidtesting.h"

#include "driver/materialtable.h"
#include "fluid/fjoint.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/flatjoint.h"
#include "lattice/ilattice.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"

#include <gtest/gtest.h>

namespace importedfluid_test {

using kavoro::DVect;
using voduzavavedur::FJoint;
using voduzavavedur::FlatJoint;
using voduzavavedur::ImportedFJoint;
using voduzavavedur::MaterialRecord;
using voduzavavedur::SpringML;
using fluidtest::FluidModel;

// A rock of bulk modulus 1000 Pa: a vertical spring 0.2 m long between nodes of resolution
// factor 1 at resolution 0.5 m has kn = (2 x 1.42 x 0.5 x 1000) x 0.5 = 710 N/m, and its unit
// normal (from the lower end node to the upper one) is +z.
constexpr double kNormalStiffness = 710.0;

struct ImportModel {
    FluidModel m;

    explicit ImportModel(bool fluidFlow) {
        MaterialRecord rock;
        rock.name = "Rock";
        rock.youngsModulus = 1000.0;
        rock.tensileStrength = 1e9;
        rock.ucs = 1e9;
        rock.fractureToughness = 1e9;
        m.global->setMaterials({rock});
        m.lattice->materialParameters().build(m.global->materials(), m.global->getLatticeConstants(),
                                              FluidModel::kResolution);
        if (fluidFlow) m.lattice->setFluidNetwork(m.net.get());
    }
    void fileSprings() {
        voduzavavedur::Lattice& lattice = *m.lattice;
        lattice.nodeBucket().setUp(0.125, DVect(-10.0), DVect(10.0));
        const auto& nodes = lattice.getNodes();
        for (qsizetype i = 0; i < nodes.size(); ++i)
            lattice.nodeBucket().addItem(static_cast<std::int32_t>(i), nodes[i]->position());
        lattice.springCells().build(lattice.getSprings(), lattice.nodeBucket(), nodes, 0.6, false);
    }
    static ImportedFJoint element(const DVect& at, double aperture, double proppant = 0.0) {
        ImportedFJoint e;
        e.position = at;
        e.aperture = aperture;
        e.proppantConcentration = proppant;
        return e;
    }
};

void expectVector(const DVect& actual, const DVect& expected, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " component " << i;
}

TEST(ImportedApertures, OpenPreloadAndStampTheNearestSprings) {
    ImportModel im(true);
    FluidModel& m = im.m;
    m.global->setSimulationTime(9.0);
    SpringML* intact = m.addSpringAt(DVect(0, 0, 0));
    FJoint* existing = m.addJoint(DVect(3, 0, 0), 1e-4);
    SpringML* flat = existing->spring;
    flat->setFlatJoint(new FlatJoint(4));
    SpringML* unloaded = m.addSpringAt(DVect(-3, 0, 0));
    im.fileSprings();
    const int brokenBefore = m.lattice->getCounter();

    const std::vector<ImportedFJoint> elements = {
        ImportModel::element(DVect(0.05, 0, 0), 1e-3),   // nearest: intact
        ImportModel::element(DVect(3, 0.1, 0), 2e-3),    // nearest: the spring with a joint
        ImportModel::element(DVect(8, 8, 8), 1e-3),      // no spring near
        ImportModel::element(DVect(-3, 0, 0.02), 0.0),   // nearest: unloaded, no preload
    };
    const QString report = m.lattice->mapImportedApertures(elements, 42, 3.5);
    EXPECT_EQ(report, QStringLiteral("Total Fluid elements read 4.\nFluid mapped 3. (75% of total)\n"
                                     "New fluid elements added 2."));
    EXPECT_EQ(m.lattice->getChangeCount(), 42) << "the counter given becomes the lattice's crack counter";

    // The intact spring broke into a microcrack with a joint, stamped with the values given,
    // and is held open by 0.4 x 1 mm x 710 N/m along -z.
    EXPECT_TRUE(intact->broken());
    ASSERT_NE(intact->fjoint(), nullptr);
    EXPECT_EQ(intact->counter(), 42);
    EXPECT_EQ(intact->getBreakTime(), 3.5);
    expectVector(intact->force(), DVect(0, 0, -0.4 * 1e-3 * kNormalStiffness), "intact spring force");

    // The spring that had a joint stays intact and unstamped; its contacts share the preload.
    EXPECT_FALSE(flat->broken());
    EXPECT_NE(flat->counter(), 42);
    const DVect preload(0, 0, -0.4 * 2e-3 * kNormalStiffness);
    expectVector(flat->force(), preload, "flat-joint spring force");
    for (const auto& contact : flat->flatJoint()->contacts) expectVector(contact.force, preload / 4.0, "contact");

    // Aperture 0 still opens and stamps the spring, without a force.
    EXPECT_TRUE(unloaded->broken());
    EXPECT_NE(unloaded->fjoint(), nullptr);
    EXPECT_EQ(unloaded->getBreakTime(), 3.5);
    expectVector(unloaded->force(), DVect(), "unloaded spring force");
    EXPECT_EQ(m.lattice->getCounter(), brokenBefore + 2);
}

TEST(ImportedApertures, ShareOfMappedElementsHasSixDigits) {
    ImportModel im(true);
    im.m.addSpringAt(DVect(0, 0, 0));
    im.m.addSpringAt(DVect(2, 0, 0));
    im.fileSprings();
    const std::vector<ImportedFJoint> elements = {ImportModel::element(DVect(0, 0, 0), 0.0),
                                                  ImportModel::element(DVect(2, 0, 0), 0.0),
                                                  ImportModel::element(DVect(-8, -8, -8), 0.0)};
    const QStringList lines = im.m.lattice->mapImportedApertures(elements, -1, -1.0).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("Fluid mapped 2. (66.6667% of total)"));
}

TEST(ImportedApertures, WithoutFluidFlowNoJointNoStampNoPreload) {
    ImportModel im(false);
    SpringML* spring = im.m.addSpringAt(DVect(0, 0, 0));
    im.fileSprings();
    const QString report =
        im.m.lattice->mapImportedApertures({ImportModel::element(DVect(0, 0, 0), 1e-3)}, 42, 3.5);
    EXPECT_EQ(report, QStringLiteral("Total Fluid elements read 1.\nFluid mapped 1. (100% of total)\n"
                                     "New fluid elements added 0."));
    // The spring still breaks (as a microcrack without joint, at the model's time), but takes
    // neither the break time given nor a preload.
    EXPECT_TRUE(spring->broken());
    EXPECT_EQ(spring->fjoint(), nullptr);
    EXPECT_NE(spring->getBreakTime(), 3.5);
    expectVector(spring->force(), DVect(), "force");
}

TEST(ImportedApertures, NoGivenCounterOrTimeKeepsTheSpringsOwn) {
    ImportModel im(true);
    FJoint* joint = im.m.addJoint(DVect(0, 0, 0), 1e-4);
    SpringML* spring = joint->spring;
    spring->setBroken(true);
    spring->setCounter(5, false);
    spring->setBreakTime(2.0);
    im.fileSprings();
    im.m.lattice->mapImportedApertures({ImportModel::element(DVect(0, 0, 0), 0.0)}, -1, -1.0);
    EXPECT_EQ(spring->counter(), 5);
    EXPECT_EQ(spring->getBreakTime(), 2.0);
    EXPECT_EQ(im.m.lattice->getChangeCount(), 1);
    im.m.lattice->mapImportedApertures({ImportModel::element(DVect(0, 0, 0), 0.0)}, 9, 4.0);
    EXPECT_EQ(spring->counter(), 9) << "a counter given overwrites the spring's";
    EXPECT_EQ(spring->getBreakTime(), 4.0);
}

TEST(ImportedApertures, ABrokenSpringWithoutJointIsNotBrokenAgain) {
    ImportModel im(true);
    SpringML* spring = im.m.addSpringAt(DVect(0, 0, 0));
    spring->setBroken(true);
    im.fileSprings();
    const auto& nodes = im.m.lattice->getNodes();
    const int intactBefore = nodes[0]->intactSpringCount();
    const int brokenBefore = im.m.lattice->getCounter();
    const QString report = im.m.lattice->mapImportedApertures({ImportModel::element(DVect(0, 0, 0), 0.0)}, -1, -1.0);
    EXPECT_TRUE(report.endsWith(QStringLiteral("New fluid elements added 1."))) << report.toStdString();
    EXPECT_NE(spring->fjoint(), nullptr);
    EXPECT_EQ(nodes[0]->intactSpringCount(), intactBefore);
    EXPECT_EQ(im.m.lattice->getCounter(), brokenBefore);
}

TEST(ImportedFluid, EmptySpringCellSpaceChangesNothing) {
    ImportModel im(true);
    SpringML* spring = im.m.addSpringAt(DVect(0, 0, 0));
    const std::vector<ImportedFJoint> elements = {ImportModel::element(DVect(0, 0, 0), 1e-3, 5.0)};
    EXPECT_EQ(im.m.lattice->mapImportedApertures(elements, 42, 1.0), QStringLiteral("Spring cell space is empty"));
    EXPECT_EQ(im.m.lattice->mapImportedProppantConcentrations(elements, 42, 1.0),
              QStringLiteral("Spring cell space is empty"));
    EXPECT_FALSE(spring->broken());
    EXPECT_EQ(im.m.lattice->getChangeCount(), 1);
}

TEST(ImportedProppant, LayerThicknessOverApertureWhereItExceedsTheConcentration) {
    ImportModel im(true);
    FluidModel& m = im.m;
    // The model driver's particle density: 1500 kg/m3, so 3 kg/m2 is a layer 2 mm thick.
    FJoint* open = m.addJoint(DVect(0, 0, 0), 1e-2);
    FJoint* loaded = m.addJoint(DVect(2, 0, 0), 1e-2);
    loaded->proppantConcentration = 0.5;
    FJoint* closed = m.addJoint(DVect(4, 0, 0), 0.0);
    SpringML* dry = m.addSpringAt(DVect(-2, 0, 0));
    im.fileSprings();
    const std::vector<ImportedFJoint> elements = {
        ImportModel::element(DVect(0, 0, 0), 0.0, 3.0),  ImportModel::element(DVect(2, 0, 0), 0.0, 3.0),
        ImportModel::element(DVect(4, 0, 0), 0.0, 3.0),  ImportModel::element(DVect(-2, 0, 0), 0.0, 3.0),
        ImportModel::element(DVect(8, 8, 8), 0.0, 3.0),
    };
    const QString report = m.lattice->mapImportedProppantConcentrations(elements, 7, 2.5);
    EXPECT_EQ(report, QStringLiteral("Total Fluid elements 5.\nFluid mapped 4. (80% of total)\n"
                                     "Added proppnat to 3 fluid elements."));
    EXPECT_DOUBLE_EQ(open->proppantConcentration, 0.002 / 1e-2);
    EXPECT_EQ(loaded->proppantConcentration, 0.5) << "a layer thinner than the concentration changes nothing";
    EXPECT_EQ(closed->proppantConcentration, 0.0) << "a closed joint takes no proppant";
    for (const FJoint* j : {open, loaded, closed}) {
        EXPECT_EQ(j->spring->counter(), 7);
        EXPECT_EQ(j->spring->getBreakTime(), 2.5);
    }
    EXPECT_NE(dry->counter(), 7) << "a spring without joint is mapped but not stamped";
}

}  // namespace importedfluid_test
