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

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

namespace latticereset_changes_test {

using kavoro::RecordingOutput;
using Kind = kavoro::RecordingOutput::Kind;
using kavoro::DVect;
using namespace voduzavavedur;

class ResetChanges : public kerneltest::SmallCubeRun {
protected:
    const ILattice& lattice() const { return *k.getGlobal()->L(); }
    // The pore pressure of every spring, by its place in the list.
    std::vector<double> porePressures() const {
        std::vector<double> pressures(static_cast<std::size_t>(lattice().getSpringCount()));
        for (int i = 0; i < lattice().getSpringCount(); ++i)
            if (const ISpring* s = lattice().getSpring(i)) pressures[static_cast<std::size_t>(i)] = s->getPorePressure(false);
        return pressures;
    }
    // A depletion from "grid.txt" and "pore.txt" of the folder, pressures in MPa, from the
    // initial pressure (MPa).
    static ResetLattice depletionFromFiles(double initialPressure) {
        ResetLattice changes;
        changes.depletionUseGridFile = true;
        changes.depletionGridFile = "grid.txt";
        changes.depletionPorePressureFile = "pore.txt";
        changes.depletionPressureConversionFactor = 1e6;
        changes.depletionInitialPressure = initialPressure;
        return changes;
    }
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
    const std::vector<double> before = porePressures();
    ASSERT_TRUE(reset(depletionFromFiles(10.0))) << out.texts(Kind::Error).join("|").toStdString();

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

// A grid of 2 x 2 x 2 blocks over the cube, centred on it: I counts the blocks along x up, J
// along y down and K along z up, as grid files run.  Each entry puts a block at a place and
// gives it labels, and may move it along x by a part of an edge; the file lists the entries in
// their order, without a header.
struct PlacedBlock {
    std::array<int, 3> place, labels;
    double shift = 0.0;
};

QString placedGrid(const std::vector<PlacedBlock>& blocks, const DVect& centre, double edge) {
    const auto n = [](double v) { return QString::number(v, 'g', 17); };
    QString text;
    for (const PlacedBlock& b : blocks) {
        const double x0 = centre.x() + (b.place[0] - 2 + b.shift) * edge, y1 = centre.y() - (b.place[1] - 2) * edge;
        const double z0 = centre.z() + (b.place[2] - 2) * edge;
        const QString xs[2] = {n(x0), n(x0 + edge)}, ys[2] = {n(y1 - edge), n(y1)}, zs[2] = {n(z0), n(z0 + edge)};
        text += QString("C GRID BLOCK: I = %1 , J = %2 , K = %3\n").arg(b.labels[0]).arg(b.labels[1]).arg(b.labels[2]);
        for (const QString& z : zs)
            for (const QString& y : ys) text += QString("%1 %2 %3 %4 %2 %3\n").arg(xs[0], y, z, xs[1]);
    }
    return text;
}

// Every block of the grid, each labelled by its place, in the order the loops nest: the axis
// given first runs fastest.
std::vector<PlacedBlock> blocksRunning(int fastest, int middle, bool reversed = false) {
    std::vector<PlacedBlock> blocks;
    const int slowest = 3 - fastest - middle;
    for (int c = 1; c <= 2; ++c)
        for (int b = 1; b <= 2; ++b)
            for (int a = 1; a <= 2; ++a) {
                std::array<int, 3> place{};
                place[fastest] = a;
                place[middle] = b;
                place[slowest] = c;
                blocks.push_back({place, place, 0.0});
            }
    if (reversed) std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

// The pressure (MPa) of the block at a place: a value of its own for each.
double blockPressure(const std::array<int, 3>& place) { return place[0] + 2.0 * place[1] + 4.0 * place[2]; }

// The grid's blocks are mapped by their labels, whatever order the file lists them in, and the
// pressure file's values follow the grid file's order: each spring loses the drop of the block
// its middle lies in.  Labels that name another place than the block's, that do not tile the
// blocks' extent, or name a block twice, and a block off its place, are refused with the line,
// and no spring changes.
TEST_F(ResetChanges, DepletionBlocksAreMappedByTheirLabelsInEveryOrderOrRefused) {
    DVect low(std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
              std::numeric_limits<double>::max());
    DVect high = low * -1.0;
    for (int i = 0; i < lattice().getNodeCount(); ++i) {
        const DVect p = lattice().getNodePosition(i, false);
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    }
    const DVect centre = (low + high) * 0.5;
    const double edge = 0.51 * std::max({high.x() - low.x(), high.y() - low.y(), high.z() - low.z()});

    std::vector<PlacedBlock> swapped = blocksRunning(0, 1);
    std::swap(swapped[1].labels, swapped[2].labels);
    // The last block's labels make the grid 4 x 1 x 2, but its corners describe 2 x 2 x 2.
    std::vector<PlacedBlock> flattened = blocksRunning(0, 1);
    for (PlacedBlock& b : flattened) b.labels = {b.place[0] + 2 * (b.place[1] - 1), 1, b.place[2]};
    std::vector<PlacedBlock> twice = blocksRunning(0, 1);
    twice[5].labels = twice[4].labels;
    std::vector<PlacedBlock> zero = blocksRunning(0, 1);
    zero[0].labels = {0, 1, 1};
    // The block at the grid's far x end moved out by 0.4 of an edge: each block still lies
    // nearest its place, but the grid's places are wider than the blocks.
    std::vector<PlacedBlock> moved = blocksRunning(0, 1);
    moved[1].shift = 0.4;
    const struct {
        const char* name;
        std::vector<PlacedBlock> blocks;
        QString header;
        const char* refusal;  // null: mapped
    } cases[] = {
        {"I first", blocksRunning(0, 1), {}, nullptr},
        {"K first", blocksRunning(2, 1), {}, nullptr},
        {"J first, then K", blocksRunning(1, 2), {}, nullptr},
        {"from the last block back, behind a header", blocksRunning(0, 1, true), "C ROOT 2 2 2\n", nullptr},
        {"K first behind a header", blocksRunning(2, 0), "C ROOT 2 2 2\n", nullptr},
        {"two blocks' labels exchanged", swapped, {}, "grid.txt, line 6. Zone ijk= 1,2,1 lies in the place of zone "
                                                      "ijk= 2,1,1: the blocks must be labelled by their place"},
        {"labels of a grid the corners do not describe", flattened, {},
         "The blocks do not tile the grid extent: it measures 2 x 2 x 2 blocks of"},
        {"a block labelled twice", twice, {}, "grid.txt, line 26. Zone ijk= 1,1,2 is given a second time; line 21 "
                                              "gives it first."},
        {"a label below 1", zero, "C ROOT 2 2 2\n", "grid.txt, line 2. Zone ijk coordinates i=0 j=1 k=1 lie outside "
                                                     "the grid dimensions NX= 2 NY= 2 NZ= 2 (the header, line 1)."},
        {"a block of its size off its place", moved, {}, "grid.txt, line 1. Zone ijk= 1,1,1 does not tile the grid "
                                                         "extent: along x it spans"},
    };
    const int springs = lattice().getSpringCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.clear();
        write("grid.txt", c.header + placedGrid(c.blocks, centre, edge));
        QString pressures = "PRESSURE\n";
        for (const PlacedBlock& b : c.blocks) pressures += QString::number(blockPressure(b.place)) + '\n';
        write("pore.txt", pressures);
        const std::vector<double> before = porePressures();
        const bool applied = reset(depletionFromFiles(20.0));
        EXPECT_EQ(applied, c.refusal == nullptr) << out.texts(Kind::Error).join("|").toStdString();
        if (c.refusal) {
            EXPECT_TRUE(out.texts(Kind::Error).join("|").contains(c.refusal)) << out.texts(Kind::Error).join("|").toStdString();
        }
        int loaded = 0;
        for (int i = 0; i < springs; ++i) {
            const ISpring* s = lattice().getSpring(i);
            if (!s) continue;
            const DVect m = (lattice().getNodePosition(static_cast<int>(s->getEnd1()), false) +
                             lattice().getNodePosition(static_cast<int>(s->getEnd2()), false)) *
                            0.5;
            const double drop = before[static_cast<std::size_t>(i)] - s->getPorePressure(false);
            if (c.refusal) {
                ASSERT_EQ(drop, 0.0) << "spring " << i;
                continue;
            }
            if (std::abs(m.x() - centre.x()) < 1e-9 || std::abs(m.y() - centre.y()) < 1e-9 ||
                std::abs(m.z() - centre.z()) < 1e-9)
                continue;
            // Hand-worked: the block of the middle's side of each mid-plane, y counted downwards.
            const std::array<int, 3> place{m.x() < centre.x() ? 1 : 2, m.y() > centre.y() ? 1 : 2,
                                           m.z() < centre.z() ? 1 : 2};
            ASSERT_NEAR(drop, (20.0 - blockPressure(place)) * 1e6, 1e-3) << "spring " << i;
            ++loaded;
        }
        if (!c.refusal) {
            EXPECT_GT(loaded, springs / 2);
        }
    }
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
