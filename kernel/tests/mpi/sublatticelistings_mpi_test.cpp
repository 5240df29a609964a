// The sub-lattice listings of a run distributed over the MPI processes: each process sends the
// springs with an end in its slab of the box and the nodes in its slab, and process 0 writes
// the file that one process holding the whole grid writes, each element once, also those on and
// across a slab face.
#include "exportfakes.h"
#include "worldprocesses.h"

#include "export/resultexporter.h"
#include "modeldata/modeldata.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace sublatticelistings_mpi_test {

using namespace exportfakes;
using Kind = kavoro::RecordingOutput::Kind;
using kerneltest::fileBytes;
using kerneltest::worldRank;
using kerneltest::worldSize;

constexpr int kZones = 4;  // unit zones along x over the box 0 <= x <= 4
constexpr int kNodes = 9;  // at x = 0, 0.5, ..., 4

// The slabs of the processes cut the box along x; a point on a face belongs to the upper slab.
int slabOf(double x) {
    const double width = static_cast<double>(kZones) / worldSize();
    return std::clamp(static_cast<int>(std::floor(x / width)), 0, worldSize() - 1);
}

// Every process holds the whole grid: node k at x = 0.5 k (so nodes 2, 4 and 6 sit on the
// faces between zones and between the slabs of 2 and of 4 processes), each zone with the
// nodes of its box and the springs between neighbouring ones; zone 2 is inactive.  The
// processes of the distributed run hold the nodes in reverse order: their global ids are
// their places in the whole grid, which one process lists them by.
class DistributedSubLatticeListing : public HandModelTest {
protected:
    void SetUp() override {
        HandModelTest::SetUp();
        fill(sub.gridSB(), false);
        fill(reversed.gridSB(), true);
    }

    static int place(int k, bool reverse) { return reverse ? kNodes - 1 - k : k; }

    static void fill(GridSB& grid, bool reverse) {
        grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, kZones, 1, 1);
        for (int i = 0; i < kNodes; ++i) {
            const int k = place(i, reverse);
            auto* node = new NodeSB;
            node->writablePosition() = DVect(0.5 * k, 0.5, 0.25 + 0.05 * k);
            node->displacement() = DVect(0.001 * k, 0.0, -0.002);
            grid.addNode(node);
        }
        for (int z = 0; z < kZones; ++z) {
            ZoneSB& zone = *grid.zones()[z];
            zone.nodeIndices() = {place(2 * z, reverse), place(2 * z + 1, reverse), place(2 * z + 2, reverse)};
            zone.setActiveFlag(z != 2);
            for (int k = 2 * z; k < 2 * z + 2; ++k) {
                auto* spring = new SpringSB;
                spring->setEnd1(place(k, reverse));
                spring->setEnd2(place(k + 1, reverse));
                spring->force() = DVect(100.0 * k, -1.0, 0.5);
                spring->setPorePressure(1e5 * k);
                spring->setBroken(k % 3 == 0);
                zone.getSprings().push_back(spring);
            }
        }
    }

    RunningModelView view(bool distributed) {
        RunningModelView v = hand.view();
        v.subLatticeActive = true;
        v.subLatticeGrid = &sub.gridSB();
        v.positionId = [](const DVect& p) { return static_cast<std::int64_t>(std::llround(p.x() * 1000.0)); };
        if (distributed) {
            v.mpiActive = true;
            v.rank = worldRank();
            v.rankOfPoint = [](const DVect& p) { return slabOf(p.x()); };
        }
        return v;
    }

    // The view of the distributed run over the reversed grid.
    RunningModelView reversedView() {
        RunningModelView v = view(true);
        v.subLatticeGrid = &reversed.gridSB();
        v.sbNodeGlobalId = [](std::int64_t index) {
            return static_cast<std::int64_t>(place(static_cast<int>(index), true));
        };
        return v;
    }

    SBLattice sub{nullptr};
    SBLattice reversed{nullptr};
};

TEST_F(DistributedSubLatticeListing, NodeListingEqualsTheSingleProcessListing) {
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        if (worldRank() == 0) {
            EXPECT_TRUE(ResultExporter(k, &model, view(false)).exportSBNodes(path("one.csv")));
        }
        EXPECT_TRUE(ResultExporter(k, &model, reversedView()).exportSBNodes(path("all.csv")));
        if (worldRank() == 0) {
            const QByteArray expected = fileBytes(path("one.csv"));
            // Two header lines and every node but node 5, which lies in the inactive zone 2 only.
            EXPECT_EQ(expected.count('\n'), 2 + kNodes - 1);
            EXPECT_EQ(fileBytes(path("all.csv")), expected);
        } else {
            EXPECT_FALSE(QFile::exists(path("all.csv")));
        }
    }
}

// A node without a global id is reported by the process that holds it; every process still
// takes part in the gather.
TEST_F(DistributedSubLatticeListing, NodeWithoutGlobalIdIsReported) {
    RunningModelView v = reversedView();
    v.sbNodeGlobalId = [](std::int64_t index) { return index == place(0, true) ? std::int64_t(-1) : index; };
    const bool holdsNodeZero = slabOf(0.0) == worldRank();
    EXPECT_EQ(ResultExporter(k, &model, v).exportSBNodes(path("gaps.csv")), !holdsNodeZero);
    EXPECT_EQ(out.texts(Kind::Warning).size(), holdsNodeZero ? 1 : 0);
}

TEST_F(DistributedSubLatticeListing, SpringListingEqualsTheSingleProcessListing) {
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        if (worldRank() == 0) {
            EXPECT_TRUE(ResultExporter(k, &model, view(false)).exportSBSprings(path("one.csv"), 0, kZones));
        }
        EXPECT_TRUE(ResultExporter(k, &model, view(true)).exportSBSprings(path("all.csv"), 0, kZones));
        if (worldRank() == 0) {
            const QByteArray expected = fileBytes(path("one.csv"));
            EXPECT_EQ(expected.count('\n'), 1 + 6);  // header, two springs of each active zone
            EXPECT_EQ(fileBytes(path("all.csv")), expected);
        } else {
            EXPECT_FALSE(QFile::exists(path("all.csv")));
        }
    }
}

// The microcracks of the sub-lattice are its broken springs (0, 3 and 6, the last two either
// side of the slab faces of 2 and of 4 processes): each is sent by the process whose slab holds
// its midpoint, whichever way the processes number the grid's nodes; the listing and the
// FRACMAN file read as those of one process.
TEST_F(DistributedSubLatticeListing, MicrocrackListingAndFracmanFileEqualTheSingleProcessFiles) {
    const struct {
        const char* name;
        std::function<bool(ResultExporter&, const QString&)> write;
        int lines;
    } exports[] = {
        {"listing",
         [](ResultExporter& e, const QString& f) {
             return e.exportMicrocracksCSVSprings(false, f, false, false, -1.0, true, 0.0, true, nullptr);
         },
         1 + 3},
        // Three fracture records, as the header counts them.
        {"FRACMAN file",
         [](ResultExporter& e, const QString& f) {
             return e.exportMicrocracksToFracman(f, false, false, -1.0, true, 0.0, nullptr);
         },
         -1},
    };
    for (bool field : {false, true}) {
        model.useFieldUnits = field;
        for (const auto& x : exports) {
            SCOPED_TRACE(std::string(x.name) + (field ? ", oil-field units" : ", metric units"));
            const auto write = [&](RunningModelView v, SBLattice& lattice, const char* name) {
                v.subLattice = &lattice;
                v.subLatticeResolution = 0.05;
                ResultExporter exporter(k, &model, v);
                const bool written = x.write(exporter, path(name));
                EXPECT_TRUE(exporter.failures().isEmpty()) << exporter.failures().join('\n').toStdString();
                return written;
            };
            if (worldRank() == 0) {
                EXPECT_TRUE(write(view(false), sub, "one.txt"));
            }
            EXPECT_TRUE(write(reversedView(), reversed, "all.txt"));
            if (worldRank() == 0) {
                const QByteArray expected = fileBytes(path("one.txt"));
                if (x.lines > 0) {
                    EXPECT_EQ(expected.count('\n'), x.lines);
                } else {
                    EXPECT_TRUE(expected.contains("\tNo_Fractures = 3\n"));
                    EXPECT_EQ(expected.count("BEGIN FRACTURE"), 1);
                }
                EXPECT_EQ(fileBytes(path("all.txt")), expected);
            } else {
                EXPECT_FALSE(QFile::exists(path("all.txt")));
            }
            QFile::remove(path("one.txt"));
            QFile::remove(path("all.txt"));
        }
    }
}

// Without the identifier of a position the springs cannot be named alike on every process:
// every process refuses before the gather and no file is written.
TEST_F(DistributedSubLatticeListing, MicrocrackListingWithoutPositionIdsIsRefusedEverywhere) {
    RunningModelView v = reversedView();
    v.subLattice = &reversed;
    v.positionId = nullptr;
    ResultExporter exporter(k, &model, v);
    EXPECT_FALSE(exporter.exportMicrocracksCSVSprings(false, path("mc.csv"), false, false, -1.0, true, 0.0, true,
                                                      nullptr));
    EXPECT_EQ(exporter.failures(),
              QStringList{"Export microcracks. The MPI domain of the run cannot locate the microcracks of the "
                          "sub-lattice."});
    EXPECT_FALSE(QFile::exists(path("mc.csv")));
}

// A reversed range is reported by every process with its rank, and process 0 still writes the
// header, since every process has taken part in the gather.
TEST_F(DistributedSubLatticeListing, ReversedRangeIsReportedOnEveryProcess) {
    EXPECT_TRUE(ResultExporter(k, &model, view(true)).exportSBSprings(path("empty.csv"), 3, 1));
    EXPECT_EQ(out.texts(Kind::Warning),
              QStringList{QString("1)Start Zone Index 3 must be less than End Zone Index 1, on rank %1").arg(worldRank())});
    if (worldRank() == 0) {
        EXPECT_EQ(fileBytes(path("empty.csv")),
                  "Zone index, (x(m), y(m), z(m)), (fx, fy, fz), Pressure (Pa), Is broken, Has Joint, pos ID\n");
    }
}

}  // namespace sublatticelistings_mpi_test
