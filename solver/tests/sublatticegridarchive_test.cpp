// The sub-lattice grid in the model-state file: zones laid out from the description's extent,
// nodes, connection lists, zone springs and faces saved and restored in one process, the
// results-file selection of springs, and the refusal of a cut block.

#include "facadetesting.h"

#include "facade/archive.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace sublatticegridarchive_test {

using kavoro::DVect;
using voduzavavedur::Archive;
using voduzavavedur::GridSB;
using voduzavavedur::JointProp;
using voduzavavedur::ModelData;
using voduzavavedur::NodeSB;
using voduzavavedur::SBConnection;
using voduzavavedur::SBConnectionList;
using voduzavavedur::SpringSB;
using voduzavavedur::ZoneSB;
namespace springflags = voduzavavedur::springflags;

ZoneSB& zone(GridSB& grid, int i) { return *grid.zones()[static_cast<std::size_t>(i)]; }

SpringSB* spring(std::int64_t id, std::int64_t a, std::int64_t b, bool broken, bool plain, double area) {
    auto* s = new SpringSB;
    s->setId64(id);
    s->setEnd1(a);
    s->setEnd2(b);
    s->setBroken(broken);
    s->setFaceArea(area);
    if (plain) s->addFlags(springflags::kFlag20);
    return s;
}

class SubLatticeGridArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // The record forms of the current file version.
        facadetest::facade().minorRestoredVersion() = 12;
        model.subgridExtent = kavoro::DCube(0.0, 2.0, 0.0, 1.0, 0.0, 1.0);
        grid.makeZones(model, 1.0);
        const DVect at[3] = {{0.25, 0.5, 0.5}, {0.75, 0.5, 0.5}, {1.5, 0.5, 0.5}};
        for (int i = 0; i < 3; ++i) {
            auto* node = new NodeSB;
            node->writablePosition() = at[i];
            node->setAuxValue(10.0 + i);
            grid.addNode(node);
        }
        grid.connections().resize(3);
        grid.connections()[0].connections = {SBConnection{1, 0.5, DVect(0.5, 0.5, 0.5), false},
                                             SBConnection{2, 0.1, DVect(1.0, 0.5, 0.5), true}};
        grid.connections()[1].connections = {SBConnection{0, 0.5, DVect(0.5, 0.5, 0.5), false}};
        grid.connections()[2].connections = {SBConnection{0, 0.1, DVect(1.0, 0.5, 0.5), true}};
        grid.connections()[2].flag = true;
        ZoneSB& first = zone(grid, 0);
        first.setActiveFlag(true);
        for (int f = 0; f < 6; ++f) first.face(f)->setSideActive(true, first);
        first.getSprings() = {spring(4, 0, 1, false, false, 0.25), spring(9, 1, 0, true, true, 0.5)};
        grid.setNextSpringId(42);
    }

    std::string save(GridSB& g, bool resultsFile = false) {
        std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, true, true, resultsFile);
        g.archive(&model, 1.0, ar, joints);
        return stream.str();
    }
    void restore(GridSB& g, const std::string& bytes) {
        std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
        Archive ar(stream, false);
        g.archive(&model, 1.0, ar, joints);
    }

    ModelData model;
    GridSB grid;
    std::vector<JointProp*> joints;
};

TEST_F(SubLatticeGridArchive, ZonesComeFromTheExtentInWholeEdgesAtLeastOnePerAxis) {
    struct Case {
        double edge;
        bool feet;
        int nx, ny, nz;
        double dx;
    };
    // 2 x 1 x 1 m: an edge of 0.7 m fits twice along x (zones 1 m long) and once elsewhere;
    // an edge longer than the box gives one zone; in feet the box is 0.6096 x 0.3048 x 0.3048 m.
    for (const Case& c : {Case{1.0, false, 2, 1, 1, 1.0}, Case{0.7, false, 2, 1, 1, 1.0},
                          Case{5.0, false, 1, 1, 1, 2.0}, Case{0.3, true, 2, 1, 1, 0.3048}}) {
        ModelData m;
        m.subgridExtent = kavoro::DCube(0.0, 2.0, 0.0, 1.0, 0.0, 1.0);
        m.useFieldUnits = c.feet;
        GridSB g;
        g.makeZones(m, c.edge);
        EXPECT_EQ(g.nx(), c.nx) << c.edge;
        EXPECT_EQ(g.ny(), c.ny) << c.edge;
        EXPECT_EQ(g.nz(), c.nz) << c.edge;
        EXPECT_DOUBLE_EQ(g.edges().x(), c.dx) << c.edge;
        // 3 n + the three outer face layers: 3 nx ny nz + ny nz + nx nz + nx ny.
        const int n = c.nx * c.ny * c.nz;
        EXPECT_EQ(g.faces().size(), 3 * n + c.ny * c.nz + c.nx * c.nz + c.nx * c.ny);
    }
    GridSB empty;
    empty.makeZones(ModelData(), 1.0);
    EXPECT_EQ(empty.getZoneCount(), 0) << "no extent, no zones";
    EXPECT_THROW(empty.makeZones(model, 0.0), kavoro::Exception);
}

TEST_F(SubLatticeGridArchive, GridComesBackAsSavedAndSavesToTheSameBytes) {
    const std::string bytes = save(grid);
    GridSB back;
    restore(back, bytes);

    EXPECT_EQ(back.nextSpringId(), 10u) << "one above the largest spring id read, whatever was stored";
    ASSERT_EQ(back.getNodeCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto* node = static_cast<const NodeSB*>(back.nodes()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(node->position(), grid.nodes()[static_cast<std::size_t>(i)]->position());
        EXPECT_EQ(node->auxValue(), 10.0 + i);
    }
    // Records whose spring was made are not kept; the lists' flags are not saved.  The two
    // restored springs of the pair 0-1 put it back twice, marked, after the record of the file.
    ASSERT_EQ(back.connections().size(), 3);
    ASSERT_EQ(back.connections()[0].connections.size(), 3);
    EXPECT_EQ(back.connections()[0].connections[0].neighbour, 1);
    EXPECT_EQ(back.connections()[0].connections[0].area, 0.5);
    EXPECT_EQ(back.connections()[0].connections[0].point, DVect(0.5, 0.5, 0.5));
    EXPECT_FALSE(back.connections()[0].connections[0].springCreated);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(back.connections()[0].connections[i].neighbour, 1);
        EXPECT_TRUE(back.connections()[0].connections[i].springCreated);
    }
    EXPECT_EQ(back.connections()[0].connections[1].area, 0.25) << "the full spring's area";
    EXPECT_EQ(back.connections()[0].connections[2].point, DVect(0.5, 0.5, 0.5)) << "midpoint for the plain one";
    EXPECT_TRUE(back.connections()[2].connections.isEmpty());
    EXPECT_FALSE(back.connections()[2].flag);

    ZoneSB& first = zone(back, 0);
    EXPECT_TRUE(first.isActive());
    EXPECT_FALSE(zone(back, 1).isActive());
    ASSERT_EQ(first.getSprings().size(), 2u);
    const auto* full = static_cast<const SpringSB*>(first.getSprings()[0]);
    const auto* plain = static_cast<const SpringSB*>(first.getSprings()[1]);
    EXPECT_EQ(full->getId(), 4u);
    EXPECT_EQ(full->end1(), 0);
    EXPECT_EQ(full->end2(), 1);
    EXPECT_EQ(full->faceArea(), 0.25);
    EXPECT_FALSE(full->isBroken());
    EXPECT_EQ(plain->getId(), 9u);
    EXPECT_TRUE(plain->isBroken());
    EXPECT_NE(plain->flags() & springflags::kFlag20, 0u) << "an unconverted spring stays unconverted";
    // The zones' node lists are rebuilt from the positions; the shared face has one active side.
    EXPECT_EQ(first.nodeIndices(), QVector<int>({0, 1}));
    EXPECT_EQ(zone(back, 1).nodeIndices(), QVector<int>({2}));
    EXPECT_TRUE(first.face(3)->isBoundary());
    EXPECT_EQ(first.face(3)->side(0).zoneIndex, 0);
    EXPECT_EQ(first.face(3)->side(1).zoneIndex, 1);

    grid.setNextSpringId(10);
    EXPECT_EQ(save(back), save(grid));

    // Face sides of the active zone list its nodes within one resolution (0.3 m) of the face
    // (a restore of an active sub-lattice runs this pass): node 0 at x = 0.25 on the -x face,
    // node 1 at x = 0.75 on the +x face, none on the y faces (0.5 m away); the inactive zone
    // lists none.
    back.collectActiveFaceNodes(0.3);
    EXPECT_EQ(*first.face(0)->findSide(first), QVector<int>({0}));
    EXPECT_EQ(*first.face(3)->findSide(first), QVector<int>({1}));
    EXPECT_TRUE(first.face(1)->findSide(first)->isEmpty());
    EXPECT_TRUE(first.face(3)->findSide(zone(back, 1))->isEmpty());
}

TEST_F(SubLatticeGridArchive, RestoredSpringIdsContinueAfterTheLargestIdRead) {
    // The stored counter is 42; the springs' ids have gaps, so their count is no guide.  A
    // spring made after the restore must not take an id that a restored spring has.
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::int64_t>> extra;  // (zone, id) added to the fixture's 4 and 9
        bool resultsFile;
        bool noSprings;
        std::uint64_t next;
    };
    const Case cases[] = {
        {"ids 4 and 9 in zone 0", {}, false, false, 10},
        {"largest id in the second zone", {{1, 17}}, false, false, 18},
        {"largest id first in its zone", {{1, 30}, {1, 2}}, false, false, 31},
        {"results file keeps the broken spring 9 only", {{1, 17}}, true, false, 10},
        {"no springs at all", {}, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GridSB source;
        restore(source, save(grid));
        if (c.noSprings)
            for (int z = 0; z < source.getZoneCount(); ++z) zone(source, z).deleteSprings();
        for (const auto& [z, id] : c.extra) zone(source, z).getSprings().push_back(spring(id, 2, 2, false, false, 0.1));
        source.setNextSpringId(42);
        GridSB back;
        restore(back, save(source, c.resultsFile));
        EXPECT_EQ(back.nextSpringId(), c.next);
        std::uint64_t largest = 0;
        std::size_t springs = 0;
        for (int z = 0; z < back.getZoneCount(); ++z)
            for (const auto* s : zone(back, z).getSprings()) {
                largest = std::max(largest, s->getId());
                ++springs;
            }
        EXPECT_EQ(largest + 1, c.next);
        if (springs > 1) {
            EXPECT_NE(springs + 1, c.next) << "the count of springs read is not the counter";
        }
    }
}

TEST_F(SubLatticeGridArchive, ResultsFileKeepsOnlyBrokenAndJointSprings) {
    // The intact spring crosses no joint: only the broken one is written.
    GridSB back;
    restore(back, save(grid, true));
    ASSERT_EQ(zone(back, 0).getSprings().size(), 1u);
    EXPECT_EQ(zone(back, 0).getSprings()[0]->getId(), 9u);
}

TEST_F(SubLatticeGridArchive, CutOrDamagedBlockIsRefusedAndLeavesTheGridEmpty) {
    const std::string bytes = save(grid);
    // A spring joining a node the block does not have: the first spring of zone 0 follows the
    // spring counter (8), the node block (4 + 3 nodes), the connection block (8, then lists of
    // 1, 1 and 0 records of 40 bytes after their 4-byte lengths), the zone's box (48), its
    // flag (1) and its spring count (8); its big-endian end node 1 follows its id.
    QByteArray blank;
    NodeSB().packData(blank);
    const std::size_t firstSpring = 8 + 4 + 3 * static_cast<std::size_t>(blank.size()) + 8 + 44 + 44 + 4 + 48 + 1 + 8;
    std::string badEnd = bytes;
    ASSERT_EQ(badEnd[firstSpring + 15], 0) << "end node 1 of the first spring is node 0";
    badEnd[firstSpring + 15] = 99;
    for (const std::string& damaged :
         {bytes.substr(0, 10), bytes.substr(0, bytes.size() / 2), bytes.substr(0, bytes.size() - 1), badEnd}) {
        GridSB back;
        try {
            restore(back, damaged);
            ADD_FAILURE() << "a block cut at " << damaged.size() << " bytes was accepted";
        } catch (const kavoro::Exception& e) {
            EXPECT_TRUE(e.message().startsWith("Unable to restore")) << e.message().toStdString();
        }
        EXPECT_EQ(back.getNodeCount(), 0);
        EXPECT_EQ(back.getZoneCount(), 0);
    }
}

}  // namespace sublatticegridarchive_test
