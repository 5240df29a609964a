// The structural changes of a lattice reset applied to the small running model through the
// kernel: each change reports what it did or why it failed, a depletion read from files lowers
// the pore pressure of the springs by their zone's drop, and the run goes on afterwards.
#include "kerneltesting.h"
#include "driver/global.h"
#include "lattice/lattice.h"
#include "driver/izone.h"
#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/resetlattice.h"
#include "sublattice/igrid.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace latticereset_changes_test {

using kavoro::RecordingOutput;
using Kind = kavoro::RecordingOutput::Kind;
using namespace voduzavavedur;

class ResetChanges : public kerneltest::SmallCubeRun {
protected:
    const ILattice& lattice() const { return *k.getGlobal()->L(); }
    QStringList messages() const { return out.texts(Kind::Information).value(0).split('\n'); }
    void write(const char* name, const QString& text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
};

// The small cube has no borehole, joint, cluster or fluid network: each change runs on the
// solver's lattice, reports what it found, and leaves the springs in place; the changes that
// need clusters, a fluid network or a wellbore flow fail with their own message.
TEST_F(ResetChanges, EachStructuralChangeRunsOnTheLatticeAndReportsWhatItDid) {
    struct Case {
        const char* name;
        std::function<void(ResetLattice&)> set;
        bool applied;
        const char* text;  // a message when applied, else the error
    };
    const Case cases[] = {
        {"core of open-hole segments and tunnels",
         [](ResetLattice& c) { c.removeCoreOpenHole = c.removeCorePerforatedTunnel = true; }, true,
         "Removed core from perforation tunnels and/or open hole completion segments"},
        {"core of boreholes", [](ResetLattice& c) { c.removeCoreBoreholes = true; }, true,
         "Removed core from borehole"},
        {"liner",
         [](ResetLattice& c) {
             c.installLinerOnBoreholes = true;
             c.linerMaterial = c.linerCementMaterial = "Granite";
         },
         true, "Install liner on 0 segments. Inner springs count = 0, intersecting springs count = 0"},
        {"liner without cement", [](ResetLattice& c) { c.installLinerOnBoreholes = true; }, true,
         "To install liner requires casing material to be specified."},
        {"slipping joints", [](ResetLattice& c) { c.reinstallStrengthOnSlippingJoints = true; }, true,
         "Restored strength on slipping joints 0 springs"},
        {"built-in depletion without records", [](ResetLattice& c) { c.depletionUseBuiltIn = true; }, true,
         "There are no built-in Depletion records specified in this model. Applied pore pressure to 0 springs"},
        {"plugging balls", [](ResetLattice& c) {
             c.addClusterPluggingBalls = true;
             c.clusterPluggingBallsNumber = 3;
         },
         false, "Failed to plug clusters!"},
        {"proppant fines", [](ResetLattice& c) {
             c.applyProppantFinesToClusters = true;
             c.finesVolume = 0.1;
         },
         false, "Failed to apply proppant fines to clusters!"},
        {"conductivity curves without a wellbore flow",
         [](ResetLattice& c) { c.conductivityCurveName = QStringLiteral("Sand"); }, true,
         "Conductibity curves were reset"},
        {"proppant concentration", [](ResetLattice& c) { c.applyProppantConcentration = true; }, false,
         "Reset proppant concentration failed! Make sure that hidraulic fracture logic is active and there is fluid "
         "injection applied to the borehole(s)."},
    };
    const int springs = lattice().getSpringCount();
    const int nodes = lattice().getNodeCount();
    for (const Case& c : cases) {
        out.clear();
        ResetLattice changes;
        c.set(changes);
        EXPECT_EQ(reset(changes), c.applied) << c.name << ": " << out.texts(Kind::Error).join("|").toStdString();
        if (c.applied) {
            EXPECT_TRUE(messages().contains(c.text)) << c.name << ": " << messages().join("|").toStdString();
            EXPECT_TRUE(out.texts(Kind::Error).isEmpty()) << c.name;
        } else {
            EXPECT_EQ(out.texts(Kind::Error), QStringList{c.text}) << c.name;
        }
        EXPECT_EQ(lattice().getSpringCount(), springs) << c.name;
        EXPECT_EQ(lattice().getNodeCount(), nodes) << c.name;
        ASSERT_FALSE(out.entries().empty());
        EXPECT_EQ(out.entries().back().kind, Kind::WaitNotice) << c.name << ": the wait notice is hidden";
    }
}

// The calibration velocity of a reset on the calibration run of the press dataset: the platen
// nodes take the new velocity along z at once (in m/s, from ft/s in oil-field units), the
// message gives the number as entered, and the next run moves the platen at that velocity.
TEST(ResetCalibrationVelocity, ThePlatenTakesTheNewVelocityInTheModelsUnits) {
    Kernel& k = kerneltest::kernel();
    RecordingOutput out;
    k.setOutput(&out);
    ModelData model;
    BatchSimulation batch;
    ASSERT_FALSE(k.loadXmlFile(kerneltest::fixture("uniaxialpress.xml"), &model, batch, nullptr, false).failed());
    ASSERT_EQ(k.run(&model, model.calibrationMode, 0.0, true, false, false, false, false, false, {}), "");
    const auto* global = static_cast<const Global*>(k.getGlobal());
    ASSERT_NE(global, nullptr);
    const SourcePlane* platen = global->lattice()->sourcePlaneIfAny();
    ASSERT_NE(platen, nullptr);
    ASSERT_GT(platen->nodeCount, 0);
    const auto velocities = [&] {
        std::set<double> v;
        for (const std::int32_t i : platen->nodeIndices) v.insert(global->L()->getNode(i)->getVelocity(false).z());
        return v;
    };

    const struct {
        bool oilField;
        double entered;
        double metresPerSecond;
        const char* message;
    } cases[] = {{false, -0.02, -0.02, "Calibration velocity was reset to -0.02"},
                 {true, 0.5, 0.5 * 0.3048, "Calibration velocity was reset to 0.5"}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        out.clear();
        ResetLattice changes;
        changes.resetCalibrationVelocity = true;
        changes.calibrationVelocity = c.entered;
        ParametricStudyData study(&batch);
        ASSERT_TRUE(k.resetLattice(c.oilField, changes, dir.path(), batch, study))
            << out.texts(Kind::Error).join('|').toStdString();
        EXPECT_TRUE(out.texts(Kind::Information).value(0).split('\n').contains(c.message))
            << out.texts(Kind::Information).join('|').toStdString();
        EXPECT_EQ(velocities(), std::set<double>{c.metresPerSecond});
        EXPECT_EQ(platen->value1, c.metresPerSecond);
    }
    // The run moves the platen at the velocity of the last reset.
    const double before = global->L()->getNode(platen->nodeIndices[0])->getDisplacement(false).z();
    ASSERT_EQ(k.run(&model, model.calibrationMode, 1e-3, true, false, false, false, false, false, {}), "");
    EXPECT_EQ(velocities(), std::set<double>{0.5 * 0.3048});
    const double moved = global->L()->getNode(platen->nodeIndices[0])->getDisplacement(false).z() - before;
    EXPECT_NEAR(moved, 0.5 * 0.3048 * k.simulationTime(), 1e-9);
    k.resetModel();
    k.setOutput(nullptr);
}

// Two blocks of 100 m x 200 m x 200 m side by side, split at the cube's middle x.
QString twoBlockGrid(double mid) {
    const auto n = [](double v) { return QString::number(v, 'g', 17); };
    QString text;
    for (int i = 1; i <= 2; ++i) {
        const QString x0 = n(mid + (i - 2) * 100.0), x1 = n(mid + (i - 1) * 100.0);
        const QString y0 = "-100", y1 = "100", z0 = "-100", z1 = "100";
        text += QString("C GRID BLOCK: I = %1 , J = 1 , K = 1\n").arg(i);
        text += QString("%1 %2 %3 %4 %2 %3\n").arg(x0, y0, z1, x1);
        text += QString("%1 %2 %3 %4 %2 %3\n").arg(x1, y1, z1, x0);
        text += QString("%1 %2 %3 %4 %2 %3\n").arg(x0, y0, z0, x1);
        text += QString("%1 %2 %3 %4 %2 %3\n").arg(x1, y1, z0, x0);
    }
    return text;
}

TEST_F(ResetChanges, DepletionFromFilesLowersEachSpringByItsZoneDropAndTheRunGoesOn) {
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (int i = 0; i < lattice().getNodeCount(); ++i) {
        lo = std::min(lo, lattice().getNodePosition(i, false).x());
        hi = std::max(hi, lattice().getNodePosition(i, false).x());
    }
    const double mid = 0.5 * (lo + hi);
    write("grid.txt", twoBlockGrid(mid));
    // MPa: the first block drops to 4, the second gives no pressure and keeps the initial 10.
    write("pore.txt", "PRESSURE\n4 0\n");
    const int springs = lattice().getSpringCount();
    std::vector<double> before(static_cast<std::size_t>(springs));
    for (int i = 0; i < springs; ++i)
        if (const ISpring* s = lattice().getSpring(i)) before[static_cast<std::size_t>(i)] = s->getPorePressure(false);

    ResetLattice changes;
    changes.depletionUseGridFile = true;
    changes.depletionGridFile = "grid.txt";
    changes.depletionPorePressureFile = "pore.txt";
    changes.depletionPressureConversionFactor = 1e6;
    changes.depletionInitialPressure = 10.0;
    ASSERT_TRUE(reset(changes)) << out.texts(Kind::Error).join("|").toStdString();

    // Hand-worked: 10 MPa - 4 MPa = 6 MPa off every spring centred in the first block.
    int lowered = 0, kept = 0;
    for (int i = 0; i < springs; ++i) {
        const ISpring* s = lattice().getSpring(i);
        if (!s) continue;
        const double x =
            0.5 * (lattice().getNodePosition(static_cast<int>(s->getEnd1()), false).x() +
                   lattice().getNodePosition(static_cast<int>(s->getEnd2()), false).x());
        if (std::abs(x - mid) < 1e-9) continue;
        const double drop = before[static_cast<std::size_t>(i)] - s->getPorePressure(false);
        if (x < mid) {
            EXPECT_NEAR(drop, 6e6, 1e-3) << "spring " << i;
            ++lowered;
        } else {
            EXPECT_NEAR(drop, 0.0, 1e-3) << "spring " << i;
            ++kept;
        }
    }
    EXPECT_GT(lowered, springs / 4);
    EXPECT_GT(kept, springs / 4);
    EXPECT_TRUE(out.texts(Kind::Information).value(0).contains("Mapped springs (applied pore pressure to)"))
        << out.texts(Kind::Information).value(0).toStdString();

    const double time = k.simulationTime();
    EXPECT_EQ(k.run(&model, false, 1e-5, true, false, false, false, false, false, {}), "");
    EXPECT_GT(k.simulationTime(), time);
    EXPECT_EQ(lattice().getSpringCount(), springs);
}

TEST_F(ResetChanges, DepletionFilesThatCannotBeReadAreNamedAndChangeNothing) {
    write("grid.txt", "not a grid\n");
    write("pore.txt", "1 2\n");
    const struct {
        const char* name;
        const char* grid;
        const char* pressure;
        const char* reason;
    } cases[] = {
        {"grid leaves the folder", "../grid.txt", "pore.txt", "is refused"},
        {"missing pressure file", "grid.txt", "absent.txt", "absent.txt"},
        {"no blocks in the grid", "grid.txt", "pore.txt", "depletion from files ("},
    };
    for (const auto& c : cases) {
        out.clear();
        ResetLattice changes;
        changes.depletionUseGridFile = true;
        changes.depletionGridFile = c.grid;
        changes.depletionPorePressureFile = c.pressure;
        EXPECT_FALSE(reset(changes)) << c.name;
        const QString error = out.texts(Kind::Error).value(0);
        EXPECT_TRUE(error.contains("depletion from files")) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(c.reason)) << c.name << ": " << error.toStdString();
    }
}

// A finer resolution domain rebuilds the lattice: the relaxation grid, made over the old
// model for the transfer, must list the rebuilt model's nodes afterwards, not the deleted
// model's.
TEST_F(ResetChanges, AdaptiveResolutionLeavesTheRelaxationGridOverTheRebuiltLattice) {
    const int springs = lattice().getSpringCount();
    ResetLattice changes;
    changes.resolutionGroupActive = true;
    ResolutionSpecification domain;
    domain.shape = ResolutionSpecification::Rectangular;
    domain.length = domain.width = domain.thickness = 2.0;
    domain.localResolution = 25.0;  // cm, finer than the cube's 35
    domain.name = "fine";
    changes.resolutionSpecifications->push_back(domain);
    ASSERT_TRUE(reset(changes)) << out.texts(Kind::Error).join("|").toStdString();
    EXPECT_GT(lattice().getSpringCount(), springs);

    std::set<const INode*> nodes;
    for (int i = 0; i < lattice().getNodeCount(); ++i) nodes.insert(lattice().getNode(i));
    const IGrid* grid = k.getRelaxationGrid();
    ASSERT_NE(grid, nullptr);
    int listed = 0, foreign = 0;
    for (int z = 0; z < grid->getZoneCount(); ++z)
        if (const auto* zone = dynamic_cast<const IZoneExport*>(grid->getZone(z)))
            for (const INode* node : zone->getNodes()) ++(nodes.count(node) ? listed : foreign);
    EXPECT_GT(listed, 0);
    EXPECT_EQ(foreign, 0);
}

}  // namespace latticereset_changes_test
