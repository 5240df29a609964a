// Sub-lattice elements: zones, faces, nodes and springs of the sub-lattice grid, the spring
// data answered alike by lattice and sub-lattice springs, the duplicate-spring report of a
// zone, the region container and the membership of sub-lattice elements in rank boxes.

#include "driver/global.h"
#include "facade/archive.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpidomainsimple.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/blockmemory.h"
#include "pelmar005_64/threadpool.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/regioncontainer.h"
#include "sublattice/springsb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"

#include <QDataStream>
#include <QIODevice>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sublatticeelements_test {

using namespace voduzavavedur;
using kavoro::DVect;

// The index has to lie within the zones the last buildZones made. The reference does not outlive
// them: a second buildZones on the grid deletes the old zones, as the pool test further down
// relies on.
ZoneSB& zoneAt(GridSB& grid, int index) { return *grid.zones()[index]; }

// A sub-lattice spring between grid nodes a and b with the given id.
SpringSB* makeSpring(std::int64_t id, std::int64_t a, std::int64_t b) {
    // The spring comes back as a bare pointer, so each caller has to give it an owner: a zone
    // deletes whatever is pushed into getSprings(), and a test that keeps the spring to itself
    // wraps it in a unique_ptr.
    auto* s = new SpringSB;
    s->setId64(id);
    s->setEnd1(a);
    s->setEnd2(b);
    return s;
}

// The summary counts of tests 1 and 2 read back from a report.
std::pair<int, int> summaryCounts(const QString& report) {
    // Starting at -1 tells a missing summary line from a count of 0. The prefixes hold a space
    // after "Test" and no opening bracket, so detail lines such as "Test(1) Spring ..." and "(Test
    // (2) Spring ..." do not match. The count is the text after the last space: "... for zone 3 is
    // 2" gives 2.
    int first = -1, second = -1;
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Test (1) Number of duplicates"))) first = line.section(' ', -1).toInt();
        if (line.startsWith(QLatin1String("Test (2) Number of duplicates"))) second = line.section(' ', -1).toInt();
    }
    return {first, second};
}

int countLinesStartingWith(const QString& report, const QString& prefix) {
    // Matching is at the start of a line and exact in its spacing, which is what separates the
    // detail lines of a test from its summary line.
    int n = 0;
    for (const QString& line : report.split(QLatin1Char('\n')))
        if (line.startsWith(prefix)) ++n;
    return n;
}

// ---------------------------------------------------------------- zones and faces

TEST(SubLatticeZones, GridBuildsZonesWithIndexExtentAndSharedFaces) {
    GridSB grid;
    // The arguments are the lower corner, the size of one zone and the number of zones along x, y
    // and z. Zone 1 therefore starts one zone width further along x, at 1, and spans 1..2, 0..2
    // and 0..3.
    grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 2.0, 3.0, 2, 1, 1);
    ASSERT_EQ(grid.getZoneCount(), 2);
    // 3 x-faces, 4 y-faces, 4 z-faces for a 2 x 1 x 1 grid.
    EXPECT_EQ(grid.faces().size(), 11);

    ZoneSB& left = zoneAt(grid, 0);
    ZoneSB& right = zoneAt(grid, 1);
    EXPECT_EQ(left.index(), 0);
    EXPECT_EQ(right.index(), 1);
    EXPECT_FALSE(left.isActive());
    EXPECT_TRUE(left.getSprings().empty());
    EXPECT_EQ(left.getNodeCount(), 0);
    EXPECT_EQ(right.getExtent(), kavoro::Cube<double>(1.0, 2.0, 0.0, 2.0, 0.0, 3.0));
    EXPECT_DOUBLE_EQ(right.getVolume(false), 6.0);
    EXPECT_DOUBLE_EQ(right.getVolume(true), 6.0 * 0.028316846592);

    // The x-max face of zone 0 is the x-min face of zone 1; zone 0 registered first.
    Face* shared = left.face(3);
    // The two zones must hold the same Face object, not two equal ones. A side switched on or a
    // node added through one zone is then seen through the other. Sharing is also why there are 3
    // x-faces and not 4.
    ASSERT_EQ(shared, right.face(0));
    EXPECT_EQ(shared->side(0).zoneIndex, 0);
    EXPECT_EQ(shared->side(1).zoneIndex, 1);
    // The outer x-min face of zone 0 keeps its second side free.
    EXPECT_EQ(left.face(0)->side(0).zoneIndex, 0);
    EXPECT_EQ(left.face(0)->side(1).zoneIndex, -1);
    for (int f = 0; f < 6; ++f) EXPECT_EQ(left.getFace(static_cast<unsigned>(f)), left.face(f));

    // Corners of an x-min face: (xmin, ymin, zmin), (xmin, ymax, zmin), (xmin, ymax, zmax),
    // (xmin, ymin, zmax).
    DVect corners[4];
    right.getFaceVertices(0, corners);
    EXPECT_EQ(corners[0], DVect(1.0, 0.0, 0.0));
    EXPECT_EQ(corners[1], DVect(1.0, 2.0, 0.0));
    EXPECT_EQ(corners[2], DVect(1.0, 2.0, 3.0));
    EXPECT_EQ(corners[3], DVect(1.0, 0.0, 3.0));
    // Every corner of the z-max face lies at z = 3 on the zone's box.
    right.getFaceVertices(5, corners);
    // Collecting the corners in a set leaves their order open but still catches a repeated one:
    // two equal corners would merge, and three entries cannot equal the four expected.
    std::set<std::pair<double, double>> xy;
    for (const DVect& c : corners) {
        EXPECT_EQ(c.z(), 3.0);
        xy.insert({c.x(), c.y()});
    }
    EXPECT_EQ(xy, (std::set<std::pair<double, double>>{{1, 0}, {2, 0}, {2, 2}, {1, 2}}));

    // Face 6 does not exist: the output stays as it was.
    DVect untouched[4] = {DVect(7, 7, 7), DVect(7, 7, 7), DVect(7, 7, 7), DVect(7, 7, 7)};
    // The fill value 7 lies outside the zone in every direction, so a corner written by mistake
    // could not pass for an untouched entry.
    right.getFaceVertices(6, untouched);
    for (const DVect& c : untouched) EXPECT_EQ(c, DVect(7, 7, 7));
}

// A zone can be built without a grid. Its index is then -1, the same value a face uses for a free
// side, so setIndex has to be called before such a zone is offered to a face.
TEST(SubLatticeZones, NewZoneHasNeutralStateAndFlatBoxHasNoVolume) {
    ZoneSB zone(nullptr);
    EXPECT_EQ(zone.index(), -1);
    EXPECT_FALSE(zone.isActive());
    EXPECT_TRUE(zone.getExtent().isEmpty());
    EXPECT_EQ(zone.strainedSpringCount(), 0);
    EXPECT_EQ(zone.totalSpringCount(), 0);
    // The box has no thickness in y (1 to 1), so the volume is 2 x 0 x 5 = 0.
    zone.setExtent(kavoro::Cube<double>(0.0, 2.0, 1.0, 1.0, 0.0, 5.0));
    EXPECT_EQ(zone.getVolume(false), 0.0);
    EXPECT_EQ(zone.getType(), 1314778797u);
    EXPECT_EQ(zone.getTypeName(), QStringLiteral("ZoneSB"));
}

TEST(SubLatticeZones, ConvertToTypeAnswersZoneAndInterface) {
    ZoneSB zone(nullptr);
    // Addresses are compared as untyped pointers because convertToType returns one. What it
    // returns must be the address of the subobject of the type asked for, or a cast back to that
    // type would point to the wrong place.
    const void* self = &zone;
    EXPECT_EQ(zone.convertToType(1314778797), self);
    EXPECT_EQ(zone.convertToType(kavoro::Thing::typeId), self);
    EXPECT_EQ(zone.convertToType(kavoro::ThingID::typeId), self);
    // The interface is a separate base of the zone and may sit at another address. The expected
    // pointer is therefore cast to IZoneSB first and made untyped afterwards; casting the zone
    // straight to void could give a different address.
    EXPECT_EQ(zone.convertToType(1851649709), static_cast<const void*>(static_cast<IZoneSB*>(&zone)));
    // This is the type id of SpringSB, used here as an id that the zone does not answer to: the
    // result is null rather than an exception.
    EXPECT_EQ(zone.convertToType(1288769725), nullptr);
    // The interface leads back to the zone.
    IZoneSB& view = zone;
    EXPECT_EQ(view.getIThing(), static_cast<kavoro::IThing*>(&zone));
}

TEST(SubLatticeZones, FindZoneFollowsTheFaceRule) {
    GridSB grid;
    // The grid spans -2..0 in x, 0..2 in y and 0..1 in z, with zones numbered along x first. For
    // (-1.5, 1.0, 0.5) the column is 0 and the row is 1, so the zone is 0 + 1 x 2 = 2.
    grid.buildZones(DVect(-2.0, 0.0, 0.0), 1.0, 1.0, 1.0, 2, 2, 1);
    struct Case {
        const char* name;
        DVect p;
        int zone;
    };
    // A point on an inner face goes to the zone with the higher index, yet the upper outer faces
    // still belong to the grid. At (0, 2, 1) the offset in x is 2 zone widths, one column past the
    // last, and the answer must still be zone 3. Points outside give -1.
    const Case cases[] = {
        {"inside zone 0", DVect(-1.5, 0.5, 0.5), 0},
        {"lower corner of the grid", DVect(-2.0, 0.0, 0.0), 0},
        {"inner x face belongs to the zone above", DVect(-1.0, 0.5, 0.5), 1},
        {"inner y face belongs to the zone above", DVect(-1.5, 1.0, 0.5), 2},
        {"upper corner of the grid", DVect(0.0, 2.0, 1.0), 3},
        {"below the grid", DVect(-1.5, 0.5, -0.01), -1},
        {"beyond x", DVect(0.01, 0.5, 0.5), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.findZone(c.p), c.zone);
    }
}

TEST(SubLatticeFaces, BoundaryAndActiveSideCount) {
    GridSB grid;
    grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 2, 1, 1);
    ZoneSB& a = zoneAt(grid, 0);
    ZoneSB& b = zoneAt(grid, 1);
    // Face 3 is the x-max face, which zones a and b have in common, so it is the one face here
    // with both sides taken.
    Face& shared = *a.face(3);

    struct Case {
        bool aOn, bOn, boundary;
    };
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a " << c.aOn << " b " << c.bOn);
        // The face keeps its state from case to case, so each case sets both flags instead of
        // relying on a fresh face. A face is a boundary when exactly one side is on; with both on
        // or both off it is not.
        shared.setSideActive(c.aOn, a);
        shared.setSideActive(c.bOn, b);
        EXPECT_EQ(shared.isBoundary(), c.boundary);
        EXPECT_EQ(shared.activeSideCount(), int(c.aOn) + int(c.bOn));
    }

    // Setting the same flag twice counts once.
    shared.setSideActive(false, a);
    // The last case above left both sides on. Both are switched off here so that the count starts
    // from 0 and the repeated switch-on below has to end at 1.
    shared.setSideActive(false, b);
    shared.setSideActive(true, a);
    shared.setSideActive(true, a);
    EXPECT_EQ(shared.activeSideCount(), 1);

    // A zone on neither side changes nothing.
    ZoneSB stranger(&grid);
    // Sides are found by zone index, and 7 belongs to neither side. Activating such a zone is
    // silently ignored, while looking it up gives null, so a caller that may hold a foreign zone
    // has to check the pointer.
    stranger.setIndex(7);
    shared.setSideActive(true, stranger);
    EXPECT_EQ(shared.activeSideCount(), 1);
    EXPECT_EQ(shared.findSide(stranger), nullptr);
    EXPECT_EQ(shared.getOtherSide(&stranger), nullptr);
}

TEST(SubLatticeFaces, SidesNodesAndFailures) {
    GridSB grid;
    grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 2, 1, 1);
    auto* n0 = new NodeSB;
    n0->writablePosition() = DVect(1.0, 0.2, 0.3);
    auto* n1 = new NodeSB;
    n1->writablePosition() = DVect(1.0, 0.8, 0.9);
    // addNode returns the index of the node in the grid's list, counted from 0 in the order of
    // adding. The grid also takes the node over, so there is no delete here.
    EXPECT_EQ(grid.addNode(n0), 0);
    EXPECT_EQ(grid.addNode(n1), 1);

    ZoneSB& a = zoneAt(grid, 0);
    ZoneSB& b = zoneAt(grid, 1);
    Face& shared = *a.face(3);
    // Node indices are kept in the order of adding, 1 before 0, and each side has its own list.
    // getOtherSide answers with the list of the zone passed to it: b gives {1, 0} and a gives {0}.
    shared.addSideNode(b, 1);
    shared.addSideNode(b, 0);
    shared.addSideNode(a, 0);
    EXPECT_EQ(*shared.getOtherSide(&b), (QVector<int>{1, 0}));
    EXPECT_EQ(*shared.getOtherSide(&a), (QVector<int>{0}));
    // One box serves both sides and spans the positions of all nodes registered on the face. Both
    // nodes have x = 1, so it is flat in x and runs from 0.2 to 0.8 in y and from 0.3 to 0.9 in z.
    EXPECT_EQ(shared.nodeBox(), kavoro::Cube<double>(1.0, 1.0, 0.2, 0.8, 0.3, 0.9));

    // Node look-ups through zones and faces.
    EXPECT_EQ(a.getNode(1u), static_cast<INode*>(n1));
    EXPECT_EQ(shared.getNode(0u), static_cast<INode*>(n0));
    try {
        // The call stands in a try block rather than in EXPECT_THROW because the text of the
        // exception is checked as well as its type.
        a.getNode(2u);
        FAIL() << "an index past the node list must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_THROW(shared.getNode(5u), std::out_of_range);
    EXPECT_THROW(shared.addSideNode(b, 2), std::out_of_range);
    // The refused index 2 must leave no trace. It has to be checked before the list is extended,
    // or a later pass over this side would meet a node that does not exist.
    EXPECT_EQ(shared.getOtherSide(&b)->size(), 2);

    // Clearing is per side: b's list is emptied while the entry of a stays.
    shared.clearSideNodes(b);
    EXPECT_TRUE(shared.getOtherSide(&b)->isEmpty());
    EXPECT_EQ(shared.getOtherSide(&a)->size(), 1);

    // Both sides are taken.
    ZoneSB third(&grid);
    // Zones 0 and 1 already hold the two sides, so a zone with any other index has nowhere to go.
    third.setIndex(9);
    try {
        shared.addSide(third);
        FAIL() << "a third side must be refused";
    } catch (const kavoro::Exception& e) {
        // The message is compared in full, so a change of wording where it is thrown has to be
        // made here too.
        EXPECT_EQ(e.message(), QStringLiteral("Error polulating face side"));
    }
}

TEST(SubLatticeFaces, ZoneOnSideOneIsFoundWhenSideZeroIsFree) {
    // A stored face whose side 0 is free and whose side 1 belongs to zone 4 (active).
    std::string stored;
    // Values are appended as they lie in memory, without padding, in the order in which
    // Face::archive reads them. A field added to that method has to be added here as well.
    auto put = [&stored](const void* p, std::size_t n) { stored.append(static_cast<const char*>(p), n); };
    const std::int32_t one = 1, free = -1, four = 4;
    const double zero = 0.0;
    const char off = 0, on = 1;
    // The leading count agrees with the flags further on, where one side is on. It is restored
    // from the stream, and switching side 1 off below brings it from 1 to 0.
    put(&one, 4);
    for (int i = 0; i < 12 + 6; ++i) put(&zero, 8);
    // Each side is stored as a 4-byte zone index followed by a 1-byte flag. With the 4-byte count
    // and the 18 doubles this makes 4 + 144 + 10 = 158 bytes.
    put(&free, 4);
    put(&off, 1);
    put(&four, 4);
    put(&on, 1);
    std::stringstream bytes(stored);
    Face face(nullptr);
    Archive in(bytes, false);
    face.archive(in);

    ZoneSB zone(nullptr);
    zone.setIndex(4);
    // The free side 0 must not end the search: the zone is found by its index 4 on side 1, and the
    // pointer leads to the list inside the face, not to a copy.
    EXPECT_EQ(face.getOtherSide(&zone), &face.side(1).nodeIndices);
    EXPECT_TRUE(face.isBoundary());
    face.setSideActive(false, zone);
    EXPECT_EQ(face.activeSideCount(), 0);
    // A new side goes to the free side 0.
    ZoneSB other(nullptr);
    other.setIndex(2);
    face.addSide(other);
    EXPECT_EQ(face.side(0).zoneIndex, 2);
}

TEST(SubLatticeFaces, ArchiveRoundTripKeepsCornersBoxAndSides) {
    GridSB grid;
    grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 2, 1, 1);
    auto* node = new NodeSB;
    node->writablePosition() = DVect(1.0, 0.5, 0.25);
    grid.addNode(node);
    Face& face = *zoneAt(grid, 0).face(3);
    // Different states on the two sides, 0 off and 1 on, would show up a reader that swaps them or
    // applies one flag to both.
    face.setSideActive(true, zoneAt(grid, 1));
    face.addSideNode(zoneAt(grid, 1), 0);

    std::stringstream bytes;
    Archive out(bytes, true);
    face.archive(out);
    // 4 (count) + 4 corners x 24 + 6 x 8 (box) + 2 x (4 + 1) (sides).
    EXPECT_EQ(bytes.str().size(), 4u + 96u + 48u + 10u);

    // This face starts with no corners or sides from buildZones, so what is checked below has come
    // from the stream. The second argument of Archive is true for writing and false for reading.
    Face restored(&grid);
    Archive in(bytes, false);
    restored.archive(in);
    EXPECT_EQ(restored.activeSideCount(), 1);
    EXPECT_TRUE(restored.isBoundary());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(restored.corners()[i], face.corners()[i]);
    EXPECT_EQ(restored.nodeBox(), face.nodeBox());
    EXPECT_EQ(restored.side(0).zoneIndex, 0);
    EXPECT_FALSE(restored.side(0).active);
    EXPECT_EQ(restored.side(1).zoneIndex, 1);
    EXPECT_TRUE(restored.side(1).active);
    // Node lists are rebuilt on switch-on, not saved.
    EXPECT_TRUE(restored.side(1).nodeIndices.isEmpty());
}

// ---------------------------------------------------------------- nodes

TEST(SubLatticeNodes, NewNodeFlagsAndPackedAuxValue) {
    // The flag word of a new node holds bit 31 and nothing else. The shifted one is widened to 64
    // bits first because 1 << 31 does not fit a signed 32-bit int.
    NodeSB node;
    EXPECT_TRUE(node.hasFlag(sublatticenodeflags::kNew));
    EXPECT_EQ(node.flags(), std::uint64_t(1) << 31);
    EXPECT_EQ(node.auxValue(), 0.0);
    EXPECT_FALSE(node.remoteMark());
    EXPECT_TRUE(node.neighbors().isEmpty());

    node.writablePosition() = DVect(1.5, -2.0, 3.25);
    node.setAuxValue(0.625);
    // The mark and the neighbour list get values that differ from those of a new node. Otherwise
    // the copy would look right even if they did travel.
    node.setRemoteMark(true);
    node.neighbors().append(NeighboringNode(12, 0.5));
    QByteArray packed;
    node.packData(packed);
    ASSERT_EQ(packed.size(), Node::kPackedSize + 8);
    // The value sits in the last 8 bytes as a big-endian IEEE double: 0.625 = 0x3FE4000000000000.
    EXPECT_EQ(packed.right(8), QByteArray::fromHex("3FE4000000000000"));

    NodeSB copy;
    QDataStream in(packed);
    // The version is pinned because the encoding of a QDataStream depends on it. Left at the
    // default, the reader would follow the Qt release in use.
    in.setVersion(QDataStream::Qt_4_8);
    copy.unpackData(in);
    EXPECT_EQ(copy.auxValue(), 0.625);
    EXPECT_EQ(copy.position(), node.position());
    // Neither the remote mark nor the neighbour list travels.
    EXPECT_FALSE(copy.remoteMark());
    EXPECT_TRUE(copy.neighbors().isEmpty());

    NodeSB shortCopy;
    // Cutting 3 bytes leaves the base part of the node whole and 5 of the 8 bytes of the last
    // value. The error must therefore come from the sub-lattice part of the read, not from the
    // part shared with lattice nodes.
    QByteArray truncated = packed.left(packed.size() - 3);
    QDataStream shortIn(truncated);
    EXPECT_THROW(shortCopy.unpackData(shortIn), kavoro::Exception);
}

// ---------------------------------------------------------------- springs

TEST(SubLatticeSprings, ConstructionTypeAndNeutralAnswers) {
    std::unique_ptr<SpringSB> spring(makeSpring(17, 3, 8));
    EXPECT_EQ(spring->flags(), 0x80000u);
    EXPECT_TRUE(spring->isSubLatticeSpring());
    EXPECT_EQ(spring->getNode1Index(), 3);
    EXPECT_EQ(spring->getNode2Index(), 8);
    EXPECT_EQ(spring->getId(), 17u);
    EXPECT_EQ(spring->getType(), 1288769725u);
    EXPECT_EQ(spring->getTypeName(), QStringLiteral("SpringSB"));
    EXPECT_EQ(spring->isRemote(), 0);
    // The setter takes a number, but the getter answers 1 for a non-zero one: 5 reads back as 1.
    // The original number cannot be recovered through isRemote.
    spring->setRemote(5);
    EXPECT_EQ(spring->isRemote(), 1);
    spring->setRemote(0);
    EXPECT_EQ(spring->isRemote(), 0);

    // Code that works through ISpring may ask a sub-lattice spring for things it does not have. It
    // gets zero, null, false or a zero vector, so pointers from this interface have to be checked
    // before use.
    const ISpring& view = *spring;
    EXPECT_EQ(view.getModelValue(), 0);
    EXPECT_EQ(view.getCounter(), 0);
    EXPECT_EQ(view.getFJoint(), nullptr);
    EXPECT_EQ(view.getSpringModel(), nullptr);
    EXPECT_EQ(view.getSpringModelData(), nullptr);
    EXPECT_FALSE(view.isConnected());
    EXPECT_EQ(view.getCrackPosition(true), DVect());
    EXPECT_EQ(view.getMatrixFlowRate(false), 0.0);
    EXPECT_EQ(view.getIThing(), static_cast<const kavoro::IThing*>(spring.get()));
    // Values that lattice springs keep are dropped.
    spring->setValueG(4.0);
    // The setters accept the call without complaint, so code shared with lattice springs runs
    // unchanged. Reading the value back gives 0, not what was set.
    spring->setBulkFactor(2.0);
    spring->setCounter(5, false);
    EXPECT_EQ(spring->valueG(), 0.0);
    EXPECT_EQ(spring->bulkFactor(), 0.0);
    EXPECT_EQ(view.getCounter(), 0);
    spring->setRecordList(new SpringRecord{1, new SpringRecord{2}, nullptr});
    EXPECT_EQ(spring->recordList(), nullptr);
}

TEST(SubLatticeSprings, ConvertToTypeRefusesThePlainSpringId) {
    const auto springOwner = std::make_unique<SpringSB>();
    SpringSB& spring = *springOwner;
    // The address goes through the Thing base before it becomes untyped. ISpring is expected at
    // its own address in the table below, for the same reason as with the zone interface.
    const void* self = static_cast<const kavoro::Thing*>(&spring);
    struct Case {
        kavoro::TType id;
        const void* expected;
    };
    const Case cases[] = {
        {1288769725u, self},
        {SpringData::typeId, self},
        {kavoro::Thing::typeId, self},
        {kavoro::ThingID::typeId, self},
        {ISpring::typeId, static_cast<const ISpring*>(&spring)},
        {Spring::typeId, nullptr},
        {SpringML::typeId, nullptr},
    };
    // Both overloads, const and non-const, have to agree. A refusal is a null pointer: code that
    // asks for Spring or SpringML skips sub-lattice springs, while code that asks for SpringData
    // or ISpring gets both kinds.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(static_cast<const SpringSB&>(spring).convertToType(c.id), c.expected);
        EXPECT_EQ(spring.convertToType(c.id), c.expected);
    }
}

TEST(SubLatticeSprings, DescribeAndLatticeSpringLists) {
    const auto springOwner = std::make_unique<SpringSB>();
    SpringSB& spring = *springOwner;
    // The description lists the number of mapped springs, then the number of crossed springs, then
    // the option byte as yes or no. One crossed and two mapped springs with the byte set give "2,
    // 1, yes".
    EXPECT_EQ(spring.describe(), QStringLiteral("0, 0, no"));
    const auto aOwner = std::make_unique<SpringML>();
    SpringML& a = *aOwner;
    const auto bOwner = std::make_unique<SpringML>();
    SpringML& b = *bOwner;
    const auto cOwner = std::make_unique<SpringML>();
    SpringML& c = *cOwner;
    spring.setLatticeSprings({CrossedSpring{&a, {1, 2, 3}}}, {MappedSpring{&b, 0.5}, MappedSpring{&c, 0.25}});
    spring.setOptionByte(true);
    EXPECT_EQ(spring.describe(), QStringLiteral("2, 1, yes"));
    EXPECT_EQ(spring.crossedSprings()[0].spring, &a);
    EXPECT_EQ(spring.crossedSprings()[0].values[2], 3.0);
    EXPECT_EQ(spring.mappedSprings()[1].spring, &c);
    // setLatticeSprings replaces both lists, so two empty ones clear them. The option byte is
    // separate and stays set.
    spring.setLatticeSprings({}, {});
    EXPECT_EQ(spring.describe(), QStringLiteral("0, 0, yes"));
}

TEST(SubLatticeSprings, ConnectivityPathThroughMappedLatticeSprings) {
    // Lattice nodes 0..3; node 2 lies on a path (index 1), node 3 had index 0.
    NodeArray nodes;
    std::vector<std::unique_ptr<Node>> owned;
    for (int i = 0; i < 4; ++i) {
        owned.emplace_back(new Node);
        // The array holds plain pointers and the vector of unique_ptr owns the nodes. Both are
        // filled in step, so index i means the same node in each.
        nodes.append(owned.back().get());
    }
    owned[2]->setPathIndex(1);
    auto latticeSpring = [](std::int64_t a, std::int64_t b) {
        auto s = std::make_unique<SpringML>();
        s->setEnd1(a);
        s->setEnd2(b);
        return s;
    };
    auto off = latticeSpring(0, 1);
    auto secondEnd = latticeSpring(3, 2);
    auto firstEnd = latticeSpring(2, 0);
    auto outside = latticeSpring(0, 9);

    struct Case {
        const char* name;
        std::vector<SpringML*> mapped;
        bool onPath;
    };
    const Case cases[] = {
        {"empty list", {}, false},
        {"no end on a path", {off.get()}, false},
        {"second end of the second spring", {off.get(), secondEnd.get()}, true},
        {"first end", {firstEnd.get()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto springOwner = std::make_unique<SpringSB>();
        SpringSB& spring = *springOwner;
        QVector<MappedSpring> list;
        // The same lattice spring appears in the lists of more than one sub-lattice spring, so an
        // entry points to its spring without owning it. The unique_ptrs above keep the lattice
        // springs alive.
        for (SpringML* s : c.mapped) list.append(MappedSpring{s, 0.0});
        spring.setLatticeSprings({}, list);
        // One mapped spring with one end on a path is enough. In the third case 0-1 has no such
        // end, but 3-2 ends at node 2 with path index 1, so the search has to go past the first
        // spring and past the first end.
        EXPECT_EQ(spring.isOnConnectivityPath(nodes), c.onPath);
    }
    // The spring 0-9 starts at node 0, which is on no path, so the look-up has to go on to its
    // second end. Index 9 is past the four nodes and must throw instead of counting as "not on a
    // path".
    const auto badOwner = std::make_unique<SpringSB>();
    SpringSB& bad = *badOwner;
    bad.setLatticeSprings({}, {MappedSpring{outside.get(), 0.0}});
    EXPECT_THROW(bad.isOnConnectivityPath(nodes), std::out_of_range);
}

// A lattice spring and a sub-lattice spring given the same data answer the same through the
// common interface, and each answers through ISpring what its class accessors hold, with the
// oil-field factors applied by hand here.
TEST(SubLatticeSprings, SharedAccessorsAnswerAlikeForLatticeAndSubLatticeSprings) {
    auto ml = std::make_unique<SpringML>();
    auto sb = std::make_unique<SpringSB>();
    SpringData* both[] = {ml.get(), sb.get()};
    for (SpringData* s : both) {
        // The order matters: storeForce keeps the force of that moment as the previous one, and
        // the next assignment changes the current one alone. Without the store in between, (10,
        // -20, 30) would be lost.
        s->force() = DVect(10.0, -20.0, 30.0);
        s->storeForce();
        s->force() = DVect(1.0, 2.0, 3.0);
        s->setPorePressure(1.0e6);
        s->setTemperature(100.0);
        s->setTemperatureChange(-4.5);
        s->setAperture(0.001);
        s->setBreakTime(12.5);
        // The four factors are, in this order, those for Young's modulus, tensile strength, UCS
        // and fracture toughness. Four different values would expose an exchanged pair in the
        // getters below.
        s->setVariabilityFactors(1.1, 0.9, 1.2, 0.8);
        s->setSpringNormal(DVect(0.0, 0.0, 1.0));
    }
    for (SpringData* s : both) {
        SCOPED_TRACE(s->getTypeName().toStdString());
        const ISpring& v = *s;
        EXPECT_EQ(v.getForce(false), DVect(1.0, 2.0, 3.0));
        // The flag selects converted units. The force is scaled by 0.2248089, so 1 gives
        // 0.2248089, and the temperature becomes 100 x 1.8 + 32 = 212.
        const DVect lbf = v.getForce(true);
        EXPECT_NEAR(lbf.x(), 0.2248089, 1e-12);
        EXPECT_NEAR(lbf.z(), 3 * 0.2248089, 1e-12);
        EXPECT_EQ(v.getPreviousForce(false), DVect(10.0, -20.0, 30.0));
        EXPECT_NEAR(v.getPreviousForce(true).y(), -20 * 0.2248089, 1e-12);
        EXPECT_EQ(v.getPorePressure(false), 1.0e6);
        EXPECT_NEAR(v.getPorePressure(true), 145.0377438972831, 1e-9);
        EXPECT_EQ(v.getTemperature(false), 100.0);
        EXPECT_DOUBLE_EQ(v.getTemperature(true), 212.0);
        // getStoredValue answers with the temperature change; its name does not say so.
        EXPECT_EQ(v.getStoredValue(), -4.5);
        EXPECT_EQ(v.getAperture(false), 0.001);
        EXPECT_NEAR(v.getAperture(true), 0.03937007874015748, 1e-15);
        EXPECT_EQ(v.getBreakTime(), 12.5);
        EXPECT_EQ(v.getBreakTime(), s->breakTime());
        EXPECT_FALSE(v.isJoint());
        EXPECT_EQ(v.getJointProperties(), nullptr);
        EXPECT_EQ(*v.getMaterialValues(), DVect(0.0, 0.0, 1.0));
        // The pointer leads to the normal inside the spring, not to a copy, so it is good for as
        // long as the spring lives and shows later changes.
        EXPECT_EQ(v.getMaterialValues(), &s->springNormal());
        EXPECT_EQ(v.getYoungsModulusFactor(), 1.1);
        EXPECT_EQ(v.getTensileStrengthFactor(), 0.9);
        EXPECT_EQ(v.getUcsFactor(), 1.2);
        EXPECT_EQ(v.getFractureToughnessFactor(), 0.8);
        // The getters leave the stored values as they were.
        EXPECT_EQ(s->porePressure(), 1.0e6);
        EXPECT_EQ(s->aperture(), 0.001);
    }
    // Reached through the common interface, both kinds give identical answers.
    const ISpring& a = *ml;
    const ISpring& b = *sb;
    // The comparison is exact, without a tolerance: both kinds of spring must run the same
    // conversion, not two that nearly agree.
    for (bool imperial : {false, true}) {
        EXPECT_EQ(a.getForce(imperial), b.getForce(imperial));
        EXPECT_EQ(a.getPorePressure(imperial), b.getPorePressure(imperial));
        EXPECT_EQ(a.getTemperature(imperial), b.getTemperature(imperial));
        EXPECT_EQ(a.getAperture(imperial), b.getAperture(imperial));
    }
    // 0 degrees C is 32 F.
    sb->setTemperature(0.0);
    EXPECT_DOUBLE_EQ(b.getTemperature(true), 32.0);
}

TEST(SubLatticeSprings, ZoneDeletesItsSpringsBackIntoTheSpringPool) {
    // Use of the pool is measured against a starting value because the pool is shared by the whole
    // process and may already hold springs. Sub-lattice springs are taken from the same pool as
    // lattice springs.
    const std::size_t before = Spring::pool().bytesInUse();
    {
        ZoneSB zone(nullptr);
        for (int i = 0; i < 5; ++i) {
            SpringSB* s = makeSpring(i, i, i + 1);
            s->setLatticeSprings({CrossedSpring{}}, {});
            // Pushing the spring hands it to the zone. It is deleted with the zone at the end of
            // the block, so deleting it here too would free it twice.
            zone.getSprings().push_back(s);
        }
        EXPECT_GT(Spring::pool().bytesInUse(), before);
    }
    EXPECT_EQ(Spring::pool().bytesInUse(), before);
}

TEST(SubLatticeSprings, GridReturnsZonesSpringsAndNodesToTheirPools) {
    const std::size_t springBytes = Spring::pool().bytesInUse();
    const std::size_t nodeBytes = Node::pool().bytesInUse();
    {
        GridSB grid;
        grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 2, 2, 2);
        for (int i = 0; i < 6; ++i) grid.addNode(new NodeSB);
        // The nodes belong to the grid and not to a zone. That is why they survive the rebuild
        // below and go back to their pool when the grid itself is destroyed.
        zoneAt(grid, 3).getSprings().push_back(makeSpring(1, 0, 1));
        zoneAt(grid, 7).getSprings().push_back(makeSpring(2, 4, 5));
        EXPECT_GT(Spring::pool().bytesInUse(), springBytes);
        EXPECT_GT(Node::pool().bytesInUse(), nodeBytes);
        EXPECT_EQ(grid.getNodeCount(), 6);
        // Rebuilding the zones deletes the old ones with their springs and keeps the nodes.
        grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 1, 1, 1);
        // The springs are back in their pool at once, while the grid is still alive. Pointers to
        // zones or springs taken before the rebuild are dangling from here on; node indices stay
        // valid.
        EXPECT_EQ(Spring::pool().bytesInUse(), springBytes);
        EXPECT_EQ(grid.getNodeCount(), 6);
        EXPECT_EQ(grid.getZoneCount(), 1);
    }
    EXPECT_EQ(Node::pool().bytesInUse(), nodeBytes);
}

// ---------------------------------------------------------------- duplicate springs

TEST(SubLatticeDuplicates, ReportCasesWorkedOutByHand) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> springs;
        int test1, test2;
    };
    // Test 1 counts a spring whose ordered pair came earlier, test 2 a spring whose reversed pair
    // occurs anywhere, itself included. For 1-2, 1-2, 2-1, 1-2 the second and fourth repeat the
    // first, giving 2, and all four have a reverse, giving 4. The spring 5-5 is its own reverse
    // and counts once.
    const Case cases[] = {
        {"no springs", {}, 0, 0},
        {"same pair twice", {{4, 7}, {4, 7}}, 1, 0},
        {"reversed pair", {{4, 7}, {7, 4}}, 0, 2},
        {"spring to itself", {{5, 5}}, 0, 1},
        {"distinct springs", {{1, 2}, {2, 3}, {3, 1}}, 0, 0},
        {"three copies and a reverse", {{1, 2}, {1, 2}, {2, 1}, {1, 2}}, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneSB zone(nullptr);
        zone.setIndex(6);
        std::int64_t id = 100;
        for (const auto& [a, b] : c.springs) zone.getSprings().push_back(makeSpring(id++, a, b));
        QString report;
        const QString& returned = zone.testDuplicateSprings(report);
        // The method fills the caller's string and returns a reference to it, not to a string of
        // its own.
        EXPECT_EQ(&returned, &report);
        EXPECT_EQ(summaryCounts(report), std::make_pair(c.test1, c.test2));
        // Lines are separated, not ended, by line breaks. Splitting the report therefore yields no
        // empty last line, on which the line count of the next test depends.
        EXPECT_FALSE(report.endsWith(QLatin1Char('\n')));
    }
}

TEST(SubLatticeDuplicates, ReportLinesForAReversedPair) {
    ZoneSB zone(nullptr);
    zone.setIndex(3);
    // These two counts are plain stored values: the report prints 2 and 9 although the zone holds
    // two springs. The numbers of springs and nodes are taken from the lists instead, 2 and 3
    // here.
    zone.setStrainedSpringCount(2);
    zone.setTotalSpringCount(9);
    zone.nodeIndices() = {4, 7, 8};
    zone.getSprings().push_back(makeSpring(11, 4, 7));
    zone.getSprings().push_back(makeSpring(12, 7, 4));
    QString report;
    zone.testDuplicateSprings(report);
    const QStringList expected = {
        "Zone index=3",
        " not active",
        "No. of springs 2",
        "No. of nodes 3",
        "No strained springs 2",
        "No total springs 9",
        "Test (1) Number of duplicates in for zone 3 is 0",
        "(Test (2) Spring 11 Nodes 4-7 is duplicate",
        "(Test (2) Spring 12 Nodes 7-4 is duplicate",
        "Test (2) Number of duplicates in for zone 3 is 2",
    };
    // The whole text is compared, so wording, spacing and order all count. The detail lines of a
    // test stand before its summary line, and a reversed pair is reported once from each end.
    EXPECT_EQ(report, expected.join('\n'));

    ZoneSB empty(nullptr);
    QString emptyReport;
    empty.testDuplicateSprings(emptyReport);
    // A zone without springs has the same lines less the two detail lines: 10 - 2 = 8. The
    // summaries are printed even when their count is 0.
    EXPECT_EQ(emptyReport.split('\n').size(), 8);
}

TEST(SubLatticeDuplicates, DetailLinesStopAt29ButCountsAreComplete) {
    ZoneSB zone(nullptr);
    zone.setIndex(0);
    // 32 copies of 1-2: test 1 counts 31.
    for (int i = 0; i < 32; ++i) zone.getSprings().push_back(makeSpring(i, 1, 2));
    QString report;
    zone.testDuplicateSprings(report);
    EXPECT_EQ(summaryCounts(report), std::make_pair(31, 0));
    // Springs 1 to 31 repeat spring 0. Lines are written for ids 1 to 29, while 30 and 31 are
    // counted but not listed, so the number of detail lines must not be taken for the count.
    EXPECT_EQ(countLinesStartingWith(report, QStringLiteral("Test(1) Spring")), 29);
    // The first detail line names the second spring (id 1).
    EXPECT_TRUE(report.contains(QStringLiteral("Test(1) Spring 1 Nodes 1-2 is duplicate\n")));
    EXPECT_FALSE(report.contains(QStringLiteral("Test(1) Spring 30 ")));
}

// Random zones against the definitions checked pair by pair.
TEST(SubLatticeDuplicates, CountsMatchABruteForceCheck) {
    // A fixed seed makes each run check the same zones. The C++ standard fixes the output of
    // mt19937 but not that of its distributions, so the numbers are reduced with % to stay alike
    // across library implementations.
    std::mt19937 random(20261216);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Up to 59 springs over 2 to 9 nodes leave at most 81 ordered pairs, so repeats and
        // reversals are frequent. A count of 0 is possible and covers the empty zone.
        const int springCount = static_cast<int>(random() % 60);
        const int nodeCount = 2 + static_cast<int>(random() % 8);
        std::vector<std::pair<int, int>> pairs;
        ZoneSB zone(nullptr);
        zone.setIndex(round);
        for (int i = 0; i < springCount; ++i) {
            const int a = static_cast<int>(random() % nodeCount);
            const int b = static_cast<int>(random() % nodeCount);
            pairs.emplace_back(a, b);
            zone.getSprings().push_back(makeSpring(i, a, b));
        }
        int expected1 = 0, expected2 = 0;
        for (int i = 0; i < springCount; ++i) {
            bool earlier = false;
            for (int j = 0; j < i; ++j) earlier = earlier || pairs[j] == pairs[i];
            expected1 += earlier ? 1 : 0;
            // Here j runs over all springs, i included, unlike the loop above that stops before i.
            // A spring from a node to itself is thus its own reverse, as in the hand-made cases.
            bool reversed = false;
            for (int j = 0; j < springCount; ++j)
                reversed = reversed || (pairs[j].first == pairs[i].second && pairs[j].second == pairs[i].first);
            expected2 += reversed ? 1 : 0;
        }
        QString report;
        zone.testDuplicateSprings(report);
        EXPECT_EQ(summaryCounts(report), std::make_pair(expected1, expected2));
        // The limit of 29 lines applies to each test separately; a long list from test 1 takes
        // nothing from test 2.
        EXPECT_EQ(countLinesStartingWith(report, QStringLiteral("Test(1) Spring")), std::min(expected1, 29));
        EXPECT_EQ(countLinesStartingWith(report, QStringLiteral("(Test (2) Spring")), std::min(expected2, 29));
    }
}

// ---------------------------------------------------------------- containers

TEST(SubLatticeContainers, ForEachZoneVisitsEveryZoneOnceAndKeepsTheChunkSize) {
    GridSB grid;
    grid.buildZones(DVect(0.0, 0.0, 0.0), 1.0, 1.0, 1.0, 5, 4, 3);
    ZoneVector& zones = grid.zones();
    zones.setChunkSize(7);
    // The counters are atomic because the function may run on several threads at once. The vector
    // is built at its final size since atomics can be neither copied nor moved, which rules out
    // growing it later.
    std::vector<std::atomic<int>> visits(static_cast<std::size_t>(zones.size()));
    int offset = 0;
    // The arguments after the function are handed on to each call: here a pointer to an offset of
    // 0 and one to the counters. Each visit then adds 1 + 0, so a zone visited twice would show 2.
    zones.forEachZone([&](ZoneVector& v, ZoneVector::Position p, int* add, std::vector<std::atomic<int>>* seen) {
        // ASSERT_EQ leaves the lambda, not the test. A zone that fails it is not counted, so the
        // loop below reports it too.
        ASSERT_EQ(v[p]->index(), p);
        (*seen)[static_cast<std::size_t>(p)].fetch_add(1 + *add);
    }, &offset, &visits);
    for (std::size_t i = 0; i < visits.size(); ++i) EXPECT_EQ(visits[i].load(), 1) << i;
    // The chunk size belongs to the vector, so a pass that changed it would affect the passes
    // after it.
    EXPECT_EQ(zones.chunkSize(), 7u);
}

// Zones register their centre node on their six faces from pool threads at once; every face
// ends with the nodes of its own zones and the box around their centres.
TEST(SubLatticeContainers, ParallelZonePassesRegisterFaceNodesWithoutLosingAny) {
    // The global pool is a plain pointer that other code reads as well. It is saved here and has
    // to be put back before the local pool is destroyed, or it would dangle.
    const kavoro::ThreadPool* saved = kavoro::ThreadPool::global_;
    auto pool = std::make_unique<kavoro::ThreadPool>(nullptr, 4);
    kavoro::ThreadPool::global_ = pool.get();

    GridSB grid;
    grid.buildZones(DVect(-1.0, -2.0, 0.0), 0.5, 1.0, 2.0, 4, 3, 5);
    // This loop is serial on purpose: addNode numbers the nodes in the order of the calls, and the
    // checks below count on zone i having node i.
    for (ZoneSB* zone : grid.zones()) {
        auto* node = new NodeSB;
        node->writablePosition() = zone->getExtent().centre();
        zone->nodeIndices().append(grid.addNode(node));
    }
    grid.zones().forEachZone([](ZoneVector& v, ZoneVector::Position p, int, int) {
        // Two neighbouring zones can reach their common face at the same moment. addSideNode then
        // has to protect the box as well as the lists, because the box is extended from both
        // sides; an unguarded update could lose one of the centres.
        ZoneSB& zone = *v[p];
        for (int f = 0; f < 6; ++f) zone.face(f)->addSideNode(zone, zone.getNodeIndex(0));
    }, 0, 0);
    kavoro::ThreadPool::global_ = const_cast<kavoro::ThreadPool*>(saved);

    for (const Face* face : grid.faces()) {
        kavoro::Cube<double> expected;
        // The expected box is built from the zones' centres. For the face between zones 0 and 1
        // these are (-0.75, -1.5, 1) and (-0.25, -1.5, 1), giving a box from -0.75 to -0.25 in x
        // that is flat in y and z. A face on the outside of the grid has one centre.
        for (int side = 0; side < 2; ++side) {
            const int zoneIndex = face->side(side).zoneIndex;
            if (zoneIndex < 0) {
                EXPECT_TRUE(face->side(side).nodeIndices.isEmpty());
                continue;
            }
            // Zone i has node i: one entry on its side.
            EXPECT_EQ(face->side(side).nodeIndices, QVector<int>{zoneIndex});
            expected.expandToInclude(grid.zones()[zoneIndex]->getExtent().centre());
        }
        EXPECT_EQ(face->nodeBox(), expected);
    }
}

// ---------------------------------------------------------------- regions

TEST(RegionContainer, BoxContainsItsBoundaryAndNothingOutside) {
    // Axes as stored: the first has length 2, so length 4 along it reaches 2 m in x.
    rectRegion box;
    // Value and priority come first, then the corner, three axes and three lengths. The offset
    // from the corner is multiplied with each axis as it stands and compared with the length: at x
    // = 3 this is 2 x 2 = 4, just inside, and at x = 3.0001 it is 4.0002, outside.
    box.set(5, 1, DVect(1.0, 1.0, 0.0), DVect(2.0, 0.0, 0.0), DVect(0.0, 1.0, 0.0), DVect(0.0, 0.0, 1.0), 4.0, 1.0,
            3.0);
    struct Case {
        const char* name;
        DVect p;
        int value;
    };
    const Case cases[] = {
        {"origin corner", DVect(1.0, 1.0, 0.0), 5},
        {"opposite corner", DVect(3.0, 2.0, 3.0), 5},
        {"centre", DVect(2.0, 1.5, 1.5), 5},
        {"on the x face", DVect(3.0, 1.5, 1.5), 5},
        {"just beyond the x face", DVect(3.0001, 1.5, 1.5), -1},
        {"just behind the origin", DVect(0.999, 1.5, 1.5), -1},
        {"beyond length 3", DVect(2.0, 1.5, 3.001), -1},
        {"beyond length 1", DVect(2.0, 2.001, 1.5), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.contains(c.p), c.value);
    }
    // An oblique box, axes along (1, 1, 0) and (-1, 1, 0) (unit) and z.
    const double r = 1.0 / std::sqrt(2.0);
    rectRegion oblique;
    oblique.set(8, 1, DVect(), DVect(r, r, 0.0), DVect(-r, r, 0.0), DVect(0.0, 0.0, 1.0), 2.0, 1.0, 1.0);
    EXPECT_EQ(oblique.contains(DVect(0.0, 1.0, 0.5)), 8);   // s = (0.707, 0.707, 0.5)
    EXPECT_EQ(oblique.contains(DVect(1.0, 0.0, 0.5)), -1);  // s2 = -0.707
    EXPECT_EQ(oblique.contains(DVect(1.0, 1.5, 0.5)), 8);   // s = (1.77, 0.35, 0.5)
    EXPECT_EQ(oblique.contains(DVect(1.5, 1.5, 0.5)), -1);  // s1 = 2.12

    rectRegion unset;
    // The value -1 is also the answer for "outside", so a box that carries it cannot be told from
    // a miss, even for a point in its middle.
    unset.set(-1, 3, DVect(), DVect(1, 0, 0), DVect(0, 1, 0), DVect(0, 0, 1), 1, 1, 1);
    EXPECT_EQ(unset.contains(DVect(0.5, 0.5, 0.5)), -1);
    jointRegion joint;
    EXPECT_EQ(joint.contains(DVect()), -1);
}

TEST(RegionContainer, HighestPriorityWinsAndHeadBreaksTies) {
    auto unitBox = [](int value, int priority) {
        auto* box = new rectRegion;
        box->set(value, priority, DVect(), DVect(1, 0, 0), DVect(0, 1, 0), DVect(0, 0, 1), 1, 1, 1);
        return box;
    };
    RegionContainer regions;
    // find reports success by its return value and writes the number on success alone. The 77
    // shows that a miss leaves the caller's variable as it was.
    int value = 77;
    EXPECT_FALSE(regions.find(DVect(0.5, 0.5, 0.5), value));
    EXPECT_EQ(value, 77);

    regions.push(unitBox(1, 0));  // priority 0 never wins
    EXPECT_FALSE(regions.find(DVect(0.5, 0.5, 0.5), value));
    regions.push(unitBox(2, 3));
    regions.push(unitBox(3, 5));
    regions.push(unitBox(4, 5));  // head, equal priority to value 3
    regions.push(new jointRegion);
    // The result is that of a walk from the head which starts with a best priority of 0 and
    // replaces it by strictly higher ones. Value 4 is met first with priority 5, value 3 ties and
    // does not replace it, and value 2 has just 3. Value 1 with priority 0 cannot win at all.
    ASSERT_TRUE(regions.find(DVect(0.5, 0.5, 0.5), value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(regions.find(DVect(2.0, 0.5, 0.5), value));
    EXPECT_EQ(value, 4);
}

TEST(RegionContainer, StoreRestoreRoundTripReversesTheList) {
    RegionContainer stored;
    auto* first = new rectRegion;
    first->set(11, 2, DVect(1, 2, 3), DVect(1, 0, 0), DVect(0, 1, 0), DVect(0, 0, 1), 4, 5, 6);
    auto* second = new jointRegion;
    second->setPriority(9);
    auto* third = new rectRegion;
    // The lengths are powers of two, so the coordinates of the far corner are computed without
    // rounding and the inclusive limit can be checked exactly below.
    third->set(33, 4, DVect(-1, -2, -3), DVect(0, 1, 0), DVect(0, 0, 1), DVect(1, 0, 0), 0.5, 0.25, 0.125);
    // Pushing puts each at the head: the list is third, second, first.
    stored.push(first);
    stored.push(second);
    stored.push(third);

    std::stringstream bytes;
    Archive out(bytes, true);
    stored.archive(out);
    // version + count, then per box its type and 2 ints, 4 vectors and 3 doubles (128 bytes),
    // and the joint region's type and priority.
    EXPECT_EQ(bytes.str().size(), 8u + 2 * (4u + 8u + 4u * 24u + 3u * 8u) + 8u);

    RegionContainer restored;
    Archive in(bytes, false);
    // Reading pushes each region at the head, so the first one stored ends up last. As the head
    // wins between equal priorities, one round trip can change which of two equally ranked boxes
    // is found; a second one restores the order.
    restored.archive(in);
    ASSERT_EQ(restored.count(), 3);
    // Read back reversed: first, second, third.
    const Region_base* r = restored.head();
    // The type is asserted before the cast: 0 is a box and 1 a joint region, and casting a joint
    // region to rectRegion would read members it does not have.
    ASSERT_EQ(r->type(), 0);
    EXPECT_EQ(static_cast<const rectRegion*>(r)->value(), 11);
    EXPECT_EQ(r->priority(), 2);
    EXPECT_EQ(r->contains(DVect(1 + 4, 2 + 5, 3 + 6)), 11);
    EXPECT_EQ(r->contains(DVect(1 + 4.01, 2, 3)), -1);
    r = r->next();
    ASSERT_EQ(r->type(), 1);
    EXPECT_EQ(r->priority(), 9);
    r = r->next();
    ASSERT_EQ(r->type(), 0);
    EXPECT_EQ(static_cast<const rectRegion*>(r)->value(), 33);
    EXPECT_EQ(r->priority(), 4);
    // Its first axis is y with length 0.5, its third x with length 0.125.
    EXPECT_EQ(r->contains(DVect(-1 + 0.125, -2 + 0.5, -3 + 0.25)), 33);
    EXPECT_EQ(r->contains(DVect(-1 + 0.126, -2, -3)), -1);
    EXPECT_EQ(r->next(), nullptr);

    RegionContainer empty;
    std::stringstream emptyBytes;
    Archive emptyOut(emptyBytes, true);
    empty.archive(emptyOut);
    // An empty list is still written with its version, 1, and its count, 0, as two 4-byte integers
    // with the low byte first. The length 8 is given because the string would otherwise end at its
    // first zero byte.
    EXPECT_EQ(emptyBytes.str(), std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
}

TEST(RegionContainer, RefusesUnknownTypesAndTruncatedStreams) {
    auto int32 = [](std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    {
        // One joint region, then a type code 2.
        std::stringstream bytes(int32(1) + int32(2) + int32(1) + int32(6) + int32(2) + int32(0));
        // The stream reads as version 1, count 2, a joint region with priority 6, then type 2. The
        // final zero keeps enough bytes in the stream for the refusal to be about the type and not
        // about a short read.
        RegionContainer regions;
        Archive in(bytes, false);
        try {
            regions.archive(in);
            FAIL() << "type 2 must be refused";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid Region type"));
        }
        // The region read before the failure stays.
        ASSERT_EQ(regions.count(), 1);
        EXPECT_EQ(regions.head()->priority(), 6);
    }
    {
        // A box region cut short inside its axes.
        RegionContainer stored;
        auto* box = new rectRegion;
        box->set(1, 1, DVect(), DVect(1, 0, 0), DVect(0, 1, 0), DVect(0, 0, 1), 1, 1, 1);
        stored.push(box);
        std::stringstream full;
        Archive out(full, true);
        stored.archive(out);
        // The last 30 bytes are the three lengths, 24 bytes, and 6 bytes of the third axis. The
        // box must not enter the list half read, so the count stays 0.
        std::stringstream truncated(full.str().substr(0, full.str().size() - 30));
        RegionContainer regions;
        Archive in(truncated, false);
        EXPECT_THROW(regions.archive(in), kavoro::Exception);
        EXPECT_EQ(regions.count(), 0);
    }
    {
        // A count far beyond what the stream holds is refused before anything is read.
        std::stringstream bytes(int32(1) + int32(1000000) + int32(1) + int32(0));
        // After the header 8 bytes are left, far too few for a million regions. Checking the count
        // against the stream first avoids a long loop that would be bound to fail.
        RegionContainer regions;
        Archive in(bytes, false);
        EXPECT_THROW(regions.archive(in), kavoro::Exception);
        EXPECT_EQ(regions.count(), 0);
    }
    {
        std::stringstream bytes(int32(1) + int32(-1));
        // A negative count is an error of its own; taken as "nothing to read" it would pass for an
        // empty list.
        RegionContainer regions;
        Archive in(bytes, false);
        EXPECT_THROW(regions.archive(in), kavoro::Exception);
    }
}

// ---------------------------------------------------------------- membership under MPI

class QuietDebug {
public:
    // A Qt message handler applies to the whole process, so messages from other threads are
    // dropped too while the object lives. The lambda captures nothing, which lets it convert to
    // the plain function pointer that Qt expects.
    QuietDebug() : previous_(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
    // The handler found at construction is put back, so nested objects have to end in reverse
    // order, as they do when they live in blocks.
    ~QuietDebug() { qInstallMessageHandler(previous_); }

private:
    QtMessageHandler previous_;
};

// Two ranks side by side along x over the box (-1, -0.5, -1) .. (0, 0.5, 0); rank 0 holds
// x < -0.5.  Owners and margins worked out by hand.
TEST(SubLatticeMembership, NodesAsLatticeNodesAndSpringsByTheTwoPointRule) {
    std::unique_ptr<didodave::MPIDomainSimple> rank0;
    {
        const QuietDebug quiet;
        rank0 = std::make_unique<didodave::MPIDomainSimple>(didodave::ProcessPlace{0, 2}, 2, 1, 1, 1.0, 1.0, 1.0);
    }
    ASSERT_TRUE(rank0->isValid());
    const IMPIDomain& domain = *rank0;
    // The margin is passed by address, and a null pointer stands for no margin. With 0.1 the rank
    // also sees nodes up to x = -0.4: those at -0.45 and -0.42 are within it, the one at -0.3 is
    // not.
    const double margin = 0.1;

    NodeArray nodes;
    std::vector<std::unique_ptr<NodeSB>> owned;
    const DVect positions[] = {DVect(-0.9, 0.0, -0.5), DVect(-0.6, 0.1, -0.5), DVect(-0.45, 0.0, -0.5),
                               DVect(-0.3, 0.0, -0.5), DVect(-0.42, 0.2, -0.4)};
    for (const DVect& p : positions) {
        owned.emplace_back(new NodeSB);
        owned.back()->writablePosition() = p;
        nodes.append(owned.back().get());
    }

    // Nodes: own, ghost within the margin (owner 1 listed), foreign.
    RankList ranks;
    // For a node the answer is 1 for an own one, 3 for one of another rank within the margin and 0
    // for the rest. The list names the owner in the second case.
    EXPECT_EQ(domain.isIn(owned[0].get(), &ranks, &margin), 1);
    EXPECT_EQ(domain.isIn(owned[2].get(), &ranks, &margin), 3);
    EXPECT_EQ(std::vector<int>(ranks.begin(), ranks.end()), std::vector<int>{1});
    EXPECT_EQ(domain.isIn(owned[3].get(), &ranks, &margin), 0);
    // The cast picks the overload for sub-lattice nodes, since a bare nullptr would not say which
    // pointer type is meant. A null node belongs nowhere and gives 0.
    EXPECT_EQ(domain.isIn(static_cast<const NodeSB*>(nullptr), &ranks, &margin), 0);
    for (const auto& n : owned)
        EXPECT_EQ(domain.isIn(n.get(), nullptr, &margin), domain.isIn(static_cast<const Node*>(n.get()), nullptr, &margin));

    struct Case {
        const char* name;
        int a, b;
        const double* margin;
        int result;
        std::vector<int> ranks;
    };
    // With an end in the rank's box the answer is 1 if the other end is there too, else 2 with the
    // other owner listed, margin or not. With no such end both must be within the margin for a 3:
    // nodes 2 and 4 are, but 2-3 fails on node 3 at -0.3. Unlike for a node, the list stays empty
    // for a 3.
    const Case cases[] = {
        {"both ends own", 0, 1, &margin, 1, {}},
        {"second end on rank 1", 1, 3, &margin, 2, {1}},
        {"first end on rank 1", 3, 0, nullptr, 2, {1}},
        {"both ends within the margin", 2, 4, &margin, 3, {}},
        {"both ends within the margin, no margin given", 2, 4, nullptr, 0, {}},
        {"one end beyond the margin", 2, 3, &margin, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto springOwner = std::make_unique<SpringSB>();
        SpringSB& spring = *springOwner;
        spring.setEnd1(c.a);
        spring.setEnd2(c.b);
        // The same list is used for all cases. The fourth expects it empty right after the third
        // has put rank 1 in it, so isIn has to clear it before adding anything.
        EXPECT_EQ(rank0->isIn(spring, nodes, &ranks, c.margin), c.result);
        EXPECT_EQ(std::vector<int>(ranks.begin(), ranks.end()), c.ranks);
    }

    // Through the interface the spring's ends are looked up in the running model's sub-lattice
    // grid; without a running model there is none to look in.
    if (Global::instance == nullptr) {
        // This part runs if no model has been set up in the process. The missing grid must give an
        // exception, because an answer of 0 would look like a spring of another rank.
        const auto springOwner = std::make_unique<SpringSB>();
        SpringSB& spring = *springOwner;
        EXPECT_THROW(domain.isIn(&spring, &ranks, &margin), kavoro::Exception);
    }

    const auto outsideOwner = std::make_unique<SpringSB>();
    SpringSB& outside = *outsideOwner;
    outside.setEnd1(0);
    // There are five nodes, 0 to 4, so 5 is the first index past the end. The other end is valid
    // and lies in the rank's box, and the bad one must still be noticed.
    outside.setEnd2(5);
    try {
        rank0->isIn(outside, nodes, &ranks, &margin);
        FAIL() << "an end index past the node list must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
}

}  // namespace sublatticeelements_test
