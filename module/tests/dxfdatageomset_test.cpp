// DXF drawings into geometric sets: the nodes, edges and polygons a drawing gives with and
// without merging, the groups of its layers and the import's extra group, what a damaged
// drawing leaves, and the receiver's own rules for arcs, faces, meshes, progress and warnings.
#include "geometry/dxfdatageomset.h"
#include "geometry/geomset.h"
#include "io/dxfreader.h"

#include "console.h"
#include "range/grouplist.h"
#include "range/groupobject.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace dxfdatageomset_test {

using kavoro::DVect;
using kavoro3d::DXFDataGeomSet;
using kavoro3d::GeomSet;

QString fixture(const char* name) { return QStringLiteral(MORVANE_TEST_DATA_DIR "/") + QLatin1String(name); }

struct Counts {
    int nodes = 0, edges = 0, polys = 0;
    bool operator==(const Counts& o) const { return nodes == o.nodes && edges == o.edges && polys == o.polys; }
};

void PrintTo(const Counts& c, std::ostream* os) { *os << c.nodes << " nodes, " << c.edges << " edges, " << c.polys << " polygons"; }

// The elements of the set whose own group in slot is name (all of them for an empty name).
Counts countIn(const GeomSet& set, const QString& name = QString(), unsigned slot = 0) {
    Counts c;
    const auto in = [&](const kavoro3d::ThingData& t) { return name.isEmpty() || t.getGroupName(slot) == name; };
    for (const auto& n : set.nodeContainer()) c.nodes += in(n);
    for (const auto& e : set.edgeContainer()) c.edges += in(e);
    for (const auto& p : set.polyContainer()) c.polys += in(p);
    return c;
}

class DXFImport : public moduletest::ConsoleTest {
protected:
    ~DXFImport() override { kavoro3d::GroupObject::clearAll(); }

    // What the geometry container does for a drawing: a receiver on the stack for the set,
    // the extra group when one is given, one reader.
    bool import(GeomSet& set, const QString& file, bool merge, const QString& group = QString(),
                unsigned slot = 0) {
        DXFDataGeomSet receiver(&set, terminal.get(), merge);
        receiver.groupName = group;
        receiver.groupSlot = slot;
        kavoro3d::DXFReader reader;
        return reader.importFile(file, &receiver);
    }

    kavoro3d::GroupList groups;
};

TEST_F(DXFImport, TwoLayerDrawingGivesItsElementsGroupedByLayer) {
    // Walls: a point, two lines sharing an end, a triangle over the lines (a TEXT between is
    // skipped).  Roof: a polyface of two triangles sharing a side at z = 1, and a closed
    // outline over three of its nodes, which names no layer and so follows the polyface's.
    // Merged, the lines and the triangle share nodes and
    // edges, and the outline adds nothing; unmerged, each entity has its own nodes and edges
    // (but the polyface shares its side).
    struct Case {
        bool merge;
        Counts all, walls, roof;
    };
    const Case cases[] = {
        {true, {8, 8, 3}, {4, 3, 1}, {4, 5, 2}},
        {false, {15, 13, 3}, {8, 5, 1}, {7, 8, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merge ? "merge" : "nomerge");
        GeomSet set;
        EXPECT_TRUE(import(set, fixture("twolayers.dxf"), c.merge));
        EXPECT_EQ(countIn(set), c.all);
        EXPECT_EQ(countIn(set, "WALLS"), c.walls);
        EXPECT_EQ(countIn(set, "ROOF"), c.roof);
        EXPECT_TRUE(output.texts(kavoro::RecordingOutput::Kind::Warning).isEmpty());
        // The display opened with its title and closed.
        EXPECT_TRUE(output.progressBalanced());
        ASSERT_FALSE(output.texts(kavoro::RecordingOutput::Kind::Progress).isEmpty());
        EXPECT_EQ(output.texts(kavoro::RecordingOutput::Kind::Progress).first(), "Processing DXF File");
        output.clear();
    }
}

TEST_F(DXFImport, TheExtraGroupGoesToEveryElementInItsSlot) {
    struct Case {
        unsigned slot;
        unsigned expectedSlot;
    };
    // All bits set asks for the first free slot: slot 0 holds the layer.
    for (const Case& c : {Case{2, 2}, Case{~0u, 1}}) {
        GeomSet set;
        EXPECT_TRUE(import(set, fixture("twolayers.dxf"), true, "DRAWING", c.slot));
        EXPECT_EQ(countIn(set, "DRAWING", c.expectedSlot), countIn(set));
        EXPECT_EQ(countIn(set, "WALLS").nodes + countIn(set, "ROOF").nodes, countIn(set).nodes);
    }
}

TEST_F(DXFImport, DamagedDrawingWarnsAndKeepsWhatWasAdded) {
    // A line, a polyface of one good and one bad face record, a point, then a coordinate that
    // is no number.
    GeomSet set;
    EXPECT_FALSE(import(set, fixture("damaged.dxf"), true));
    EXPECT_EQ(output.texts(kavoro::RecordingOutput::Kind::Warning),
              QStringList({"Polyface: Bad face indices in line 78.", "getGroup: bad float at line 94 in line 94."}));
    EXPECT_EQ(countIn(set), (Counts{6, 4, 1}));
    EXPECT_EQ(countIn(set, "WALLS"), (Counts{3, 1, 0}));
    EXPECT_TRUE(output.progressBalanced());

    // A missing file is a warning too, and adds nothing.
    GeomSet empty;
    output.clear();
    EXPECT_FALSE(import(empty, path("none.dxf"), true));
    EXPECT_EQ(output.texts(kavoro::RecordingOutput::Kind::Warning),
              QStringList({"Failed to open file_ " + path("none.dxf") + " in line 0."}));
    EXPECT_EQ(countIn(empty), Counts{});
}

TEST_F(DXFImport, PositionsTooFarOutAreRefusedBeforeTheirEntityIsMade) {
    const auto far = [](DXFDataGeomSet& r) { r.addLine({0, 0, 0}, {1e200, 0, 0}); };
    const auto farFace = [](DXFDataGeomSet& r) { r.addTriangle({0, 0, 0}, {1, 0, 0}, {0, -2e100, 0}); };
    const auto farVertex = [](DXFDataGeomSet& r) {
        r.beginLWPolyline();
        r.setElevation(1e101);
        r.addVertex2D(0, 0);
    };
    const auto farArc = [](DXFDataGeomSet& r) { r.addArc({0, 0, 0}, 1e300, 0, 90); };
    for (void (*deliver)(DXFDataGeomSet&) : {+far, +farFace, +farVertex, +farArc}) {
        GeomSet set;
        DXFDataGeomSet receiver(&set, terminal.get(), true);
        receiver.addPoint({1, 1, 1});
        try {
            deliver(receiver);
            ADD_FAILURE() << "no error";
        } catch (const kavoro::Exception& e) {
            EXPECT_TRUE(e.message().startsWith("DXF position (")) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(") is too far out for a geometric set.")) << e.message().toStdString();
        }
        EXPECT_EQ(countIn(set), (Counts{1, 0, 0}));
    }
}

TEST_F(DXFImport, ReceiverRulesForArcsFacesAndRepeatedLines) {
    struct Case {
        const char* what;
        bool merge;
        void (*deliver)(DXFDataGeomSet&);
        Counts expected;
    };
    const Case cases[] = {
        // 65 segments; merged, the last vertex closes onto the first node.
        {"full circle merged", true, [](DXFDataGeomSet& r) { r.addArc({0, 0, 0}, 2.0, 0.0, 360.0); }, {65, 65, 0}},
        {"full circle unmerged", false, [](DXFDataGeomSet& r) { r.addArc({0, 0, 0}, 2.0, 0.0, 360.0); }, {66, 65, 0}},
        {"quarter circle", true, [](DXFDataGeomSet& r) { r.addArc({1, 1, 1}, 1.0, 90.0, 180.0); }, {18, 17, 0}},
        // Start beyond end: the arc runs on through 360.
        {"arc across zero", true, [](DXFDataGeomSet& r) { r.addArc({0, 0, 0}, 1.0, 270.0, 90.0); }, {34, 33, 0}},
        // Many turns draw the circle once.
        {"arc of many turns", true, [](DXFDataGeomSet& r) { r.addArc({0, 0, 0}, 1.0, 0.0, 1e300); }, {65, 65, 0}},
        {"line drawn twice merged", true,
         [](DXFDataGeomSet& r) {
             r.addLine({0, 0, 0}, {1, 2, 3});
             r.addLine({1, 2, 3}, {0, 0, 0});
         },
         {2, 1, 0}},
        {"line drawn twice unmerged", false,
         [](DXFDataGeomSet& r) {
             r.addLine({0, 0, 0}, {1, 2, 3});
             r.addLine({1, 2, 3}, {0, 0, 0});
         },
         {4, 2, 0}},
        // Both corner lookups come before either node is made.
        {"face with coincident first corners", true,
         [](DXFDataGeomSet& r) { r.addTriangle({0, 0, 0}, {0, 0, 0}, {1, 0, 0}); }, {3, 3, 1}},
        {"quad", true, [](DXFDataGeomSet& r) { r.addQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}); }, {4, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeomSet set;
        {
            DXFDataGeomSet receiver(&set, terminal.get(), c.merge);
            c.deliver(receiver);
        }
        EXPECT_EQ(countIn(set), c.expected);
    }
}

// Delivers an M x N mesh of vertices (row m, column j at (j, m, 0)), with count vertices
// when fewer are given.
void deliverMesh(DXFDataGeomSet& r, int m, int n, bool closedM, bool closedN, int count = -1) {
    r.beginPolyline();
    r.beginMesh();
    if (closedM) r.setMeshClosedM();
    if (closedN) r.setMeshClosedN();
    r.setMeshM(-m);
    r.setMeshN(n);
    const int total = count < 0 ? m * n : count;
    for (int k = 0; k < total; ++k) r.addVertex(DVect(k % n, k / n, 0.0));
    r.endPolyline();
}

TEST_F(DXFImport, MeshesAndPolyfacesShareTheirNodesAndEdges) {
    struct Case {
        const char* what;
        bool merge;
        void (*deliver)(DXFDataGeomSet&);
        Counts expected;
    };
    const Case cases[] = {
        {"closed 2 x 3 mesh", false, [](DXFDataGeomSet& r) { deliverMesh(r, 2, 3, true, true); }, {6, 9, 6}},
        {"open 2 x 3 mesh", false, [](DXFDataGeomSet& r) { deliverMesh(r, 2, 3, false, false); }, {6, 7, 2}},
        // Cells that name a vertex never delivered are left out; the rest are built.
        {"short 3 x 2 mesh", false, [](DXFDataGeomSet& r) { deliverMesh(r, 3, 2, false, false, 5); }, {4, 4, 1}},
        // Counts far beyond the vertices give only the cells they have.
        {"huge counts", false, [](DXFDataGeomSet& r) { deliverMesh(r, 2, 1 << 30, false, false, 4); }, {0, 0, 0}},
        {"polyface of two triangles", true,
         [](DXFDataGeomSet& r) {
             r.beginPolyline();
             r.beginPolyface();
             for (const DVect& p : {DVect(0, 0, 0), DVect(1, 0, 0), DVect(1, 1, 0), DVect(0, 1, 0)}) r.addVertex(p);
             r.addIndexedFace(1, 2, 3, 0);
             r.addIndexedFace(-1, 3, 4, 0);
             // Vertex numbers outside the list drop the face.
             r.addIndexedFace(1, 2, 5, 0);
             r.addIndexedFace(1, 2, 3, 5);
             r.endPolyline();
         },
         {4, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GeomSet set;
        {
            DXFDataGeomSet receiver(&set, terminal.get(), c.merge);
            c.deliver(receiver);
        }
        EXPECT_EQ(countIn(set), c.expected);
    }
}

TEST_F(DXFImport, ProgressAndWarningsReachTheTerminal) {
    GeomSet set;
    {
        DXFDataGeomSet receiver(&set, terminal.get(), true);
        EXPECT_FALSE(receiver.progress(0, 1000));
        EXPECT_FALSE(receiver.progress(500, 0));
        EXPECT_FALSE(receiver.progress(505, 0)); // the same percentage is not shown again
        receiver.reportError(57, QStringLiteral("Polyface: Bad face indices"));
    }
    std::vector<int> shownPercentages;
    for (const auto& e : output.entries())
        if (e.kind == kavoro::RecordingOutput::Kind::Progress) shownPercentages.push_back(e.value);
    EXPECT_EQ(shownPercentages, (std::vector<int>{-1, 0, 50, 101}));
    EXPECT_EQ(output.texts(kavoro::RecordingOutput::Kind::Warning), QStringList({"Polyface: Bad face indices in line 57."}));
}

} // namespace dxfdatageomset_test
